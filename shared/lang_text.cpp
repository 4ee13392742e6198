#include "shared/lang_text.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/library_group.h"
#include "shared/library_trace.h"
#include "shared/file_copy.h"
#include "shared/item_file.h"
#include "shared/ring_buffer.h"
#include "shared/sorting.h"

char* textp = nullptr;
sLangHead* htextp = nullptr;
int lang_heads_used = 0;
int lang_pool_used = 0;
char Lang_File[TEXT_SIZE];
sUser Plint_Lang;

namespace {

char tag_buffer[TEXT_SIZE];
char empty_text[1] = "";

bool table_ready() { return textp != nullptr && htextp != nullptr; }

// The key of a head: at most 34 characters are kept. A group is compared by
// its key; a longer tag keeps its whole text in the pool, so two tags that
// share their first 34 characters are two heads with two texts.
void head_key(char* out, const char* text) { str_set(out, text ? text : "", LANG_KEY_SIZE); }

bool keys_equal(const char* stored, const char* wanted) {
  char key[LANG_KEY_SIZE];
  head_key(key, wanted);
  return strings_compare(stored, key) != 0;
}

bool longer_than_key(const char* tag) {
  return tag != nullptr && strnlen(tag, LANG_KEY_SIZE) > static_cast<size_t>(LANG_KEY_SIZE - 1);
}

// The head's whole tag: its key, or the pool line that ends where its text
// begins.
const char* whole_tag(const sLangHead* h) {
  if (!h->long_tag || h->text <= 0 || h->text >= LANG_POOL_SIZE) return h->tag;
  int start = h->text - 1;  // the tag's closing zero
  while (start > 0 && textp[start - 1] != 0) start--;
  return textp + start;
}

bool tags_equal(const sLangHead* h, const char* wanted) {
  if (h->long_tag != (longer_than_key(wanted) ? 1 : 0)) return false;
  return h->long_tag ? strings_compare(whole_tag(h), wanted) != 0 : keys_equal(h->tag, wanted);
}

// The part of a text before its first ':'.
void cut_tag(char* out, const char* text) {
  str_set(out, text ? text : "", TEXT_SIZE);
  if (char* colon = strchr(out, ':')) *colon = 0;
}

const char* pool_text(int offset) {
  return (offset >= 0 && offset < LANG_POOL_SIZE) ? textp + offset : empty_text;
}

bool empty(const char* text) { return text == nullptr || text[0] == 0; }

// The heads by their tag, so that a lookup compares only the heads of its
// tag, not every head of the table (thousands, and texts are looked up on
// every path and caption). A tag is indexed as the comparison sees it: its
// first TEXT_SIZE characters without trailing blanks and tabs, so heads that
// compare equal share an entry. Each entry lists its heads in table order.
// The index follows the table: heads added behind the ones indexed are
// added, and a table emptied, sorted or replaced is indexed again.
class Head_Index {
 public:
  // Emptied, sorted or replaced heads: indexed again at the next lookup.
  void forget() { indexed_ = -1; }

  const std::vector<int>* heads_of(const char* tag) {
    follow_table();
    const auto found = by_tag_.find(std::string(normalised(tag)));
    return found == by_tag_.end() ? nullptr : &found->second;
  }

 private:
  static std::string_view normalised(const char* tag) {
    std::string_view t(tag, strnlen(tag, TEXT_SIZE));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
  }
  void follow_table() {
    if (htextp != heads_ || indexed_ < 0 || indexed_ > lang_heads_used) {
      by_tag_.clear();
      heads_ = htextp;
      indexed_ = 0;
    }
    for (; indexed_ < lang_heads_used; indexed_++)
      by_tag_[std::string(normalised(whole_tag(&htextp[indexed_])))].push_back(indexed_);
  }
  std::unordered_map<std::string, std::vector<int>> by_tag_;
  const sLangHead* heads_ = nullptr;
  int indexed_ = -1;
};
Head_Index head_index;

sLangHead* find_head(const char* group, const char* tag, bool any_group) {
  if (htextp == nullptr || tag == nullptr) return nullptr;
  const std::vector<int>* heads = head_index.heads_of(tag);
  if (heads == nullptr) return nullptr;
  for (const int i : *heads) {
    sLangHead* h = &htextp[i];
    if (!tags_equal(h, tag)) continue;
    if (any_group || keys_equal(h->group, group)) return h;
  }
  return nullptr;
}

}  // namespace

int lang_mode() {
  const s1P* options = static_cast<const s1P*>(position_in_buffer(&Plint_Lang.params, 1));
  return options ? static_cast<int>(atol(options->value)) : LANG_LOAD_FROM_FILE;
}

bool is_rtl_language(const sUser* item) {
  if (item == nullptr) return false;
  const s1P* direction =
      static_cast<const s1P*>(position_in_buffer(const_cast<S0buffer*>(&item->params), 0));
  return direction != nullptr && strings_compare(direction->value, "RTL") != 0;
}

void init_langs() {
  // A table that exists keeps its storage: texts translated before this load
  // and not translated again yet then read the new table's bytes, never
  // freed memory.
  head_index.forget();
  if (textp != nullptr && htextp != nullptr) {
    memset(textp, 0, LANG_POOL_SIZE);
    memset(static_cast<void*>(htextp), 0, sizeof(sLangHead) * LANG_MAX_HEADS);
    lang_heads_used = 0;
    lang_pool_used = 0;
    return;
  }
  void* pool = textp;
  void* heads = htextp;
  check_jelly("Texts", &pool, LANG_POOL_SIZE, 1);
  check_jelly("Heds ", &heads, LANG_MAX_HEADS, sizeof(sLangHead));
  textp = static_cast<char*>(pool);
  htextp = static_cast<sLangHead*>(heads);
  lang_heads_used = 0;
  lang_pool_used = 0;
}

int lang_add_line(const char* text) {
  if (textp == nullptr) return -1;
  if (text == nullptr) text = "";
  const int n = static_cast<int>(strnlen(text, LANG_POOL_SIZE));
  if (lang_pool_used + n + 1 > LANG_POOL_SIZE - 1) return -1;
  const int offset = lang_pool_used;
  memcpy(textp + offset, text, n);
  textp[offset + n] = 0;
  lang_pool_used += n + 1;
  return offset;
}

int lang_add_text(const char* group, const char* tag, const char* text, const char* hint,
                  const char* description, bool used) {
  if (!table_ready() || lang_heads_used < 0 || lang_heads_used >= LANG_MAX_HEADS) return -1;
  if (empty(tag)) return 0;
  if (group != nullptr && find_head(group, tag, false) != nullptr) return 0;
  sLangHead* h = &htextp[lang_heads_used];
  memset(h, 0, sizeof *h);
  head_key(h->group, group);
  head_key(h->tag, tag);
  h->used = used ? 1 : 0;
  const int pool_before = lang_pool_used;
  h->long_tag = longer_than_key(tag) ? 1 : 0;
  if (h->long_tag && lang_add_line(tag) < 0) {
    lang_pool_used = pool_before;
    return -1;
  }
  h->text = lang_add_line(text);
  h->hint = lang_add_line(hint);
  h->description = lang_add_line(description);
  if (h->text < 0 || h->hint < 0 || h->description < 0) {
    lang_pool_used = pool_before;  // a head that is not counted keeps no texts
    return -1;
  }
  lang_heads_used++;
  return 0;
}

sLangText toto(const char* group, const char* text) {
  sLangText r{nullptr, empty_text, empty_text, empty_text, -3, {}};
  if (empty(text)) return r;
  if (lang_mode() == LANG_SHOW_STUB) {
    r.text = text;
    return r;
  }
  cut_tag(tag_buffer, text);
  r.text = tag_buffer[0] == '~' ? tag_buffer + 1 : tag_buffer;
  if (!table_ready()) return r;
  r.status = -2;
  // A tag that begins with '~' is shared by every group.
  const bool any_group = tag_buffer[0] == '~' || empty(group);
  for (int pass = 0; pass < 2; pass++) {
    if (const sLangHead* h = find_head(group, tag_buffer, any_group)) {
      if (pool_text(h->text)[0] != 0) {
        const_cast<sLangHead*>(h)->used = 1;
        r.text = pool_text(h->text);
        r.hint = pool_text(h->hint);
        r.description = pool_text(h->description);
        r.status = 0;
      }
      return r;
    }
    // Not in the table: collect it with its tag as text, for the translators.
    if (pass == 0 &&
        lang_add_text(group, tag_buffer, tag_buffer[0] == '~' ? tag_buffer + 1 : tag_buffer, "", "",
                      true) != 0)
      return r;
  }
  return r;
}

bool is_text_known(const char* group, const char* text) {
  if (!table_ready() || empty(text)) return false;
  char tag[TEXT_SIZE];
  cut_tag(tag, text);
  return find_head(group, tag, empty(group)) != nullptr;
}

const char* known_text(const char* group, const char* text, const char* otherwise) {
  return is_text_known(group, text) ? toto(group, text).text : otherwise;
}

void toto_one(const char* group, sLangText* t) {
  if (t == nullptr) return;
  const int mode = lang_mode();
  if (mode == LANG_INTERNAL) {
    if (!is_text_known(group, t->tag)) {
      // Collected under the tag as lookups see it (before its ':').
      char tag[TEXT_SIZE];
      cut_tag(tag, t->tag);
      lang_add_text(group, tag, t->text, t->hint, t->description, true);
    }
    if (empty(t->text)) t->text = t->tag;
    return;
  }
  const sLangText r = toto(group, t->tag);
  const bool merge = mode == LANG_MERGE;
  if (!merge || empty(t->text)) t->text = r.status == 0 ? r.text : t->tag;
  if (!merge || empty(t->hint)) t->hint = r.hint;
  if (!merge || empty(t->description)) t->description = r.description;
}

void toto_list(const char* group, sLangText* t, long n) {
  for (long i = 0; t != nullptr && i < n; i++) toto_one(group, &t[i]);
}

void toto_block(sLangBlock* block) {
  if (block) toto_list(block->group, block->texts, block->count);
}

const char* get_hint(const char* group, const char* text) {
  dll_trace_text("Get Hint", text);
  if (!table_ready() || group == nullptr || empty(text)) return empty_text;
  char tag[TEXT_SIZE];
  cut_tag(tag, text);
  const sLangHead* h = find_head(group, tag, false);
  if (h == nullptr) return empty_text;
  const char* hint = pool_text(h->hint);
  dll_trace_text("Got Hint", hint);
  return hint;
}

// ---- The texts file ----

namespace {

// A description is wrapped at a blank or tab, 70 characters on the first
// line and 80 on later ones; a piece without one is cut at half the width.
void write_description(std::string* out, const char* text) {
  *out += "Desc:  ";
  const char* rest = text;
  int w = 70;
  while (static_cast<int>(strlen(rest)) > w) {
    int cut = w / 2;
    for (int p = w; p >= w / 2 + 1; p--) {
      if (rest[p] == ' ' || rest[p] == '\t') {
        cut = p;
        break;
      }
    }
    out->append(rest, static_cast<size_t>(cut));
    *out += '\n';
    rest += cut;
    w = 80;
  }
  *out += rest;
  *out += '\n';
}

void add_key_line(std::string* out, const char* key, const char* value) {
  *out += key;
  *out += value ? value : "";
  *out += '\n';
}

}  // namespace

int save_texts() {
  if (dll_trace_on()) {
    snprintf(guse, sizeof guse, "%s:%d:%d", "Texts Used", lang_heads_used, LANG_MAX_HEADS);
    ongo_dll_add(guse);
    snprintf(guse, sizeof guse, "%s:%d:%d", "Texts Bytes Used", lang_pool_used, LANG_POOL_SIZE);
    ongo_dll_add(guse);
  }
  sort_TXH();
  dll_trace_int("Nm TxTs", lang_heads_used);
  std::string text;
  for (int i = 0; table_ready() && i < lang_heads_used; i++) {
    const sLangHead& h = htextp[i];
    if (!h.used) continue;
    text += "-{X---------------------------------------------------T\n";
    add_key_line(&text, "Group:  ", h.group);
    add_key_line(&text, "Tag:  ", whole_tag(&h));
    add_key_line(&text, "Text:  ", pool_text(h.text));
    add_key_line(&text, "Hint:  ", pool_text(h.hint));
    write_description(&text, pool_text(h.description));
    text += "\n-}-----------------------------------------------------\n";
  }
  // The file is replaced whole: written beside it first and renamed over it
  // once complete, so a write that fails (a full disk) leaves the texts the
  // file held, where writing it in place left it cut.
  if (replace_file(".", Lang_File, text) != 1) dll_trace_text("Fail Open", Lang_File);
  return 0;
}

int generate_texts(sUser*) {
  save_texts();
  return 1;
}

void sort_TXH_read_fn(long i, void* out) {
  if (out && table_ready() && i >= 0 && i < lang_heads_used)
    memcpy(out, &htextp[i], sizeof(sLangHead));
}

void sort_TXH_write_fn(long i, void* in) {
  if (in && table_ready() && i >= 0 && i < lang_heads_used) {
    memcpy(&htextp[i], in, sizeof(sLangHead));
    head_index.forget();
  }
}

double sort_TXH_compare_fn(void* a, void* b) {
  const sLangHead* x = static_cast<const sLangHead*>(a);
  const sLangHead* y = static_cast<const sLangHead*>(b);
  int c = strncasecmp(x->group, y->group, LANG_KEY_SIZE);
  if (c == 0) c = strcasecmp(whole_tag(x), whole_tag(y));
  return -static_cast<double>(c);
}

void sort_TXH() {
  if (!table_ready() || lang_heads_used < 2) return;
  dll_trace_text("Sorting  Texts", "");
  static S0_quick_sort heads = {"Heds Sort", sizeof(sLangHead), sort_TXH_read_fn,
                                sort_TXH_write_fn, sort_TXH_compare_fn, SORT_CHECK,
                                nullptr, 0, 200};
  set_quick_sort(&heads);
  quick_sort(0, lang_heads_used - 1);
}

// ---- The Languages group ----

namespace {

sLangText direction_options[] = {{"LTR", "LTR", "", "", 0, {}}, {"RTL", "RTL", "", "", 0, {}}};
sLangText load_options[] = {{"Load From File", "Load From File", "", "", 0, {}},
                            {"Merge", "Merge", "", "", 0, {}},
                            {"Show Stub", "Show Stub", "", "", 0, {}},
                            {"internal texts", "internal texts", "", "", 0, {}}};
sTitles lang_fields[] = {
    {"Direction:", "Direction:", "Language Direction", nullptr, TYPE_OPTIONS, 0, direction_options,
     2},
    {"Load_Options:", "Load_Options:", "Load Options", nullptr, TYPE_NUMBERED_OPTIONS, 0,
     load_options, 4},
};
sLangText lang_buttons[] = {{"Generate:", "Generate", "", "", 0, {}}};

}  // namespace

constinit sAny_Group vLang_B =
    library_group("Languages", "STUB/Langs", Lang_Gui_FN, lang_fields, 2, lang_buttons, 1);

namespace {

// A language name becomes a folder name: it must name one folder inside
// "Langs", never a path.
bool plain_folder_name(const char* name) {
  if (empty(name) || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
  return strpbrk(name, "/\\") == nullptr;
}

// A new language starts as a copy of the folder of the one it was made from.
void copy_language_folder(const char* from, const char* to) {
  if (strings_compare(from, to)) return;
  if (!plain_folder_name(from) || !plain_folder_name(to)) {
    dll_trace_text("Lang Folder Refused", plain_folder_name(from) ? to : from);
    return;
  }
  char source[TEXT_SIZE];
  char destination[TEXT_SIZE];
  snprintf(source, sizeof source, "Langs/%.800s", from);
  snprintf(destination, sizeof destination, "Langs/%.800s", to);
  copy_relative_directory_from_to(source, destination);
}

}  // namespace

long Lang_Gui_FN(const char* text, long code, sUser* item) {
  if ((code & GUI_CREATED) && item != nullptr) copy_language_folder(item->Name, text);
  if ((code & GUI_BUTTON) && strings_compare(text, "Generate:")) {
    dll_trace_text("Generate Pressed", "");
    generate_texts(item);
  }
  return 0;
}

// ---- Fresh-text callbacks ----

namespace {

struct sFresh_Text {
  char name[52];
  void (*fn)();
};

S0buffer fresh_texts = heap_buffer("Do Se", sizeof(sFresh_Text), 200);

sFresh_Text* fresh_at(int i) {
  return static_cast<sFresh_Text*>(position_in_buffer(&fresh_texts, i));
}

}  // namespace

void lang_fresh_texts() {}

void wake_lang_functions() { add_fresh_text_fn("lang_fresh_texts", lang_fresh_texts); }

void wake_fresh_texts() {
  quick_allocate_buffer(&fresh_texts);
  wake_lang_functions();
}

void add_fresh_text_fn(const char* name, void (*fn)()) {
  if (fresh_texts.data == nullptr) wake_fresh_texts();
  const int n = num_in_buffer(&fresh_texts);
  for (int i = 0; i < n; i++)
    if (strings_compare(fresh_at(i)->name, name)) return;
  sFresh_Text entry{};
  str_set(entry.name, name ? name : "", 50);
  entry.fn = fn;
  add_to_buffer(&fresh_texts, &entry);  // a full list keeps it not, but it is still called
  if (fn) fn();
}

void call_fresh_text_fns() {
  // A callback may register further callbacks; they are called too.
  for (int i = 0; i < num_in_buffer(&fresh_texts); i++)
    if (fresh_at(i)->fn) fresh_at(i)->fn();
}

// ---- Option texts ----

char* make_indexed_text(int i, const char* text) {
  char* out = astr();
  snprintf(out, TEXT_SIZE, "(%x) %s", i, text ? text : "");
  return out;
}

char* make_short_indexed_option(int i) {
  char* out = astr();
  snprintf(out, TEXT_SIZE, "(%x)", i);
  return out;
}

char* make_numbered_text(int n, const char* text) {
  char* out = astr();
  snprintf(out, TEXT_SIZE, "%d, %s", n, text ? text : "");
  return out;
}

char* make_indexed_option(sLangBlock* block, int i) {
  if (block == nullptr || block->texts == nullptr || i < 0 || i >= block->count)
    return make_indexed_text(i, "");
  return make_indexed_text(i, toto(block->group, block->texts[i].tag).text);
}

char* Short_Indexed_Option(const char* option) {
  return make_short_indexed_option(get_indexed_option(option));
}

char* Long_Indexed_Option(sLangBlock* block, const char* option) {
  return make_indexed_option(block, get_indexed_option(option));
}

char* make_tt_indexed_option(sLangText* texts, int i) {
  snprintf(guse, sizeof guse, "(%x) %s", i, texts && texts[i].text ? texts[i].text : "");
  return guse;
}

char* make_tt_indexed_bits_option(sLangText* texts, int i) {
  const unsigned bit = 1u << (((i % 32) + 32) % 32);
  snprintf(guse, sizeof guse, "(%x) %s", bit, texts && texts[i].text ? texts[i].text : "");
  return guse;
}

char* make_tt_short_indexed_option(sLangText*, int i) {
  snprintf(guse, sizeof guse, "(%x)", i);
  return guse;
}

int get_indexed_option(const char* option) {
  if (option == nullptr) return 0;
  constexpr int kWithin = 30;
  int start = -1;
  for (int p = 0; p < kWithin && option[p] != 0; p++) {
    if (isxdigit(static_cast<unsigned char>(option[p]))) {
      start = p;
      break;
    }
  }
  if (start < 0) return 0;
  unsigned value = 0;
  int p = start;
  for (; isxdigit(static_cast<unsigned char>(option[p])); p++) {
    if (p >= kWithin) return 0;
    const char c = static_cast<char>(tolower(static_cast<unsigned char>(option[p])));
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return static_cast<int>(value);
}
