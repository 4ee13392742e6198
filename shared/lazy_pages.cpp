// The fault handler of lazily filled blocks. One handler thread per kind of
// registration (all faults, or the program's own only) waits on its
// userfaultfd; a fault at a page of a registered block is answered with the
// page built from the records lying in it (UFFDIO_COPY), or with the zero
// page where no record holds anything there. The layer's lock is never held
// while registered memory is touched: a fault there waits for the handler,
// which would wait for the lock.
#include "shared/lazy_pages.h"

#include <fcntl.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <linux/userfaultfd.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "shared/library_trace.h"

namespace {

// A record's compact form: its used length (the template's bytes below it,
// zero behind) and the runs written over that, in order (a later run wins).
// A run is a 4-byte offset, a 4-byte length and its bytes. The runs are
// given back once every page the record holds anything in is filled.
struct Form {
  uint8_t* runs = nullptr;
  uint32_t runs_bytes = 0;
  uint32_t used = 0;
  uint32_t extent = 0;  // the end of what the record holds (used and runs)
};

// Whether each page of a block is filled, a bit a page: a ring's pages are
// many (145 a record of its capacity), and a byte each was the larger part
// of the memory a ring's registration cleared.
class Page_Bits {
 public:
  void assign(size_t pages) { words_.assign((pages + 63) / 64, 0); }
  bool operator[](size_t p) const { return (words_[p / 64] >> (p % 64) & 1) != 0; }
  void set(size_t p) { words_[p / 64] |= uint64_t{1} << (p % 64); }
  void reset(size_t p) { words_[p / 64] &= ~(uint64_t{1} << (p % 64)); }
  void clear() { std::fill(words_.begin(), words_.end(), 0); }
  // Whether any page of [first, last] is filled.
  bool any(size_t first, size_t last) const {
    for (size_t w = first / 64; w <= last / 64; w++) {
      uint64_t bits = words_[w];
      if (w == first / 64) bits &= ~uint64_t{0} << (first % 64);
      if (w == last / 64) bits &= ~uint64_t{0} >> (63 - last % 64);
      if (bits != 0) return true;
    }
    return false;
  }

 private:
  std::vector<uint64_t> words_;
};

struct Block {
  char* base = nullptr;
  size_t bytes = 0;
  size_t record_length = 0;
  int fd = -1;
  std::vector<uint8_t> templ;  // the first record put
  bool has_template = false;
  // The parts of the template that hold anything, in 16-byte pieces: the
  // rest of it is zero, equal to every record that wrote nothing there.
  std::vector<std::pair<size_t, size_t>> templ_spans;  // (offset, end)
  std::vector<Form> forms;      // one per record
  Page_Bits filled;
};

// Spans of bytes, as (offset, length).
using Spans = std::vector<std::pair<size_t, size_t>>;

struct Layer {
  std::mutex lock;
  std::map<uintptr_t, Block*> blocks;  // by base
  Block* last_found = nullptr;         // the block block_of found last
  int mode = -1;                       // the mode asked; -1 until first asked
  int fds[3] = {-1, -1, -1};           // the handlers, by mode (ANY, USER_ONLY)
  bool exact[3] = {false, false, false};  // whether each keeps its faults' places
  bool tried[3] = {false, false, false};
  bool told_unavailable = false;
  pid_t owner = 0;  // the process whose registrations these are
  // The exact places of the faults the handlers answered, oldest first, as
  // far as the system tells them (else none are kept), until lazy_faults_in
  // takes them.
  std::vector<uintptr_t> faults;
};

// Fault places kept at most between two lazy_faults_in.
constexpr size_t MOST_FAULTS_KEPT = 64;

Layer& layer() {
  static Layer* l = new Layer;  // lives as long as the blocks
  return *l;
}

size_t page_size() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

void free_form(Form* f) {
  std::free(f->runs);
  f->runs = nullptr;
  f->runs_bytes = 0;
}

bool append_run(Form* f, size_t offset, const void* bytes, size_t n) {
  if (n == 0) return true;
  const size_t grown = f->runs_bytes + 8 + n;
  auto* runs = static_cast<uint8_t*>(std::realloc(f->runs, grown));
  if (runs == nullptr) return false;
  const auto off = static_cast<uint32_t>(offset);
  const auto len = static_cast<uint32_t>(n);
  std::memcpy(runs + f->runs_bytes, &off, 4);
  std::memcpy(runs + f->runs_bytes + 4, &len, 4);
  std::memcpy(runs + f->runs_bytes + 8, bytes, n);
  f->runs = runs;
  f->runs_bytes = static_cast<uint32_t>(grown);
  f->extent = std::max(f->extent, static_cast<uint32_t>(offset + n));
  return true;
}

// The bytes [from, to) of record r (offsets inside the record) into out.
void build(const Block& b, size_t r, size_t from, size_t to, char* out) {
  const Form& f = b.forms[r];
  const size_t base_end = std::min<size_t>(f.used, b.templ.size());
  // The template's bytes, zero behind them.
  const size_t zero_from = std::clamp(base_end, from, to);
  if (from < zero_from) std::memcpy(out, b.templ.data() + from, zero_from - from);
  std::memset(out + (zero_from - from), 0, to - zero_from);
  for (uint32_t at = 0; at < f.runs_bytes;) {
    uint32_t off = 0, len = 0;
    std::memcpy(&off, f.runs + at, 4);
    std::memcpy(&len, f.runs + at + 4, 4);
    const size_t lo = std::max<size_t>(off, from);
    const size_t hi = std::min<size_t>(size_t{off} + len, to);
    if (lo < hi) std::memcpy(out + (lo - from), f.runs + at + 8 + (lo - off), hi - lo);
    at += 8 + len;
  }
}

Block* block_of(const void* at) {
  Layer& l = layer();
  // In a child of fork the parent's blocks are plain memory.
  if (l.owner < 0) return nullptr;
  const auto a = reinterpret_cast<uintptr_t>(at);
  // A load asks for the places of one ring or arena over and over.
  if (Block* last = l.last_found;
      last != nullptr && a >= reinterpret_cast<uintptr_t>(last->base) &&
      a < reinterpret_cast<uintptr_t>(last->base) + last->bytes)
    return last;
  auto found = l.blocks.upper_bound(a);
  if (found == l.blocks.begin()) return nullptr;
  --found;
  Block* b = found->second;
  if (a >= found->first + b->bytes) return nullptr;
  l.last_found = b;
  return b;
}

// The block whose record r starts at `at` (under the lock), and r and its
// offset in the block; null where `at` is no record's start.
Block* record_at(const void* at, size_t* r, size_t* offset) {
  Block* b = block_of(at);
  if (b == nullptr) return nullptr;
  *offset = static_cast<size_t>(static_cast<const char*>(at) - b->base);
  *r = *offset / b->record_length;
  return *offset % b->record_length == 0 && *r < b->forms.size() ? b : nullptr;
}

size_t page_index(const Block& b, const void* at) {
  return static_cast<size_t>(static_cast<const char*>(at) - b.base) / page_size();
}

// A record's runs are given back once all pages it holds anything in are
// filled.
void drop_form_if_filled(Block* b, size_t r) {
  Form& f = b->forms[r];
  if (f.runs == nullptr || f.extent == 0) return;
  const size_t first = r * b->record_length / page_size();
  const size_t last = (r * b->record_length + f.extent - 1) / page_size();
  for (size_t p = first; p <= last; p++)
    if (!b->filled[p]) return;
  free_form(&f);
}

// Builds page p of the block into out; false when it holds nothing (out is
// then left as it was). Marks
// it filled. Under the lock.
bool build_page(Block* b, size_t p, char* out) {
  const size_t page = page_size();
  const size_t begin = p * page;
  const size_t end = std::min(begin + page, b->bytes);
  bool any = false;
  const size_t rl = b->record_length;
  const size_t last_record = std::min(b->forms.size(), (end - 1) / rl + 1);
  // What no record holds reads as zero; the records build the rest.
  size_t cleared_to = begin;
  for (size_t r = begin / rl; r < last_record; r++) {
    const Form& f = b->forms[r];
    const size_t start = r * rl;
    const size_t lo = std::max(begin, start);
    const size_t hi = std::min(end, start + f.extent);
    if (lo >= hi) continue;
    std::memset(out + (cleared_to - begin), 0, lo - cleared_to);
    build(*b, r, lo - start, hi - start, out + (lo - begin));
    cleared_to = hi;
    any = true;
  }
  // A page that holds nothing is answered with the zero page.
  if (any) std::memset(out + (cleared_to - begin), 0, page - (cleared_to - begin));
  b->filled.set(p);
  for (size_t r = begin / rl; r < last_record; r++) drop_form_if_filled(b, r);
  return any;
}

void answer(int fd, char* page, const char* content) {
  const size_t size = page_size();
  int failed = 0;
  if (content != nullptr) {
    uffdio_copy copy{};
    copy.dst = reinterpret_cast<uintptr_t>(page);
    copy.src = reinterpret_cast<uintptr_t>(content);
    copy.len = size;
    failed = ioctl(fd, UFFDIO_COPY, &copy);
  } else {
    uffdio_zeropage zero{};
    zero.range.start = reinterpret_cast<uintptr_t>(page);
    zero.range.len = size;
    failed = ioctl(fd, UFFDIO_ZEROPAGE, &zero);
  }
  if (failed != 0 && errno == EEXIST) {
    // Filled already (two faults at one page): the waiting threads go on.
    uffdio_range range{reinterpret_cast<uintptr_t>(page), size};
    ioctl(fd, UFFDIO_WAKE, &range);
  }
}

// The pages a thread builds on its own stack: every page size of Linux but
// the largest.
constexpr size_t LARGEST_PAGE_ON_STACK = 64 * 1024;

// Fills the page of a fault (or of lazy_make_present). The page is built on
// the stack of the thread that answers, not in storage of the thread's own:
// a thread-local buffer leaves its destructor's entry behind in a child of
// fork, where the thread that made it does not exist.
void fill(int fd, char* page) {
  alignas(64) char on_stack[LARGEST_PAGE_ON_STACK];
  std::vector<char> larger(page_size() > sizeof on_stack ? page_size() : 0);
  char* const content = larger.empty() ? on_stack : larger.data();
  bool any = false;
  {
    std::lock_guard<std::mutex> hold(layer().lock);
    Block* b = block_of(page);
    if (b != nullptr) any = build_page(b, page_index(*b, page), content);
  }
  answer(fd, page, any ? content : nullptr);
}

// A walk over a block's records (a callback reading one field of every
// item, the rows of every table) faults at the same place of record after
// record, each fault a wait for the handler's thread (two thread switches
// on one processor). Where a fault falls at the place of one of the last
// faults a few records on, the handler fills that place of the next records
// at the same distance as well, as far as they hold anything there.
constexpr size_t WALK_HISTORY = 16;
constexpr size_t MOST_WALK_STRIDE = 4;
constexpr size_t WALK_AHEAD = 16;

struct Walk_Step {
  const Block* block = nullptr;
  size_t record = 0;
  size_t offset = 0;  // in the record
};

// The places of a handler's last faults (and of the last record a walk was
// filled ahead to, where the walk's next fault is to be met).
class Walk_History {
 public:
  // The distance of a walk that record r at offset of b goes on; 0 for none.
  size_t stride(const Block* b, size_t r, size_t offset) const {
    const size_t page = page_size();
    for (const Walk_Step& s : steps_) {
      if (s.block != b || s.record >= r || r - s.record > MOST_WALK_STRIDE) continue;
      if ((s.offset > offset ? s.offset - offset : offset - s.offset) < page) return r - s.record;
    }
    return 0;
  }
  void add(const Block* b, size_t r, size_t offset) {
    steps_[next_] = {b, r, offset};
    next_ = (next_ + 1) % WALK_HISTORY;
  }

 private:
  Walk_Step steps_[WALK_HISTORY];
  size_t next_ = 0;
};

// Fills the place of a fault at address in the next records of a walk it
// goes on (see Walk_History), from the handler's thread after the fault was
// answered.
void fill_walk_ahead(int fd, Walk_History* history, uintptr_t address) {
  const size_t page = page_size();
  std::vector<char*> pages;
  {
    std::lock_guard<std::mutex> hold(layer().lock);
    const Block* b = block_of(reinterpret_cast<void*>(address));
    if (b == nullptr) return;
    const size_t in_block = static_cast<size_t>(address - reinterpret_cast<uintptr_t>(b->base));
    const size_t r = in_block / b->record_length;
    const size_t offset = in_block - r * b->record_length;
    const size_t stride = history->stride(b, r, offset);
    size_t last = r;
    if (stride != 0) {
      for (size_t k = 1; k <= WALK_AHEAD; k++) {
        const size_t next = r + k * stride;
        if (next >= b->forms.size() || b->forms[next].extent <= offset) break;
        last = next;
        const size_t p = (next * b->record_length + offset) / page;
        if (!b->filled[p]) pages.push_back(b->base + p * page);
      }
    }
    history->add(b, last, offset);
  }
  for (char* p : pages) fill(fd, p);
}

// After a fault the handler looks for the next one this long before it
// sleeps: a thread that reads a record mostly touches its next page within
// microseconds, and waking a sleeping handler (and the idle processor it
// sleeps on) costs more than the page's filling, all of it time the
// faulting thread waits.
constexpr auto KEEP_LOOKING = std::chrono::microseconds(200);

// Looking on is only worth it where the handler has a processor of its own:
// on one processor it would hold the one the faulting thread waits for.
bool may_look_on() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1;
}

// A handler that looks on reads a descriptor that does not block, and
// sleeps in poll once it has looked long enough; one that does not look on
// reads a descriptor that blocks, one system call a fault.
void handle_faults(int fd, bool exact, bool look_on) {
  pthread_setname_np(pthread_self(), LAZY_HANDLER_NAME);
  auto look_until = std::chrono::steady_clock::time_point::min();
  Walk_History walks;
  for (;;) {
    uffd_msg msg{};
    const ssize_t got = read(fd, &msg, sizeof msg);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return;
      if (look_on && std::chrono::steady_clock::now() < look_until) continue;
      pollfd waiting{fd, POLLIN, 0};
      if (poll(&waiting, 1, -1) < 0 && errno != EINTR) return;
      continue;
    }
    if (got != static_cast<ssize_t>(sizeof msg)) continue;
    if (msg.event != UFFD_EVENT_PAGEFAULT) continue;
    const uintptr_t address = static_cast<uintptr_t>(msg.arg.pagefault.address);
    if (exact) {
      std::lock_guard<std::mutex> hold(layer().lock);
      std::vector<uintptr_t>& faults = layer().faults;
      if (faults.size() < MOST_FAULTS_KEPT) faults.push_back(address);
    }
    fill(fd, reinterpret_cast<char*>(address & ~(uintptr_t{page_size()} - 1)));
    fill_walk_ahead(fd, &walks, address);
    if (look_on) look_until = std::chrono::steady_clock::now() + KEEP_LOOKING;
  }
}

int open_handler(bool user_only) {
  const bool look_on = may_look_on();
  int flags = O_CLOEXEC | (look_on ? O_NONBLOCK : 0);
#ifdef UFFD_USER_MODE_ONLY
  if (user_only) flags |= UFFD_USER_MODE_ONLY;
#else
  if (user_only) return -1;
#endif
  int fd = static_cast<int>(syscall(SYS_userfaultfd, flags));
  if (fd < 0) return -1;
  // The exact place of each fault is asked for where the system tells it.
  uffdio_api api{};
  api.api = UFFD_API;
#ifdef UFFD_FEATURE_EXACT_ADDRESS
  api.features = UFFD_FEATURE_EXACT_ADDRESS;
  const bool exact = ioctl(fd, UFFDIO_API, &api) == 0;
#else
  const bool exact = false;
#endif
  if (!exact) {
    // An API call refused leaves the descriptor unusable: a fresh one.
    close(fd);
    fd = static_cast<int>(syscall(SYS_userfaultfd, flags));
    if (fd < 0) return -1;
    api = uffdio_api{};
    api.api = UFFD_API;
    if (ioctl(fd, UFFDIO_API, &api) != 0) {
      close(fd);
      return -1;
    }
  }
  std::thread(handle_faults, fd, exact, look_on).detach();
  layer().exact[user_only ? LAZY_PAGES_USER_ONLY : LAZY_PAGES_ANY] = exact;
  return fd;
}

// A child of fork has none of the parent's registrations or handlers: a
// page the parent had not filled is a plain zero page there. The child
// writes what its records hold into those pages at once (it has the forms),
// so that it reads the parent's records as the parent would; from then on
// its blocks are plain memory and it registers nothing. The program itself
// never forks; a test's child that goes on running the program's code
// needs this.
// The lock is held across fork, so that the child's copy of it is free.
void lock_for_fork() { layer().lock.lock(); }
void unlock_in_parent() { layer().lock.unlock(); }
void fill_in_child(Block* b) {
  const size_t page = page_size();
  std::vector<char> content(page);
  for (size_t r = 0; r < b->forms.size(); r++) {
    const Form& f = b->forms[r];
    if (f.extent == 0) continue;
    const size_t first = r * b->record_length / page;
    const size_t last = (r * b->record_length + f.extent - 1) / page;
    for (size_t p = first; p <= last; p++)
      if (!b->filled[p] && build_page(b, p, content.data()))
        std::memcpy(b->base + p * page, content.data(), page);
  }
}
void forget_in_child() {
  Layer& l = layer();
  for (auto& [base, b] : l.blocks) fill_in_child(b);
  l.owner = -1;
  l.lock.unlock();
}

// The handler for the mode asked; -1 when none. Under the lock.
int handler() {
  Layer& l = layer();
  // A child of fork is told by forget_in_child (its owner is then -1): the
  // process's number is asked once, not at every call.
  if (l.owner == 0) {
    l.owner = getpid();
    pthread_atfork(lock_for_fork, unlock_in_parent, forget_in_child);
  }
  if (l.owner < 0) return -1;
  if (l.mode < 0) l.mode = LAZY_PAGES_ANY;
  if (l.mode == LAZY_PAGES_OFF) return -1;
  for (int m = l.mode; m <= LAZY_PAGES_USER_ONLY; m++) {
    if (!l.tried[m]) {
      l.tried[m] = true;
      l.fds[m] = open_handler(m == LAZY_PAGES_USER_ONLY);
    }
    if (l.fds[m] >= 0) return l.fds[m];
  }
  if (!l.told_unavailable) {
    l.told_unavailable = true;
    dll_trace_text("Lazy Pages Unavailable - Records Written Whole", std::strerror(errno));
  }
  return -1;
}

}  // namespace

void set_lazy_pages_mode(int mode) {
  std::lock_guard<std::mutex> hold(layer().lock);
  layer().mode = std::clamp(mode, 0, 2);
}

int lazy_pages_mode() {
  std::lock_guard<std::mutex> hold(layer().lock);
  const int fd = handler();
  if (fd < 0) return LAZY_PAGES_OFF;
  return fd == layer().fds[LAZY_PAGES_ANY] ? LAZY_PAGES_ANY : LAZY_PAGES_USER_ONLY;
}

int lazy_register(void* block, size_t bytes, size_t record_length) {
  if (block == nullptr || bytes == 0 || record_length < page_size()) return 0;
  std::lock_guard<std::mutex> hold(layer().lock);
  const int fd = handler();
  if (fd < 0) return 0;
  const size_t page = page_size();
  const size_t mapped = (bytes + page - 1) / page * page;
  uffdio_register reg{};
  reg.range.start = reinterpret_cast<uintptr_t>(block);
  reg.range.len = mapped;
  reg.mode = UFFDIO_REGISTER_MODE_MISSING;
  if (ioctl(fd, UFFDIO_REGISTER, &reg) != 0) return 0;
  auto* b = new Block;
  b->base = static_cast<char*>(block);
  b->bytes = mapped;
  b->record_length = record_length;
  b->fd = fd;
  b->forms.resize(bytes / record_length);
  b->filled.assign(mapped / page);
  layer().blocks[reinterpret_cast<uintptr_t>(block)] = b;
  return 1;
}

void lazy_forget(void* block) {
  Block* b = nullptr;
  {
    std::lock_guard<std::mutex> hold(layer().lock);
    auto found = layer().blocks.find(reinterpret_cast<uintptr_t>(block));
    if (found == layer().blocks.end()) return;
    b = found->second;
    layer().blocks.erase(found);
    if (layer().last_found == b) layer().last_found = nullptr;
  }
  for (Form& f : b->forms) free_form(&f);
  delete b;
}

void lazy_clear(void* block) {
  size_t bytes = 0;
  {
    std::lock_guard<std::mutex> hold(layer().lock);
    auto found = layer().blocks.find(reinterpret_cast<uintptr_t>(block));
    if (found == layer().blocks.end()) return;
    bytes = found->second->bytes;
  }
  // Nothing of the block is touched meanwhile (its owner is writing it anew).
  madvise(block, bytes, MADV_DONTNEED);
  std::lock_guard<std::mutex> hold(layer().lock);
  auto found = layer().blocks.find(reinterpret_cast<uintptr_t>(block));
  if (found == layer().blocks.end()) return;
  Block* b = found->second;
  for (Form& f : b->forms) {
    free_form(&f);
    f = Form{};
  }
  b->templ.clear();
  b->templ.shrink_to_fit();
  b->templ_spans.clear();
  b->has_template = false;
  b->filled.clear();
}

int is_lazy_record(const void* at) {
  std::lock_guard<std::mutex> hold(layer().lock);
  const Block* b = block_of(at);
  if (b == nullptr) return 0;
  const auto offset = static_cast<size_t>(static_cast<const char*>(at) - b->base);
  return offset % b->record_length == 0 && offset / b->record_length < b->forms.size() ? 1 : 0;
}

int lazy_discard(void* record) {
  char* const at = static_cast<char*>(record);
  const size_t page = page_size();
  char* whole_from = nullptr;
  char* whole_to = nullptr;
  Spans direct;  // bytes of the record on filled pages it shares
  int kind = 0;
  {
    std::lock_guard<std::mutex> hold(layer().lock);
    size_t r = 0, offset = 0;
    Block* b = record_at(record, &r, &offset);
    if (b == nullptr) return 0;
    kind = b->fd == layer().fds[LAZY_PAGES_ANY] ? LAZY_PAGES_ANY : LAZY_PAGES_USER_ONLY;
    free_form(&b->forms[r]);
    b->forms[r] = Form{};
    const size_t end = offset + b->record_length;
    const size_t first_whole = (offset + page - 1) / page;
    const size_t last_whole = end / page;  // one behind
    for (size_t p = first_whole; p < last_whole; p++) b->filled.reset(p);
    if (first_whole < last_whole) {
      whole_from = b->base + first_whole * page;
      whole_to = b->base + last_whole * page;
    }
    // The shared pages at either end: only the record's own bytes on them.
    const size_t head_end = std::min(end, first_whole * page);
    if (offset < head_end && b->filled[offset / page]) direct.emplace_back(0, head_end - offset);
    const size_t tail_begin = std::max(offset, last_whole * page);
    if (tail_begin < end && tail_begin >= head_end && b->filled[tail_begin / page])
      direct.emplace_back(tail_begin - offset, end - tail_begin);
  }
  // A released record is touched by no one meanwhile.
  if (whole_from != nullptr) madvise(whole_from, static_cast<size_t>(whole_to - whole_from), MADV_DONTNEED);
  for (const auto& [from, length] : direct) std::memset(at + from, 0, length);
  return kind;
}

int is_lazy_block(const void* block) {
  std::lock_guard<std::mutex> hold(layer().lock);
  return layer().blocks.count(reinterpret_cast<uintptr_t>(block)) != 0 ? 1 : 0;
}

namespace {

// The spans of [at, at + n) (inside one block) on filled pages, as
// (offset from at, length).

void filled_spans(const Block& b, const char* at, size_t n, Spans* spans) {
  if (n == 0) return;
  const size_t page = page_size();
  // Most pages of a fresh block are not filled yet.
  const size_t first = page_index(b, at);
  const size_t last = page_index(b, at + n - 1);
  if (!b.filled.any(first, last)) return;
  for (size_t done = 0; done < n;) {
    const char* here = at + done;
    const size_t p = page_index(b, here);
    const size_t length = std::min(n - done, static_cast<size_t>(b.base + (p + 1) * page - here));
    if (b.filled[p]) spans->emplace_back(done, length);
    done += length;
  }
}

// Calls visit(record, offset in it, offset from at, length) for the bytes of
// [at, at + n) (inside the block) in each record.
template <typename Visit>
void for_each_record_span(const Block& b, const char* at, size_t n, Visit visit) {
  const size_t rl = b.record_length;
  for (size_t done = 0; done < n;) {
    const size_t offset = static_cast<size_t>(at + done - b.base);
    const size_t r = offset / rl;
    const size_t length = std::min(n - done, (r + 1) * rl - offset);
    visit(r, offset - r * rl, done, length);
    done += length;
  }
}

// The first of [at, end) (a multiple of 16 from at) where 16 bytes of a
// differ from those of b (b null: zero), or end: a record is mostly equal
// to its template, and passing over it sixteen bytes a comparison costs
// less than a call of memcmp for each of its chunks.
size_t equal_up_to(const char* a, const char* b, size_t at, size_t end) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  auto differ = [&](size_t i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = b ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)) : zero;
    return _mm_xor_si128(x, y);
  };
  // Sixty-four bytes at a time while they are equal, then the sixteen that
  // differ.
  for (; at + 64 <= end; at += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(differ(at), differ(at + 16)),
                                     _mm_or_si128(differ(at + 32), differ(at + 48)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) != 0xFFFF) break;
  }
  for (; at + 16 <= end; at += 16)
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ(at), zero)) != 0xFFFF) return at;
#else
  static const char zero[16] = {};
  for (; at + 16 <= end; at += 16)
    if (std::memcmp(a + at, b ? b + at : zero, 16) != 0) return at;
#endif
  return end;
}

// The runs of a form being encoded, gathered here and given to the form in
// one allocation of their size (a run at a time, the form's storage grew by
// one realloc a run).
std::vector<uint8_t>& runs_aside() {
  static thread_local std::vector<uint8_t> runs;
  return runs;
}

void add_run_aside(std::vector<uint8_t>* runs, Form* f, size_t offset, const char* bytes, size_t n) {
  if (n == 0) return;
  const auto off = static_cast<uint32_t>(offset);
  const auto len = static_cast<uint32_t>(n);
  const size_t at = runs->size();
  runs->resize(at + 8 + n);
  std::memcpy(runs->data() + at, &off, 4);
  std::memcpy(runs->data() + at + 4, &len, 4);
  std::memcpy(runs->data() + at + 8, bytes, n);
  f->extent = std::max(f->extent, static_cast<uint32_t>(offset + n));
}

// Parts to compare less than this apart are compared as one: the zeros
// between pass sixty-four bytes a step, cheaper than a part more.
constexpr size_t JOINED_GAP = 128;

// Encodes bytes[0, used) as the runs where they differ from the template
// (zero behind it), compared a word at a time, joining runs less than 16
// bytes apart. The form holds no runs before. With written spans, bytes are
// zero outside them, and only they and the template's spans that hold
// anything are compared: what lies outside both is zero in each.
void encode(const Block& b, Form* f, const char* bytes, size_t used, const Lazy_Span* written,
            size_t count) {
  const size_t base_end = std::min(used, b.templ.size());
  const auto* templ = reinterpret_cast<const char*>(b.templ.data());
  std::vector<uint8_t>& runs = runs_aside();
  runs.clear();
  size_t run_start = 0, run_end = 0;
  bool in_run = false;
  auto differs_at = [&](size_t at, size_t n) {
    if (in_run && at - run_end < 16) {
      run_end = at + n;
      return;
    }
    if (in_run) add_run_aside(&runs, f, run_start, bytes + run_start, run_end - run_start);
    in_run = true;
    run_start = at;
    run_end = at + n;
  };
  // What equals what it is compared with (most of a record) is passed
  // over sixteen bytes at a time, below the template's end against the
  // template and behind it against zero; the words where they differ are
  // then found one by one.
  const size_t words_end = used / 8 * 8;
  const size_t templ_words = base_end / 16 * 16;
  const size_t zero_from = (base_end + 15) / 16 * 16;
  size_t at = 0;
  // Compares the words of [at, to); to is a multiple of 8, at most words_end.
  auto compare_to = [&](size_t to) {
    while (at < to) {
      if (at % 16 == 0) {
        const size_t stop = to / 16 * 16;
        if (at + 16 <= templ_words)
          at = equal_up_to(bytes, templ, at, std::min(templ_words, stop));
        else if (at >= zero_from)
          at = equal_up_to(bytes, nullptr, at, stop);
        if (at >= to) break;
      }
      uint64_t word = 0, base = 0;
      std::memcpy(&word, bytes + at, 8);
      if (at + 8 <= base_end)
        std::memcpy(&base, templ + at, 8);
      else if (at < base_end)
        std::memcpy(&base, templ + at, base_end - at);
      if (word != base) differs_at(at, 8);
      at += 8;
    }
  };
  if (written == nullptr) {
    compare_to(words_end);
  } else {
    // The written spans and the template's, taken in the order they begin;
    // those less than JOINED_GAP apart are compared as one.
    const auto& held = b.templ_spans;
    size_t w = 0, t = 0;
    auto next = [&](size_t* lo, size_t* hi) {
      if (t == held.size() || (w < count && written[w].offset < held[t].first)) {
        *lo = written[w].offset;
        *hi = written[w].offset + written[w].length;
        w++;
      } else {
        *lo = held[t].first;
        *hi = held[t].second;
        t++;
      }
    };
    auto more = [&] { return w < count || t < held.size(); };
    auto next_begin = [&] {
      if (t == held.size()) return written[w].offset;
      if (w == count) return held[t].first;
      return std::min(written[w].offset, held[t].first);
    };
    while (at < words_end && more()) {
      size_t lo = 0, hi = 0;
      next(&lo, &hi);
      while (more() && next_begin() <= hi + JOINED_GAP) {
        size_t also_lo = 0, also_hi = 0;
        next(&also_lo, &also_hi);
        hi = std::max(hi, also_hi);
      }
      hi = std::min(words_end, (hi + 15) / 16 * 16);
      if (hi <= at) continue;
      at = std::max(at, lo / 16 * 16);
      compare_to(hi);
    }
    at = std::max(at, words_end);
  }
  for (; at < used; at++)
    if (bytes[at] != (at < base_end ? templ[at] : 0)) differs_at(at, 1);
  if (in_run) add_run_aside(&runs, f, run_start, bytes + run_start, run_end - run_start);
  if (runs.empty()) return;
  // Without storage for them the form keeps no runs, as append_run leaves
  // a run it cannot add.
  auto* kept = static_cast<uint8_t*>(std::malloc(runs.size()));
  if (kept == nullptr) return;
  std::memcpy(kept, runs.data(), runs.size());
  f->runs = kept;
  f->runs_bytes = static_cast<uint32_t>(runs.size());
}

// The parts of the block's template that hold anything.
void note_template_spans(Block* b) {
  constexpr size_t PIECE = 16;
  b->templ_spans.clear();
  const size_t n = b->templ.size();
  const auto* t = reinterpret_cast<const char*>(b->templ.data());
  for (size_t at = 0; at < n; at += PIECE) {
    const size_t end = std::min(n, at + PIECE);
    if (std::all_of(t + at, t + end, [](char c) { return c == 0; })) continue;
    if (!b->templ_spans.empty() && b->templ_spans.back().second == at)
      b->templ_spans.back().second = end;
    else
      b->templ_spans.emplace_back(at, end);
  }
}

int put(void* record, const void* bytes, size_t used, const Lazy_Span* written, size_t count) {
  char* const to = static_cast<char*>(record);
  Spans direct, behind;
  {
    std::lock_guard<std::mutex> hold(layer().lock);
    size_t r = 0, offset = 0;
    Block* b = record_at(record, &r, &offset);
    if (b == nullptr) return 0;
    used = std::min(used, b->record_length);
    if (!b->has_template) {
      b->templ.assign(static_cast<const uint8_t*>(bytes),
                      static_cast<const uint8_t*>(bytes) + used);
      b->has_template = true;
      note_template_spans(b);
    }
    Form& f = b->forms[r];
    free_form(&f);
    f.used = static_cast<uint32_t>(used);
    f.extent = f.used;
    encode(*b, &f, static_cast<const char*>(bytes), used, written, count);
    filled_spans(*b, to, used, &direct);
    filled_spans(*b, to + used, b->record_length - used, &behind);
    drop_form_if_filled(b, r);
  }
  for (const auto& [at, length] : direct)
    std::memcpy(to + at, static_cast<const char*>(bytes) + at, length);
  // What a filled page held of the record before reads as zero.
  for (const auto& [at, length] : behind) std::memset(to + used + at, 0, length);
  return 1;
}

}  // namespace

int lazy_put(void* record, const void* bytes, size_t used) {
  return put(record, bytes, used, nullptr, 0);
}

int lazy_put_written(void* record, const void* bytes, size_t used, const Lazy_Span* written,
                     size_t count) {
  return put(record, bytes, used, written, count);
}

namespace {

// Under the lock, calls visit(form's record, offset in it, offset from at,
// length) for [at, at + n) record by record; the spans on filled pages (or
// all of it outside registered blocks), which the caller reads or writes
// directly once the lock is given up. The spans are kept in storage of the
// thread's that the next call uses again.
template <typename Visit>
const Spans& through_forms(const void* at, size_t n, Visit visit) {
  static thread_local Spans direct;
  direct.clear();
  std::lock_guard<std::mutex> hold(layer().lock);
  Block* b = block_of(at);
  if (b == nullptr) {
    direct.emplace_back(0, n);
    return direct;
  }
  filled_spans(*b, static_cast<const char*>(at), n, &direct);
  for_each_record_span(*b, static_cast<const char*>(at), n,
                       [&](size_t r, size_t in_record, size_t done, size_t length) {
                         visit(*b, r, in_record, done, length);
                       });
  return direct;
}

}  // namespace

void lazy_read(const void* at, void* out, size_t n) {
  char* const to = static_cast<char*>(out);
  const Spans& direct =
      through_forms(at, n, [&](Block& b, size_t r, size_t in_record, size_t done, size_t length) {
        if (r < b.forms.size())
          build(b, r, in_record, in_record + length, to + done);
        else
          std::memset(to + done, 0, length);
      });
  // Filled pages are read as they stand (they may have been written since).
  for (const auto& [offset, length] : direct)
    std::memcpy(to + offset, static_cast<const char*>(at) + offset, length);
}

void lazy_write(void* at, const void* from, size_t n) {
  const char* const bytes = static_cast<const char*>(from);
  const Spans& direct =
      through_forms(at, n, [&](Block& b, size_t r, size_t in_record, size_t done, size_t length) {
        if (r < b.forms.size()) append_run(&b.forms[r], in_record, bytes + done, length);
      });
  for (const auto& [offset, length] : direct)
    std::memcpy(static_cast<char*>(at) + offset, bytes + offset, length);
}

void lazy_make_present(const void* at, size_t n) {
  if (n == 0) return;
  const size_t page = page_size();
  const auto first = reinterpret_cast<uintptr_t>(at) & ~(uintptr_t{page} - 1);
  const auto end = reinterpret_cast<uintptr_t>(at) + n;
  for (uintptr_t p = first; p < end; p += page) {
    int fd = -1;
    {
      std::lock_guard<std::mutex> hold(layer().lock);
      Block* b = block_of(reinterpret_cast<void*>(p));
      if (b != nullptr && !b->filled[page_index(*b, reinterpret_cast<void*>(p))]) fd = b->fd;
    }
    if (fd >= 0) fill(fd, reinterpret_cast<char*>(p));
  }
}

int lazy_page_filled(const void* at) {
  std::lock_guard<std::mutex> hold(layer().lock);
  const Block* b = block_of(at);
  return b == nullptr || b->filled[page_index(*b, at)] != 0 ? 1 : 0;
}

int lazy_faults_in(const void* at, size_t n, size_t* offsets, int most) {
  uintptr_t faults[MOST_FAULTS_KEPT];
  size_t kept = 0;
  {
    std::lock_guard<std::mutex> hold(layer().lock);
    std::vector<uintptr_t>& all = layer().faults;
    kept = all.size();
    std::copy(all.begin(), all.end(), faults);
    all.clear();  // its storage stays for the next faults
  }
  const auto from = reinterpret_cast<uintptr_t>(at);
  int count = 0;
  for (size_t k = 0; k < kept && count < most && offsets != nullptr; k++)
    if (faults[k] >= from && faults[k] - from < n) offsets[count++] = static_cast<size_t>(faults[k] - from);
  return count;
}

int lazy_fault_places_kept() {
  std::lock_guard<std::mutex> hold(layer().lock);
  const int fd = handler();
  if (fd < 0) return 0;
  return layer().exact[fd == layer().fds[LAZY_PAGES_ANY] ? LAZY_PAGES_ANY : LAZY_PAGES_USER_ONLY] ? 1 : 0;
}
