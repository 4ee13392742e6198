// Pages of a reserved block filled on first touch from a compact form of
// the records written into it. The block is addressed in place as any
// other storage; a fault handler of the process (userfaultfd) builds a page
// when it is first read or written, from the records lying in it. Records
// are kept as the runs of bytes where they differ from the block's first
// record (its template) up to their used length; all else reads as zero.
// Where the system gives no fault handler (the call refused or filtered),
// nothing is registered and the callers write their records whole.
#pragma once

#include <cstddef>

#include "shared/ondara_api.h"

// The fault handler's threads carry this name. After a fault a handler
// looks for the next one for a fraction of a millisecond, then sleeps until
// one comes.
inline constexpr char LAZY_HANDLER_NAME[] = "lazy pages";

// How the layer may work: LAZY_PAGES_OFF writes records whole,
// LAZY_PAGES_ANY takes a handler of every fault (else one of faults in the
// program's own code only), LAZY_PAGES_USER_ONLY only the latter (the
// system's calls then cannot read a page not yet filled; see
// lazy_make_present). Blocks registered before keep their handler.
enum Lazy_Pages_Mode { LAZY_PAGES_OFF = 0, LAZY_PAGES_ANY = 1, LAZY_PAGES_USER_ONLY = 2 };
ONDARA_API void set_lazy_pages_mode(int mode);
// The mode in use: LAZY_PAGES_OFF when no handler can be had.
ONDARA_API int lazy_pages_mode();

// Registers [block, block + bytes) of records of record_length bytes; 1 when
// its pages are now filled on first touch, 0 when the caller writes them.
ONDARA_API int lazy_register(void* block, size_t bytes, size_t record_length);
// Forgets a block about to be given back (before its pages are unmapped).
ONDARA_API void lazy_forget(void* block);
ONDARA_API int is_lazy_block(const void* block);
// The registered block reads as zero again: its pages are given back and
// its records' forms and template dropped (a reload writes the block anew).
ONDARA_API void lazy_clear(void* block);

// 1 when at is the beginning of one of a registered block's records.
ONDARA_API int is_lazy_record(const void* at);
// The record at record reads as zero again: its form is dropped and the
// pages lying wholly in it are given back (bytes of it on a page it shares
// with another record are cleared). The kind of handler its block has
// (LAZY_PAGES_ANY or LAZY_PAGES_USER_ONLY); 0 when record lies in no
// registered block.
ONDARA_API int lazy_discard(void* record);

// The record at record (the beginning of one of a registered block's
// records) holds bytes[0, used) and zero behind. 0 when record lies in no
// registered block (the caller writes it).
ONDARA_API int lazy_put(void* record, const void* bytes, size_t used);
// A span of a record: offset and length in bytes.
struct Lazy_Span {
  size_t offset;
  size_t length;
};
// As lazy_put, where bytes are known to be zero outside the count spans
// written (in ascending order): only those, and what the block's template
// holds, are compared with the template.
ONDARA_API int lazy_put_written(void* record, const void* bytes, size_t used,
                                const Lazy_Span* written, size_t count);

// Reads and writes of registered memory that fill no page: a page not yet
// filled is read from, or written into, its compact form. Memory outside
// registered blocks is read and written directly.
ONDARA_API void lazy_read(const void* at, void* out, size_t n);
ONDARA_API void lazy_write(void* at, const void* from, size_t n);

// Fills the pages of [at, at + n) that are not filled yet, so that a system
// call may read or write them (with faults of the program's own code only,
// a system call meets a page not yet filled as an error).
ONDARA_API void lazy_make_present(const void* at, size_t n);
// 1 when the page of at is filled (or lies in no registered block).
ONDARA_API int lazy_page_filled(const void* at);
// The faults the handlers answered since the last call that fell in
// [at, at + n): their offsets from at, oldest first, at most most of them;
// returns their count. Every fault kept is forgotten by the call. Where the
// system does not tell a fault's exact place the handlers keep none, and
// the count is 0.
ONDARA_API int lazy_faults_in(const void* at, size_t n, size_t* offsets, int most);
// 1 when the handler in use keeps the exact places of its faults.
ONDARA_API int lazy_fault_places_kept();
