#include "shared/store_item.h"
#include "shared/ring_storage.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/item_rows.h"
#include "shared/lazy_pages.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"

const S0buffer tx_sBLine = heap_buffer("tx_sBLine", sizeof(sBLine), ROWS_START_CAPACITY);
const S0buffer tx_Root = heap_buffer("tx_Root", sizeof(sRoot_Branch), ROWS_START_CAPACITY);

namespace {

// A buffer made from a template, with storage of its own: storage kept
// from the rows of replaced items when there is some, else new storage. A
// table slot's list of sub-tables (18 KB) is mostly never written: it gets
// zero pages carved with other lists', which cost memory only where a
// sub-table is added (heap storage is cleared whole, 18 KB of every table
// item; a mapping of its own is a system call of every table item).
void fresh_buffer(S0buffer* buf, const S0buffer& from) {
  *buf = from;
  if (reuse_kept_storage(buf)) return;
  if (&from == &tx_Root) {
    void* pages = carve_zero_storage(buf->capacity, buf->record_length);
    if (pages == nullptr) pages = reserve_zero_storage(buf->capacity, buf->record_length);
    if (pages != nullptr) {
      init_fixed_buffer_to(buf, pages);
      return;
    }
  }
  // A slot's rows (181 KB) are carved with other slots' rows from pages
  // filled on first touch: a table of a few rows is kept as its compact form
  // until it is read (a block of its own cost a page of every table item).
  if (&from == &tx_sBLine) {
    if (void* rows = carve_lazy_storage(buf->capacity, buf->record_length)) {
      init_fixed_buffer_to(buf, rows);
      return;
    }
  }
  quick_allocate_buffer(buf);
}

// The rows of a table built aside, for a rows block filled on first touch,
// and the parts of them written (all else of them is zero).
struct Rows_Aside {
  std::vector<sBLine> rows;
  std::vector<Lazy_Span> written;
};
Rows_Aside& rows_aside() {
  static thread_local Rows_Aside aside;
  return aside;
}

// Rows for table_rows rows, zero: the parts the last table wrote are
// cleared (the rows behind them are zero already).
std::vector<sBLine>& fresh_rows_aside(size_t table_rows) {
  Rows_Aside& aside = rows_aside();
  auto* bytes = reinterpret_cast<char*>(aside.rows.data());
  for (const Lazy_Span& span : aside.written) std::memset(bytes + span.offset, 0, span.length);
  aside.written.clear();
  aside.rows.resize(std::max(aside.rows.size(), table_rows));
  return aside.rows;
}

// Notes what fill_row wrote of row r: its texts and its cells' places.
void note_row_written(const sBLine& row, size_t r, int count) {
  const size_t at = r * sizeof(sBLine);
  std::vector<Lazy_Span>& written = rows_aside().written;
  written.push_back({at + offsetof(sBLine, pool), static_cast<size_t>(row.next_free)});
  written.push_back({at + offsetof(sBLine, next_free),
                     offsetof(sBLine, twig) - offsetof(sBLine, next_free) +
                         static_cast<size_t>(count) * sizeof(int)});
}

// Fills row (zeroed before) with the cells of row r of the section's table
// numbered table, column c from the section's column columns[c].
void fill_row(sBLine* row, int table, int r, const int* columns, int count) {
  row->next_free = 1;
  for (int c = 0; c < count; c++) {
    const char* cell = branch_leaf(table, r, columns[c]);
    if (cell == nullptr || cell[0] == 0) continue;
    const int length = static_cast<int>(std::strlen(cell));
    if (row->next_free + length + 1 > BLINE_POOL_SIZE) continue;  // does not fit
    std::memcpy(row->pool + row->next_free, cell, length + 1);
    row->twig[c] = row->next_free;
    row->next_free += length + 1;
  }
}

// The text with the mark behind it, as "%s;" would give it, cut to the size.
void with_mark(char* out, size_t size, const char* text, char mark) {
  size_t n = strnlen(text, size - 1);
  std::memcpy(out, text, n);
  if (n + 1 < size) out[n++] = mark;
  out[n] = 0;
}

}  // namespace

void fillin_empty_obj(sAny_Group* group, int group_number, sUser* item, const char* name) {
  if (item == nullptr) return;
  std::memset(static_cast<void*>(item), 0, sizeof(sUser));
  init_fixed_buffer(&item->params, "B HED", 0, ITEM_MAX_SLOTS, sizeof(s1P));
  str_set(item->Name, name, ITEM_TEXT_SIZE);
  item->group_index = group_number;
  if (group == nullptr || group->fields == nullptr) return;
  s1P slot;
  for (int k = 0; k < group->field_count; k++) {
    std::memset(static_cast<void*>(&slot), 0, sizeof slot);
    str_set(slot.key, group->fields[k].key, SLOT_KEY_SIZE);
    slot.nth = 1;
    slot.group_index = group_number;
    slot.title_index = k;
    put_to_buffer(&item->params, &slot);
  }
}

void init_s1p_buffers(s1P* slot) {
  if (slot == nullptr) return;
  fresh_buffer(&slot->blines, tx_sBLine);
  fresh_buffer(&slot->roots, tx_Root);
}

void re_init_s1p_buffers(s1P* slot) {
  if (slot == nullptr) return;
  if (slot->blines.data == nullptr) slot->blines = tx_sBLine;
  if (slot->roots.data == nullptr) slot->roots = tx_Root;
  quick_allocate_buffer(&slot->blines);
  quick_allocate_buffer(&slot->roots);
}

void zero_bline(sBLine* row) {
  if (row == nullptr) return;
  std::memset(row, 0, sizeof *row);
  row->next_free = 1;
}

void add_twig_to_bline(sBLine* row, int cell, const char* text) {
  if (row == nullptr || text == nullptr || cell < 0 || cell >= BLINE_MAX_CELLS) return;
  if (text[0] == 0) {
    row->twig[cell] = 0;
    return;
  }
  const int length = static_cast<int>(strnlen(text, BLINE_POOL_SIZE));
  const int at = row->twig[cell];
  // A row whose bookkeeping is out of range is left alone, never written past.
  if (at < 0 || at >= BLINE_POOL_SIZE || row->next_free < 1 || row->next_free > BLINE_POOL_SIZE)
    return;
  if (at > 0 && static_cast<int>(strnlen(row->pool + at, BLINE_POOL_SIZE - at)) >= length) {
    std::memcpy(row->pool + at, text, length + 1);
    return;
  }
  if (row->next_free + length + 1 > BLINE_POOL_SIZE) return;
  std::memcpy(row->pool + row->next_free, text, length + 1);
  row->twig[cell] = row->next_free;
  row->next_free += length + 1;
}

void add_int_to_bline(sBLine* row, int cell, int value) {
  char text[24];
  snprintf(text, sizeof text, "%d", value);
  add_twig_to_bline(row, cell, text);
}

void add_dob_to_bline(sBLine* row, int cell, double value) {
  char text[400];
  snprintf(text, sizeof text, "%8.3f", value);
  add_twig_to_bline(row, cell, text);
}

const char* bline_cell(const sBLine* row, int cell) {
  if (row == nullptr || cell < 0 || cell >= BLINE_MAX_CELLS) return "";
  const int at = row->twig[cell];
  if (at <= 0 || at >= BLINE_POOL_SIZE) return "";
  return row->pool + at;
}

int add_bline(s1P* slot, const sBLine* row) {
  if (slot == nullptr) return -1;
  if (slot->blines.data == nullptr) init_s1p_buffers(slot);
  return make_room_and_add_to_buffer(&slot->blines, row);
}

sTitles* slot_title(sAny_Group* group, const s1P* slot) {
  if (group == nullptr || slot == nullptr || group->fields == nullptr) return nullptr;
  if (slot->title_index < 0 || slot->title_index >= group->field_count) return nullptr;
  return &group->fields[slot->title_index];
}

void fill_any_branch(sAny_Group*, const sTitles* table, s1P* slot, S0buffer* rows) {
  if (table == nullptr || slot == nullptr || rows == nullptr) return;
  char name[TEXT_SIZE + 1];
  with_mark(name, sizeof name, trimdots(slot->key), ';');
  const sTitles* columns = static_cast<const sTitles*>(table->options);
  const int count = columns ? std::min(table->count, BLINE_MAX_CELLS) : 0;
  const int table_rows = get_branch_num_twigs(name);
  // The table and its columns are looked up once for all its cells.
  const int table_number = table_rows > 0 ? branch_number(name) : -1;
  int column_numbers[BLINE_MAX_CELLS];
  for (int c = 0; c < count; c++) {
    char column_name[TEXT_SIZE + 1];
    with_mark(column_name, sizeof column_name, trimdots(columns[c].key), '.');
    column_numbers[c] = table_number >= 0 ? branch_column(table_number, column_name) : -1;
  }
  // Into an empty rows block filled on first touch the rows go as its
  // compact form: built aside, then put, which fills none of its pages.
  if (table_rows > 0 && rows->kind == 'B' && rows->count == 0 && table_rows <= rows->capacity &&
      rows->record_length == static_cast<int>(sizeof(sBLine)) && is_lazy_record(rows->data)) {
    std::vector<sBLine>& aside = fresh_rows_aside(static_cast<size_t>(table_rows));
    for (int r = 0; r < table_rows; r++) {
      sBLine& row = aside[static_cast<size_t>(r)];
      fill_row(&row, table_number, r, column_numbers, count);
      note_row_written(row, static_cast<size_t>(r), count);
    }
    const std::vector<Lazy_Span>& written = rows_aside().written;
    if (lazy_put_written(rows->data, aside.data(), static_cast<size_t>(table_rows) * sizeof(sBLine),
                         written.data(), written.size())) {
      rows->count = table_rows;
      rows->write_index = table_rows % rows->capacity;
      rows->changed |= 1;
      return;
    }
  }
  // Else each row is written where the buffer keeps it (added as zeros,
  // then filled), not built aside and copied.
  for (int r = 0; r < table_rows; r++) {
    if (make_room_and_add_to_buffer(rows, nullptr) != 0) continue;
    sBLine* row = static_cast<sBLine*>(position_in_buffer(rows, rows->count - 1));
    if (row == nullptr) continue;
    fill_row(row, table_number, r, column_numbers, count);
  }
}

void fill_item_branch(sAny_Group* group, const sTitles* table, s1P* slot) {
  if (slot == nullptr) return;
  init_s1p_buffers(slot);
  fill_any_branch(group, table, slot, &slot->blines);
}

void fill_root_branch(const char* id, sAny_Group* group, const sTitles* column, s1P* slot) {
  if (slot == nullptr) return;
  sRoot_Branch branch;
  std::memset(static_cast<void*>(&branch), 0, sizeof branch);
  str_set(branch.ID, id, ROOT_ID_SIZE);
  fresh_buffer(&branch.rows, tx_sBLine);
  fill_any_branch(group, column, slot, &branch.rows);
  if (slot->roots.data == nullptr) fresh_buffer(&slot->roots, tx_Root);
  make_room_and_add_to_buffer(&slot->roots, &branch);
}

int copy_blines(sAny_Group* group, sUser* destination, sUser* source) {
  if (source == nullptr || destination == nullptr) return 0;
  buf_check(&source->params);
  buf_check(&destination->params);
  const int count = source->params.count;
  for (int i = 0; i < count; i++) {
    s1P* from = static_cast<s1P*>(position_in_buffer(&source->params, i));
    s1P* to = static_cast<s1P*>(position_in_buffer(&destination->params, i));
    if (from == nullptr || to == nullptr) continue;
    const sTitles* title = slot_title(group, from);
    if (title == nullptr || !(title->type_flags & TYPE_TABLE)) continue;
    // The source's rows are read through a copy of its header, so that the
    // destination's fresh buffers never alias them even when the two are
    // the same record.
    S0buffer rows = from->blines;
    S0buffer roots = from->roots;
    init_s1p_buffers(to);
    for (int r = 0; r < rows.count; r++)
      add_bline(to, static_cast<sBLine*>(position_in_buffer(&rows, r)));
    // Fresh buffers would leave the copy without its sub-tables; they are
    // copied too, each with rows of its own.
    for (int b = 0; b < roots.count; b++) {
      const sRoot_Branch* branch = static_cast<sRoot_Branch*>(position_in_buffer(&roots, b));
      if (branch == nullptr) continue;
      sRoot_Branch copy;
      std::memcpy(copy.ID, branch->ID, sizeof copy.ID);
      fresh_buffer(&copy.rows, tx_sBLine);
      S0buffer branch_rows = branch->rows;
      for (int r = 0; r < branch_rows.count; r++)
        make_room_and_add_to_buffer(&copy.rows, position_in_buffer(&branch_rows, r));
      make_room_and_add_to_buffer(&to->roots, &copy);
    }
  }
  return count;
}

namespace {

// slot_buffers: each table slot's rows and sub-tables, in slot order. The
// sub-tables' own rows follow all of them, as a load asks for them.
void keep_slot_buffers(std::vector<S0buffer*>* buffers, int for_next) {
  const size_t slot_buffers = buffers->size();
  for (size_t i = 1; i < slot_buffers; i += 2) {
    S0buffer* roots = (*buffers)[i];
    for (int r = 0; r < num_in_buffer(roots); r++)
      buffers->push_back(&static_cast<sRoot_Branch*>(position_in_buffer(roots, r))->rows);
  }
  if (for_next)
    for (auto b = buffers->rbegin(); b != buffers->rend(); ++b) keep_storage_for_next_reuse(*b);
  else
    for (S0buffer* b : *buffers) keep_storage_for_reuse(b);
}

// The list keep_slot_buffers works on; its storage serves every call.
std::vector<S0buffer*>& buffer_list() {
  static std::vector<S0buffer*> list;
  list.clear();
  return list;
}

}  // namespace

void keep_rows_for_reuse(sUser* item, int for_next) {
  if (item == nullptr || item->params.kind != 'F') return;
  buf_check(&item->params);
  const int slots = num_in_buffer(&item->params);
  std::vector<S0buffer*>& buffers = buffer_list();
  for (int i = 0; i < slots; i++) {
    s1P* slot = static_cast<s1P*>(position_in_buffer(&item->params, i));
    buffers.push_back(&slot->blines);
    buffers.push_back(&slot->roots);
  }
  keep_slot_buffers(&buffers, for_next);
}

int add_item_rows(const sUser* item, std::vector<S0buffer>* buffers) {
  if (item == nullptr || buffers == nullptr || item->params.kind != 'F') return 0;
  // Read in place, as position_in_buffer would; a damaged header gives nothing.
  const S0buffer& params = item->params;
  if (params.capacity <= 0 || params.capacity > ITEM_MAX_SLOTS ||
      params.record_length != static_cast<int>(sizeof(s1P)) || params.count < 0 ||
      params.count > params.capacity || params.write_index < 0 ||
      params.write_index >= params.capacity)
    return 0;
  const size_t before = buffers->size();
  for (int i = 0; i < params.count; i++) {
    int at = params.write_index - params.count + i;
    if (at < 0) at += params.capacity;
    const s1P* slot = &item->param_slots[at];
    // Slots without storage give nothing up.
    if (slot->blines.data == nullptr && slot->roots.data == nullptr) continue;
    buffers->push_back(slot->blines);
    buffers->push_back(slot->roots);
  }
  return static_cast<int>(buffers->size() - before);
}

void keep_item_rows_for_reuse(S0buffer* buffers, int count, int for_next) {
  if (buffers == nullptr || count <= 0) return;
  std::vector<S0buffer*>& list = buffer_list();
  for (int i = 0; i < count; i++) list.push_back(&buffers[i]);
  keep_slot_buffers(&list, for_next);
}

int make_full_item_path(char* output, sAny_Group* group, const sUser* item) {
  if (output == nullptr) return 0;
  const char* base = group ? group->folder : "";
  int written;
  if (item == nullptr || item->folder[0] == 0)
    written = snprintf(output, ITEM_TEXT_SIZE, "%s", base);
  else
    written = snprintf(output, ITEM_TEXT_SIZE, "%s/%s", base, item->folder);
  return written < ITEM_TEXT_SIZE ? written : ITEM_TEXT_SIZE - 1;
}

int count_IDs(sAny_Group* group, int id) {
  if (group == nullptr) return 0;
  int n = 0;
  for (int i = 0;; i++) {
    const sUser* item = static_cast<sUser*>(position_in_buffer(&group->items, i));
    if (item == nullptr) break;
    if (item->Obj_ID == id) n++;
  }
  return n;
}

int max_ID(sAny_Group* group) {
  if (group == nullptr) return 0;
  int highest = 0;
  for (int i = 0;; i++) {
    const sUser* item = static_cast<sUser*>(position_in_buffer(&group->items, i));
    if (item == nullptr) break;
    if (i == 0 || item->Obj_ID > highest) highest = item->Obj_ID;
  }
  return highest;
}

char* trimdots(const char* text) {
  if (text == nullptr) {
    guse[0] = 0;
    return guse;
  }
  if (text != guse) str_set(guse, text, TEXT_SIZE);
  rtrail(guse);
  const int length = static_cast<int>(std::strlen(guse));
  if (length > 0) {
    const unsigned char last = static_cast<unsigned char>(guse[length - 1]);
    const bool alnum = (last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z') ||
                       (last >= '0' && last <= '9');
    if (!alnum) guse[length - 1] = 0;
  }
  return guse;
}

int count_commas(const char* text) {
  if (text == nullptr) return 0;
  int n = 0;
  for (; *text; text++)
    if (*text == ',') n++;
  return n;
}

void ongo_bline(const char* label, sBLine row) {
  if (!dll_trace_on()) return;
  char cells[TEXT_SIZE];
  int used = 0;
  cells[0] = 0;
  for (int c = 0; c < BLINE_MAX_CELLS; c++) {
    const char* cell = bline_cell(&row, c);
    if (cell[0] == 0) continue;
    const int length = static_cast<int>(strnlen(cell, BLINE_POOL_SIZE));
    if (used + length + 1 >= TEXT_SIZE) break;
    std::memcpy(cells + used, cell, length);
    used += length;
    cells[used++] = ',';
    cells[used] = 0;
  }
  // The label and the cells may together pass the line: the end is cut.
  str_set(guse, label ? label : "", sizeof guse);
  add_string(guse, " ", sizeof guse);
  add_string(guse, cells, sizeof guse);
  ongo_dll_add(guse);
}

namespace {

// The system's page: the unit in which untouched memory costs nothing.
uintptr_t page_bytes() {
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return page;
}

bool all_zero(const char* p, size_t n) { return p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0; }

// The end of the page at p, or end when nearer.
char* page_end(char* p, char* end) {
  char* next = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) / page_bytes() + 1) * page_bytes());
  return next < end ? next : end;
}

}  // namespace

void clear_written_pages(void* at, size_t bytes) {
  char* p = static_cast<char*>(at);
  char* const end = p + bytes;
  for (char* next; p < end; p = next) {
    next = page_end(p, end);
    if (!all_zero(p, static_cast<size_t>(next - p))) std::memset(p, 0, static_cast<size_t>(next - p));
  }
}

void copy_pages(void* to, const void* from, size_t bytes) {
  char* p = static_cast<char*>(to);
  char* const end = p + bytes;
  const char* q = static_cast<const char*>(from);
  // A page of from that is filled on first touch and not filled yet is read
  // from its record's compact form: the copy neither waits for its filling
  // nor makes it resident (a whole item copied out of a ring met a fault at
  // each of its 145 pages, mostly of zeros).
  static thread_local std::vector<char> unfilled;
  for (char* next; p < end; q += next - p, p = next) {
    next = page_end(p, end);
    const size_t n = static_cast<size_t>(next - p);
    const char* source = q;
    if (!lazy_page_filled(q) || !lazy_page_filled(q + n - 1)) {
      unfilled.resize(page_bytes());
      lazy_read(q, unfilled.data(), n);
      source = unfilled.data();
    }
    if (!all_zero(source, n))
      std::memcpy(p, source, n);
    else if (!all_zero(p, n))
      std::memset(p, 0, n);
  }
}
