#include "app/store/group_loader.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/shell/main_loop.h"
#include "app/shell/message_line.h"
#include "app/store/file_prefetch.h"
#include "app/store/group_folders.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/host_callbacks.h"
#include "shared/item_file.h"
#include "shared/lazy_pages.h"
#include "shared/ring_storage.h"
#include "shared/text_utils.h"
#include "tests/shared/sanitizer_build.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

char sim_switch[8] = "Yes";
char camera_count[8] = "3";

sRepeat_Rule by_sides = {"Sides:", "#", ""};
sRepeat_Rule when_full = {"Mode:", "==", "Full"};
sRepeat_Rule when_simulated = {sim_switch, "=S=", "Yes"};
sRepeat_Rule on_tray = {nullptr, "=Tray_App=", ""};
sRepeat_Rule by_cameras = {camera_count, "#V#", ""};
sRepeat_Rule by_later = {"Later:", "#", ""};
sRepeat_Rule unknown = {"Mode:", "??", ""};

sTitles position_cols[] = {
    {"X.", "X.", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Y.", "Y.", nullptr, nullptr, 0, 0, nullptr, 0},
};
sTitles layer_cols[] = {
    {"Layer.", "Layer.", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Thing.", "Thing.", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Pattern.", "Pattern.", nullptr, nullptr, TYPE_TABLE, 0, position_cols, 2},
};
sTitles fixture_fields[] = {
    {"Sides:", "Sides:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Side:", "Side:", nullptr, &by_sides, 0, 0, nullptr, 0},
    {"Mode:", "Mode:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Extra:", "Extra:", nullptr, &when_full, 0, 0, nullptr, 0},
    {"Sim:", "Sim:", nullptr, &when_simulated, 0, 0, nullptr, 0},
    {"Tray:", "Tray:", nullptr, &on_tray, 0, 0, nullptr, 0},
    {"Cam:", "Cam:", nullptr, &by_cameras, 0, 0, nullptr, 0},
    {"Layers:", "Layers:", nullptr, nullptr, TYPE_TABLE, 0, layer_cols, 3},
    {"Late:", "Late:", nullptr, &by_later, 0, 0, nullptr, 0},
    {"Later:", "Later:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Odd:", "Odd:", nullptr, &unknown, 0, 0, nullptr, 0},
};

std::vector<std::string> events;
long record_event(const char* text, long code, sUser* item) {
  events.push_back(std::to_string(code) + ":" + text + ":" + (item ? item->Name : "-"));
  return code == GUI_GROUP_LOADED ? 77 : 0;
}

sAny_Group fixture_group = {"Fixture", {"Fixture", "Fixture", nullptr, nullptr, 0, {}},
                            "STUB\\Fixture", record_event, nullptr, fixture_fields,
                            sizeof fixture_fields / sizeof fixture_fields[0], nullptr, 0, nullptr,
                            0, 0, 0, "", heap_buffer("Fixture", sizeof(sUser), 0)};

struct Slot {
  std::string key;
  std::string value;
  int nth;
  bool repeated;
};

std::vector<Slot> slots_of(sUser* item) {
  std::vector<Slot> out;
  for (int k = 0; s1P* s = item_slot(item, k); k++)
    out.push_back({s->key, s->value, s->nth, (s->flags & S1P_REPEATED) != 0});
  return out;
}

std::vector<std::string> cells(S0buffer* rows) {
  std::vector<std::string> out;
  for (int r = 0; r < num_in_buffer(rows); r++) {
    const sBLine* row = static_cast<const sBLine*>(position_in_buffer(rows, r));
    std::string line;
    for (int c = 0; c < 3; c++) line += std::string(bline_cell(row, c)) + "|";
    out.push_back(line);
  }
  return out;
}

sUser* item_at(int i) { return repoint_item(static_cast<sUser*>(position_in_buffer(&fixture_group.items, i))); }

// A ring of the case's own, its storage given back when the case ends.
struct Ring_Released {
  S0buffer* ring;
  ~Ring_Released() { release_buffer(ring); }
};

class GroupLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    record_host();
    events.clear();
    folder = fresh_folder();
    str_set(fixture_group.folder, folder.c_str(), sizeof fixture_group.folder);
    fillin_empty_obj(nullptr, 4, &Plint_Setup_Application, "App");
    s1P type{};
    for (int k = 0; k < 4; k++) put_to_buffer(&Plint_Setup_Application.params, &type);
    set_application_type("Durovazod");
  }
  void set_application_type(const char* type) {
    str_set(item_slot(&Plint_Setup_Application, 3)->value, type, SLOT_VALUE_SIZE);
  }
  fs::path folder;
};

TEST_F(GroupLoader, FixtureFilesLoadIntoTheExpectedSlotsRowsAndSubTables) {
  copy_fixture("loader", folder);
  set_application_type("Pick And Place On a Tray");
  EXPECT_EQ(load_group_items(&fixture_group, 60), 77);

  ASSERT_EQ(num_in_buffer(&fixture_group.items), 4);
  EXPECT_EQ(fixture_group.items.capacity, 5 + 10);
  const std::vector<std::string> order = {"alpha", "beta", "Delta", "gamma"};
  for (int i = 0; i < 4; i++) EXPECT_EQ(item_at(i)->Name, order[i]);

  sUser* alpha = item_at(0);
  EXPECT_STREQ(alpha->Notes, "first item");
  EXPECT_STREQ(alpha->Setup_By, "Tester");
  EXPECT_DOUBLE_EQ(alpha->Setup_Version, 3.3484);
  EXPECT_STREQ(alpha->file_name, "alpha.txt");
  EXPECT_EQ(alpha->group_index, 60);
  const std::vector<Slot> expected = {
      {"Sides:", "2,3", 1, false},    {"Side[1]:", "s1", 1, true},  {"Side[2]:", "s2", 2, true},
      {"Side[3]:", "s3", 3, true},    {"Side[4]:", "s3", 4, true},  {"Side[5]:", "s5", 5, true},
      {"Mode:", "Full", 1, false},    {"Extra:", "present", 1, false},
      {"Sim:", "simulated", 1, false}, {"Tray:", "on a tray", 1, false},
      {"Cam[1]:", "c1", 1, true},     {"Cam[2]:", "c2", 2, true},   {"Cam[3]:", "c3", 3, true},
      {"Layers:", "", 1, false},      {"Later:", "4", 1, false},
  };
  const std::vector<Slot> got = slots_of(alpha);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t k = 0; k < got.size(); k++) {
    EXPECT_EQ(got[k].key, expected[k].key) << k;
    EXPECT_EQ(got[k].value, expected[k].value) << got[k].key;
    EXPECT_EQ(got[k].nth, expected[k].nth) << got[k].key;
    EXPECT_EQ(got[k].repeated, expected[k].repeated) << got[k].key;
  }
  s1P* layers = item_slot(alpha, 13);
  EXPECT_EQ(layers->title_index, 7);
  EXPECT_EQ(cells(&layers->blines), (std::vector<std::string>{"1|a||", "2|b||"}));
  ASSERT_EQ(num_in_buffer(&layers->roots), 1);
  sRoot_Branch* root = static_cast<sRoot_Branch*>(position_in_buffer(&layers->roots, 0));
  EXPECT_STREQ(root->ID, "L1");
  EXPECT_EQ(cells(&root->rows), (std::vector<std::string>{"10|20||", "11|21||"}));

  // beta: no "Sides:" value gives no repeated side, another mode no extra.
  std::vector<std::string> beta_keys;
  for (const Slot& s : slots_of(item_at(1))) beta_keys.push_back(s.key);
  EXPECT_EQ(beta_keys, (std::vector<std::string>{"Sides:", "Mode:", "Sim:", "Tray:", "Cam[1]:",
                                                 "Cam[2]:", "Cam[3]:", "Layers:", "Later:"}));
  // Only the first section of gamma is the item.
  const std::vector<Slot> gamma = slots_of(item_at(3));
  ASSERT_GE(gamma.size(), 2u);
  EXPECT_EQ(gamma[1].key, "Mode:");
  EXPECT_EQ(gamma[1].value, "Full");
}

TEST_F(GroupLoader, RepeatSwitchesFollowTheirTexts) {
  copy_fixture("loader", folder);
  std::strcpy(sim_switch, "No");
  std::strcpy(camera_count, "0");
  load_group_items(&fixture_group, 60);
  std::strcpy(sim_switch, "Yes");
  std::strcpy(camera_count, "3");
  for (const Slot& s : slots_of(item_at(0))) {
    EXPECT_NE(s.key, "Sim:");
    EXPECT_NE(s.key, "Tray:");  // the application is no tray application
    EXPECT_NE(s.key.substr(0, 4), "Cam[");
  }
}

TEST_F(GroupLoader, IdentifiersAreRepairedInRingOrder) {
  copy_fixture("loader", folder);
  load_group_items(&fixture_group, 60);
  // alpha 3 keeps it; beta shares 7 with the later gamma and is renumbered;
  // Delta has none.
  const std::vector<int> ids = {3, 8, 9, 7};
  for (int i = 0; i < 4; i++) EXPECT_EQ(item_at(i)->Obj_ID, ids[i]) << item_at(i)->Name;
}

// Files carry the identifiers in order (none for an empty one); the repair
// gives each 0 and each shared identifier but its last holder the highest so
// far + 1, the highest being that of the first item where all are below it.
TEST_F(GroupLoader, IdentifierRepairOfDuplicatesAndMissingOnes) {
  struct Case {
    std::vector<std::string> ids;
    std::vector<int> repaired;
  };
  const Case cases[] = {
      {{"7", "0", "7", "7", "3"}, {8, 9, 10, 7, 3}},
      {{"-2", "-2", ""}, {1, -2, 2}},
      {{"-5", "-9"}, {-5, -9}},
      {{"", "", ""}, {1, 2, 3}},
      {{"4", "4", "5", "5", "4"}, {6, 7, 8, 5, 4}},
      {{"3", "1", "2", ""}, {3, 1, 2, 4}},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (size_t k = 0; k < c.ids.size(); k++)
      write_file(folder / ("item_" + std::to_string(k) + ".txt"),
                 "-{--\n" + (c.ids[k].empty() ? "" : "Obj_ID:  " + c.ids[k] + "\n") +
                     "Mode: m\n-}--\n");
    load_group_items(&fixture_group, 60);
    ASSERT_EQ(num_in_buffer(&fixture_group.items), static_cast<int>(c.ids.size()));
    std::vector<int> got;
    for (size_t k = 0; k < c.ids.size(); k++) got.push_back(item_at(static_cast<int>(k))->Obj_ID);
    EXPECT_EQ(got, c.repaired) << c.ids[0];
  }
}

namespace {
std::string item_with_layers(const std::string& first, const std::string& second) {
  const std::string rule = std::string(52, '-') + "\n";
  return "-{--\nMode: m\nLayers: \n" + rule + "Layers; Layer. Thing. Pattern. \n" + rule + first +
         " | x |  | \n" + second + " | y |  | \n" + rule + "-}--\n";
}
S0buffer* layer_rows(sUser* item) {
  for (int k = 0; s1P* s = item_slot(item, k); k++)
    if (std::strcmp(s->key, "Layers:") == 0) return &s->blines;
  return nullptr;
}
}  // namespace

// A reload hands each item read again the rows storage it had, even when a
// new item with a table now comes before it and items that are gone left
// theirs; a byte copy taken before the reload (sharing the rows) then reads
// the item's rows as read again.
TEST_F(GroupLoader, AReloadedItemGetsItsOwnRowsStorageBack) {
  write_file(folder / "b.txt", item_with_layers("1", "2"));
  write_file(folder / "c.txt", item_with_layers("5", "6"));
  write_file(folder / "d.txt", item_with_layers("5", "6"));
  load_group_items(&fixture_group, 60);
  sUser copy = *item_at(0);  // the way the program's global copies are taken
  repoint_item(&copy);
  S0buffer* copied_rows = layer_rows(&copy);
  ASSERT_NE(copied_rows, nullptr);
  ASSERT_EQ(cells(copied_rows), (std::vector<std::string>{"1|x||", "2|y||"}));

  // c and d are gone, their rows serve the new a; b still gets its own.
  fs::remove(folder / "c.txt");
  fs::remove(folder / "d.txt");
  write_file(folder / "a.txt", item_with_layers("7", "8"));
  write_file(folder / "b.txt", item_with_layers("3", "4"));
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 2);
  ASSERT_STREQ(item_at(1)->Name, "b");
  EXPECT_EQ(layer_rows(item_at(1))->data, copied_rows->data);
  EXPECT_NE(layer_rows(item_at(0))->data, copied_rows->data);
  EXPECT_EQ(cells(copied_rows), (std::vector<std::string>{"3|x||", "4|y||"}));
  EXPECT_EQ(cells(layer_rows(item_at(0))), (std::vector<std::string>{"7|x||", "8|y||"}));
}

// What a record of the ring holds: its header fields and slots.
struct Loaded_Item {
  std::string name;
  std::string file_date;
  int id;
  std::vector<Slot> slots;
  std::vector<std::string> rows;
  bool operator==(const Loaded_Item&) const = default;
};

bool operator==(const Slot& a, const Slot& b) {
  return a.key == b.key && a.value == b.value && a.nth == b.nth && a.repeated == b.repeated;
}

std::vector<Loaded_Item> loaded_items() {
  std::vector<Loaded_Item> out;
  for (int i = 0; i < num_in_buffer(&fixture_group.items); i++) {
    sUser* item = item_at(i);
    S0buffer* rows = layer_rows(item);
    out.push_back({item->Name, item->file_date, item->Obj_ID, slots_of(item),
                   rows ? cells(rows) : std::vector<std::string>{}});
  }
  return out;
}

bool all_zero(const char* from, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (from[i] != 0) return false;
  return true;
}

// A reload writes its items into the storage of the ring it replaces, and
// that ring then reads as a fresh one: every byte of a record behind the
// slots its item uses is zero, as are the records no item uses, whatever
// the replaced items or other code left there.
TEST_F(GroupLoader, AReloadedRingReadsAsAFreshOne) {
  write_file(folder / "b.txt",
             "-{--\nObj_ID: 11\nMode: Full\nSides: 40\nSide[7]: seven\nNotes: long\n-}--\n");
  write_file(folder / "c.txt", item_with_layers("5", "6"));
  write_file(folder / "d.txt", "-{--\nObj_ID: 13\nMode: m\nSides: 2\n-}--\n");
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 3);
  char* const block = fixture_group.items.data;
  const size_t length = sizeof(sUser);
  // Left behind by other code: beyond the first item's slots and in a
  // record the ring does not use.
  std::memset(item_at(0)->param_slots[300].value, 'x', 10);
  std::memset(block + 5 * length + 4000, 'y', 10);
  const std::vector<Loaded_Item> before = loaded_items();

  // The first record now gets an item with fewer slots, a table moves up.
  fs::remove(folder / "d.txt");
  write_file(folder / "a.txt", "-{--\nObj_ID: 14\nMode: m\nSides: 1\n-}--\n");
  load_group_items(&fixture_group, 60);
  // Where swap is configured, pages of the replaced ring cannot be told
  // apart, and the reload takes fresh storage.
  struct sysinfo info {};
  ASSERT_EQ(sysinfo(&info), 0);
  if (info.totalswap == 0)
    ASSERT_EQ(fixture_group.items.data, block) << "the reload uses the replaced ring's storage";
  else
    ASSERT_NE(fixture_group.items.data, nullptr);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 3);
  for (int i = 0; i < 3; i++) {
    const sUser* item = item_at(i);
    const size_t used = offsetof(sUser, param_slots) + item->params.count * sizeof(s1P);
    EXPECT_TRUE(all_zero(reinterpret_cast<const char*>(item) + used, length - used))
        << item->Name;
  }
  for (int r = 3; r < fixture_group.items.capacity; r++)
    EXPECT_TRUE(all_zero(fixture_group.items.data + r * length, length)) << "unused record " << r;
  const std::vector<Loaded_Item> reloaded = loaded_items();
  EXPECT_EQ(reloaded[1], before[0]) << "b is read again the same";

  // A load into fresh storage gives the same items.
  release_buffer(&fixture_group.items);
  load_group_items(&fixture_group, 60);
  EXPECT_EQ(loaded_items(), reloaded);
}

// A reload keeps the replaced ring's storage while it fits the group (a
// group that lost a few items); a group that lost most of them gets
// storage of its own size, and the old block is given back (each load would
// otherwise look after the pages of the whole old block).
TEST_F(GroupLoader, AReloadKeepsTheStorageOnlyWhileItFitsTheGroup) {
  struct sysinfo info {};
  ASSERT_EQ(sysinfo(&info), 0);
  if (info.totalswap != 0) GTEST_SKIP() << "with swap a reload always takes fresh storage";
  for (int i = 0; i < 40; i++)
    write_file(folder / ("i" + std::to_string(i) + ".txt"),
               "-{--\nObj_ID: " + std::to_string(i + 1) + "\nMode: m\n-}--\n");
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 40);
  const struct {
    int items;
    bool same_block;
  } steps[] = {{30, true}, {5, false}, {5, true}};
  int present = 40;
  for (const auto& step : steps) {
    for (; present > step.items; present--) fs::remove(folder / ("i" + std::to_string(present - 1) + ".txt"));
    char* const block = fixture_group.items.data;
    load_group_items(&fixture_group, 60);
    ASSERT_EQ(num_in_buffer(&fixture_group.items), step.items);
    EXPECT_EQ(fixture_group.items.data == block, step.same_block) << step.items << " items";
    for (int i = 0; i < step.items; i++) EXPECT_EQ(item_at(i)->params.count, item_at(0)->params.count);
  }
}

// A reload writes each item over the record that held it: whatever other
// code changed in the record (its header, a slot's value, a row) reads again
// as the file says, and the rest of the record stays as written.
TEST_F(GroupLoader, AReloadRewritesWhatWasChangedInAKeptRecord) {
  write_file(folder / "b.txt", "-{--\nObj_ID: 11\nMode: Full\nSides: 4\nNotes: kept\n-}--\n");
  write_file(folder / "c.txt", item_with_layers("5", "6"));
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 2);
  const std::vector<Loaded_Item> before = loaded_items();
  char* const block = fixture_group.items.data;
  sUser* b = item_at(0);
  std::memset(b->Notes, 'n', 20);
  b->Obj_ID = 99;
  str_set(b->param_slots[0].value, "changed", SLOT_VALUE_SIZE);
  sUser* c = item_at(1);
  std::memset(c->Name + 1, 'z', 5);
  b->params.count = 1;  // a count of the slots read wrongly

  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 2);
  struct sysinfo info {};
  ASSERT_EQ(sysinfo(&info), 0);
  if (info.totalswap == 0) {
    ASSERT_EQ(fixture_group.items.data, block) << "the records were kept";
  }
  EXPECT_EQ(loaded_items(), before);
  EXPECT_STREQ(item_at(0)->Notes, "kept");
}

TEST_F(GroupLoader, EventsOncePerItemThenOnceForTheGroup) {
  copy_fixture("loader", folder);
  load_group_items(&fixture_group, 60);
  EXPECT_EQ(events, (std::vector<std::string>{"2:Fixture:alpha", "2:Fixture:beta", "2:Fixture:Delta",
                                              "2:Fixture:gamma", "16384::-"}));
}

// A callback that reads a file of its own with the item reader while the
// group loads, as set-up callbacks that read item lists do.
fs::path file_read_on_load;
std::vector<std::string> lines_read_on_load;
long read_a_file_on_load(const char*, long code, sUser*) {
  if (code != GUI_LOADED) return 0;
  FILE* file = std::fopen(file_read_on_load.c_str(), "r");
  if (file == nullptr) return 0;
  while (read_item_line(file)) lines_read_on_load.push_back(item_line());
  std::fclose(file);
  return 0;
}

// A load callback that reads each item's version, and one that looks at no
// item: the first sees every item's version as its file gives it (the
// items after the first have that page filled before they are handed
// over); the items of the other keep that page unfilled.
std::vector<std::string> versions_seen;
long note_version_on_load(const char*, long code, sUser* item) {
  if (code == GUI_LOADED && item != nullptr)
    versions_seen.push_back(std::string(item->Name) + "=" + std::to_string(item->Setup_Version));
  return 0;
}
int loads_told = 0;
long count_loads(const char*, long code, sUser*) {
  if (code == GUI_LOADED) loads_told++;
  return 0;
}

TEST_F(GroupLoader, LoadCallbacksSeeEveryItemsVersionAndFillNoPageTheyDoNotRead) {
  constexpr int n = 12;
  std::vector<std::string> expected;
  for (int k = 0; k < n; k++) {
    const std::string version = std::to_string(k) + ".25";
    write_file(folder / ("v" + std::to_string(10 + k) + ".txt"),
               "-{--\nSetup_Version: " + version + "\nObj_ID: " + std::to_string(k + 1) +
                   "\nMode: m\n-}--\n");
    expected.push_back("v" + std::to_string(10 + k) + "=" + std::to_string(std::atof(version.c_str())));
  }
  struct Case {
    Group_Gui_FN callback;
    bool reads_version;
  };
  for (const Case& c : {Case{note_version_on_load, true}, Case{count_loads, false}}) {
    versions_seen.clear();
    loads_told = 0;
    sAny_Group group = fixture_group;
    group.callback = c.callback;
    group.items = heap_buffer("Versions", sizeof(sUser), 0);
    Ring_Released release{&group.items};
    load_group_items(&group, 60);
    ASSERT_EQ(num_in_buffer(&group.items), n);
    const bool lazy = is_lazy_block(group.items.data) != 0;
    if (lazy_pages_mode() != LAZY_PAGES_OFF) {
      ASSERT_TRUE(lazy);
    }
    int unfilled = 0;
    for (int k = 0; k < n; k++)
      unfilled += lazy_page_filled(&static_cast<sUser*>(position_in_buffer(&group.items, k))->Setup_Version) == 0;
    if (c.reads_version) {
      EXPECT_EQ(versions_seen, expected);
    } else {
      EXPECT_EQ(loads_told, n);
      if (lazy) {
        EXPECT_EQ(unfilled, n) << "version pages filled for a callback that reads none";
      }
    }
    for (int k = 0; k < n; k++) {
      const sUser* item = static_cast<sUser*>(position_in_buffer(&group.items, k));
      EXPECT_EQ(std::string(item->Name) + "=" + std::to_string(item->Setup_Version), expected[k]);
    }
  }
}

// A load callback that reads the notes and the "Mode:" value of the first
// items_reading items it is told of.
int items_reading = 0;
std::vector<std::string> notes_seen;
long note_notes_on_load(const char*, long code, sUser* item) {
  if (code != GUI_LOADED || static_cast<int>(notes_seen.size()) >= items_reading) return 0;
  notes_seen.push_back(std::string(item->Notes) + "/" + item_slot(item, 1)->value);
  return 0;
}

long voluntary_waits() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

TEST_F(GroupLoader, ACallbackReadingItemsSeesWhatTheyHoldAndTheLoaderFillsThosePagesForIt) {
  constexpr int n = 120;
  constexpr int stop = 40;  // the callback reads no item after this one
  std::vector<std::string> expected;
  for (int k = 0; k < n; k++) {
    char name[16];
    std::snprintf(name, sizeof name, "n%03d.txt", k);
    write_file(folder / name, "-{--\nNotes: note " + std::to_string(k) + "\nMode: m" +
                                  std::to_string(k) + "\n-}--\n");
    if (k < stop) expected.push_back("note " + std::to_string(k) + "/m" + std::to_string(k));
  }
  notes_seen.clear();
  items_reading = stop;
  sAny_Group group = fixture_group;
  group.callback = note_notes_on_load;
  group.items = heap_buffer("Notes", sizeof(sUser), 0);
  Ring_Released release{&group.items};
  long waits = 0;
  {
    // On one processor the loader reads its files itself (no readers to
    // wait for).
    Processors_Kept kept;
    ASSERT_TRUE(kept.pin_to_one());
    const long waits_before = voluntary_waits();
    load_group_items(&group, 60);
    waits = voluntary_waits() - waits_before;
  }
  ASSERT_EQ(num_in_buffer(&group.items), n);
  EXPECT_EQ(notes_seen, expected);
  if (lazy_pages_mode() == LAZY_PAGES_OFF || !lazy_fault_places_kept()) return;
  // Each fault the handler's thread answers is a wait of the loading thread:
  // with the pages filled by the loader there are a few, at the first items
  // and at the items it looks again.
  EXPECT_LT(waits, stop / 2) << "the loading thread waited for the handler at most items";
  // The pages the callback stopped reading are filled no longer.
  int filled_late = 0;
  for (int k = stop + 16; k < n; k++) {
    auto* item = static_cast<sUser*>(position_in_buffer(&group.items, k));
    filled_late += lazy_page_filled(item->Notes) + lazy_page_filled(item->param_slots[1].value);
  }
  EXPECT_EQ(filled_late, 0);
}

TEST_F(GroupLoader, ACallbackReadingAFileOfItsOwnGetsThatFilesLines) {
  copy_fixture("loader", folder);
  file_read_on_load = folder / "own.lines";  // no item file: not listed
  std::ofstream(file_read_on_load) << "-{L first\nsecond\r\n";
  lines_read_on_load.clear();
  sAny_Group group = fixture_group;
  group.callback = read_a_file_on_load;
  group.items = heap_buffer("Reading", sizeof(sUser), 0);
  Ring_Released release{&group.items};
  load_group_items(&group, 60);
  ASSERT_EQ(num_in_buffer(&group.items), 4);
  std::vector<std::string> expected;
  for (int i = 0; i < 4; i++) expected.insert(expected.end(), {"-{L first", "second"});
  EXPECT_EQ(lines_read_on_load, expected);
}

// A stop signal that comes while a group loads (here raised by the group's
// callback at its third item) ends the load between two files: the items
// read stay, no further file is read. The load runs in a process of its own,
// as the signal is the process's; the process gives back the items loaded.
int stop_at_item = 0;
long raise_stop_at_item(const char*, long code, sUser*) {
  if (code == GUI_LOADED && --stop_at_item == 0) raise(SIGTERM);
  return 0;
}

TEST_F(GroupLoader, AStopSignalEndsTheLoadBetweenTwoFiles) {
  // Fewer files than the reading threads take: the load reads them itself.
  constexpr int n = static_cast<int>(PREFETCH_MIN_FILES) - 1;
  for (int k = 0; k < n; k++)
    write_file(folder / ("item_" + std::to_string(k) + ".txt"), "-{--\nMode: m\n-}--\n");
  struct Case {
    bool signal;
    int loaded;
  };
  for (const Case c : {Case{false, n}, Case{true, 3}}) {
    SCOPED_TRACE(c.signal ? "signal at the third item" : "no signal");
    const pid_t child = fork();
    if (child == 0) {
      end_on_stop_signals();
      stop_at_item = c.signal ? 3 : 0;
      sAny_Group group = fixture_group;
      group.callback = raise_stop_at_item;
      group.items = heap_buffer("Stopped", sizeof(sUser), 0);
      load_group_items(&group, 60);
      _exit(num_in_buffer(&group.items));
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.loaded);
  }
}

TEST_F(GroupLoader, AnEmptyFolderGivesAnEmptyRingAndTheGroupEvent) {
  EXPECT_EQ(load_group_items(&fixture_group, 60), 77);
  EXPECT_EQ(num_in_buffer(&fixture_group.items), 0);
  EXPECT_EQ(fixture_group.items.capacity, 10);
  EXPECT_EQ(events, std::vector<std::string>{"16384::-"});
}

TEST_F(GroupLoader, AFileThatCannotBeOpenedIsTracedAndTheOthersLoad) {
  copy_fixture("loader", folder);
  fs::create_symlink(folder / "nowhere" / "gone.txt", folder / "broken.txt");
  load_group_items(&fixture_group, 60);
  EXPECT_EQ(num_in_buffer(&fixture_group.items), 4);
  EXPECT_TRUE(traced("Couldnt Open File " + (folder / "broken.txt").string()));
}

// A file that holds no item section loads no object; the trace names it,
// and nothing more is shown: the demo's folders hold none.
TEST_F(GroupLoader, AFileWithoutAnItemSectionIsTracedAndTheOthersLoad) {
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"notes only", "Robot one is the left one\n"},
      {"a section without its opening line", "Mode: Full\n-}--\n"},
      {"an opening mark not at the line's start", " -{--\nMode: Full\n-}--\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    copy_fixture("loader", folder);
    write_file(folder / "notes.txt", c.text);
    traces.clear();
    warnings.clear();
    msg_line_active = 0;
    load_group_items(&fixture_group, 60);
    EXPECT_EQ(num_in_buffer(&fixture_group.items), 4);
    EXPECT_EQ(msg_line_active, 0) << "the message line shows nothing";
    EXPECT_TRUE(traced("No Item Section - File Skipped " + (folder / "notes.txt").string()));
    EXPECT_EQ(traces_starting("No Item Section").size(), 1u);
    EXPECT_TRUE(warnings.empty());
  }
}

TEST_F(GroupLoader, AnItemWithMoreSlotsThanAnItemHoldsIsRefusedAndReported) {
  copy_fixture("loader", folder);
  write_file(folder / "huge.txt",
             "-{--\nName:  huge\nSides: 300,300\nMode: x\n-}--\n");
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Too Many Fields"), std::string::npos);
  EXPECT_NE(warnings[0].find("huge.txt"), std::string::npos);
  EXPECT_EQ(num_in_buffer(&fixture_group.items), 4);
  for (int i = 0; i < 4; i++) EXPECT_STRNE(item_at(i)->Name, "huge");
}

// Items item_0000 ... of identifiers 1, 2, ... whose "Mode:" is "m", or
// "m" and the item's number.
void write_numbered_items(const fs::path& folder, int n, bool numbered_modes) {
  for (int k = 0; k < n; k++) {
    char name[32];
    snprintf(name, sizeof name, "item_%04d", k);
    write_file(folder / (std::string(name) + ".txt"),
               std::string("-{--\nObj_ID:  ") + std::to_string(k + 1) + "\nMode: m" +
                   (numbered_modes ? std::to_string(k) : "") + "\n-}--\n");
  }
}

TEST_F(GroupLoader, AFolderOfManyFilesLoadsEveryOne) {
  constexpr int n = 1200;
  write_numbered_items(folder, n, false);
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), n);
  EXPECT_EQ(fixture_group.items.capacity, n + 10);
  EXPECT_STREQ(item_at(0)->Name, "item_0000");
  EXPECT_STREQ(item_at(n - 1)->Name, "item_1199");
  EXPECT_EQ(item_at(n - 1)->Obj_ID, n);
}

// The reading threads follow the processors the process may run on: on one,
// the loader reads every file itself (a reader would only take turns with
// it), and the group loads the same as with readers beside it.
TEST_F(GroupLoader, AGroupLoadsTheSameWithReadersAndOnOneProcessorAlone) {
  constexpr int n = 300;
  write_numbered_items(folder, n, true);
  Processors_Kept processors;
  auto loaded = [] {
    std::vector<std::string> items;
    for (int i = 0; i < num_in_buffer(&fixture_group.items); i++) {
      std::string item = std::string(item_at(i)->Name) + " " + std::to_string(item_at(i)->Obj_ID);
      for (const Slot& slot : slots_of(item_at(i)))
        if (slot.key == "Mode:") item += " " + slot.value;
      items.push_back(item);
    }
    return items;
  };
  EXPECT_EQ(prefetch_readers(), std::min(processors.allowed() - 1, PREFETCH_READERS));
  load_group_items(&fixture_group, 60);
  const std::vector<std::string> with_readers = loaded();
  ASSERT_EQ(with_readers.size(), static_cast<size_t>(n));
  EXPECT_EQ(with_readers.front(), "item_0000 1 m0");
  EXPECT_EQ(with_readers.back(), "item_0299 300 m299");
  ASSERT_TRUE(processors.pin_to_one());
  EXPECT_EQ(prefetch_readers(), 0);
  load_group_items(&fixture_group, 60);
  EXPECT_EQ(loaded(), with_readers);
}

// A group of one plain field, for groups of very many items.
sTitles plain_fields[] = {{"Mode:", "Mode:", nullptr, nullptr, 0, 0, nullptr, 0}};
sAny_Group plain_group = {"Plain_Many", {"Plain_Many", "Plain_Many", nullptr, nullptr, 0, {}},
                          "STUB\\Plain_Many", nullptr, nullptr, plain_fields, 1, nullptr, 0,
                          nullptr, 0, 0, 0, "", heap_buffer("Plain_Many", sizeof(sUser), 0)};

// The pages of /proc/self/statm: 0 the address space, 1 the resident set.
long statm_bytes(int field) {
  long values[2] = {0, 0};
  std::ifstream statm("/proc/self/statm");
  statm >> values[0] >> values[1];
  return values[field] * sysconf(_SC_PAGESIZE);
}

// More items than records of the machine's whole memory (its ring's
// capacity could never be had at once) load whole, and the ring costs
// memory by what its items hold, not by its capacity.
TEST_F(GroupLoader, AGroupWhoseRingExceedsTheMachinesMemoryLoadsWhole) {
  struct sysinfo info {};
  ASSERT_EQ(sysinfo(&info), 0);
  const double machine = (static_cast<double>(info.totalram) + static_cast<double>(info.totalswap)) *
                         info.mem_unit;
  const int n = static_cast<int>(machine / sizeof(sUser)) + 100;
  char name[32];
  for (int k = 0; k < n; k++) {
    snprintf(name, sizeof name, "item_%06d.txt", k);
    write_file(folder / name, "-{--\nMode: m\n-}--\n");
  }
  str_set(plain_group.folder, folder.c_str(), sizeof plain_group.folder);
  release_buffer(&plain_group.items);
  const long resident_before = statm_bytes(1);
  load_group_items(&plain_group, 61);
  const long resident_added = statm_bytes(1) - resident_before;
  ASSERT_EQ(num_in_buffer(&plain_group.items), n);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  snprintf(name, sizeof name, "item_%06d", n - 1);
  const sUser* last = repoint_item(static_cast<sUser*>(position_in_buffer(&plain_group.items, n - 1)));
  EXPECT_STREQ(last->Name, name);
  EXPECT_STREQ(last->param_slots[0].value, "m");
  EXPECT_EQ(last->Obj_ID, n) << "the items were numbered in ring order";
  // An item of one field writes its header and one slot: a few pages, far
  // below its record's 580 KB.
  EXPECT_LT(resident_added / n, 32 * 1024) << "bytes resident per item";
  release_buffer(&plain_group.items);
  plain_group.items = heap_buffer("Plain_Many", sizeof(sUser), 0);
}

// Items with a table of two rows and no sub-table cost the pages their
// header, slots and rows touch: the 180 KB of row storage and the 18 KB
// list of sub-tables a table slot gets are memory only where written, and
// with a fault handler the rows are kept as compact forms, no page of their
// own.
TEST_F(GroupLoader, TableItemsCostThePagesTheyWrite) {
  constexpr int n = 3000;
  for (int k = 0; k < n; k++)
    write_file(folder / ("layers_" + std::to_string(k) + ".txt"), item_with_layers("1", "2"));
  release_buffer(&fixture_group.items);
  // A first load brings the loader's own lists to their size. With a fault
  // handler the group's callback, which reads every item loaded (and so
  // fills its page), is left out.
  const bool lazy = lazy_pages_mode() != LAZY_PAGES_OFF;
  struct Without_Callback {
    decltype(fixture_group.callback) kept = fixture_group.callback;
    explicit Without_Callback(bool leave_out) {
      if (leave_out) fixture_group.callback = nullptr;
    }
    ~Without_Callback() { fixture_group.callback = kept; }
  } without_callback(lazy);
  load_group_items(&fixture_group, 60);
  release_buffer(&fixture_group.items);
  const long resident_before = statm_bytes(1);
  load_group_items(&fixture_group, 60);
  const long resident_added = statm_bytes(1) - resident_before;
  ASSERT_EQ(num_in_buffer(&fixture_group.items), n);
  EXPECT_EQ(cells(layer_rows(item_at(n - 1))), (std::vector<std::string>{"1|x||", "2|y||"}));
  for (int k = 0; s1P* slot = item_slot(item_at(n - 1), k); k++) {
    if (std::strcmp(slot->key, "Layers:") == 0) {
      EXPECT_EQ(num_in_buffer(&slot->roots), 0) << "no sub-table";
    }
  }
  // The sanitizer's allocator clears the rows' blocks whole.
  if (!built_with_asan) {
    EXPECT_LT(resident_added / n, 28 * 1024) << "bytes resident per item";
    // The rows' storage alone took a page of every item before.
    if (lazy) {
      EXPECT_LT(resident_added / n, 2048) << "bytes resident per item, filled on first touch";
    }
  }
}

// A ring's records filled on first touch from their compact forms read
// byte for byte as the records the loader writes whole, with every fault
// handled or only those of the program's own code; the slots' header of a
// record points at its own slots in either.
class LazyRecords : public GroupLoader, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override { set_lazy_pages_mode(LAZY_PAGES_ANY); }
};

// The bytes of each item's table rows storage, and whether its rows lie in
// pages filled on first touch.
struct Item_Rows {
  std::vector<std::string> bytes;
  int lazy = 0;
};
Item_Rows item_rows_bytes() {
  Item_Rows out;
  for (int i = 0; i < num_in_buffer(&fixture_group.items); i++) {
    S0buffer* rows = layer_rows(item_at(i));
    if (rows == nullptr || rows->data == nullptr) continue;
    out.lazy += is_lazy_record(rows->data);
    out.bytes.emplace_back(rows->data, static_cast<size_t>(rows->capacity) * static_cast<size_t>(rows->record_length));
  }
  return out;
}

// Rows storage kept for reuse by other cases is taken out of the way, so
// that a load carves its rows afresh.
void take_kept_rows_storage() {
  static std::vector<S0buffer> taken;
  for (;;) {
    S0buffer rows = tx_sBLine;
    rows.data = nullptr;
    if (!reuse_kept_storage(&rows)) return;
    taken.push_back(rows);
  }
}

std::string item_with_many_layers(int rows) {
  const std::string rule = std::string(52, '-') + "\n";
  std::string text = "-{--\nMode: m\nLayers: \n" + rule + "Layers; Layer. Thing. Pattern. \n" + rule;
  for (int r = 0; r < rows; r++) text += std::to_string(r) + " | t" + std::to_string(r * 3) + " |  | \n";
  return text + rule + "-}--\n";
}

TEST_P(LazyRecords, ReadAsTheRecordsWrittenWhole) {
  set_lazy_pages_mode(GetParam());
  if (lazy_pages_mode() != GetParam()) GTEST_SKIP() << "no fault handler of this kind here";
  // Tables of a few rows, and one that grows out of its first storage.
  write_file(folder / "u_many.txt", item_with_many_layers(ROWS_START_CAPACITY + 20));
  for (int k = 0; k < 40; k++) {
    const std::string n = std::to_string(k);
    write_file(folder / ("t" + n + ".txt"), item_with_layers(n, std::to_string(k * 7)));
    write_file(folder / ("p" + n + ".txt"), "-{--\nObj_ID: " + std::to_string(k % 5) + "\nMode: Full\nSides: " +
                                                std::to_string(k % 4) + "\nSide[1]: a" + n +
                                                "\nExtra: " + std::string(k * 20, 'e') + "\nNotes: n" + n +
                                                "\n-}--\n");
  }
  release_buffer(&fixture_group.items);
  take_kept_rows_storage();
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 81);
  ASSERT_TRUE(is_lazy_block(fixture_group.items.data));
  const Item_Rows lazy_rows = item_rows_bytes();
  ASSERT_EQ(lazy_rows.bytes.size(), 81u);
  EXPECT_EQ(lazy_rows.lazy, 80) << "rows storage but the grown table's is filled on first touch";
  const std::vector<std::string> lazy = ring_records(&fixture_group.items);
  const std::vector<Loaded_Item> lazy_items = loaded_items();
  ASSERT_EQ(lazy_items.back().rows.size(), static_cast<size_t>(ROWS_START_CAPACITY + 20));
  EXPECT_EQ(lazy_items.back().rows.back(), std::to_string(ROWS_START_CAPACITY + 19) + "|t" +
                                               std::to_string((ROWS_START_CAPACITY + 19) * 3) + "||");
  // Loaded again, written whole (each item takes its rows storage back, so
  // the rows' pointers are the same).
  set_lazy_pages_mode(LAZY_PAGES_OFF);
  load_group_items(&fixture_group, 60);
  ASSERT_FALSE(is_lazy_block(fixture_group.items.data));
  EXPECT_EQ(loaded_items(), lazy_items);
  const std::vector<std::string> whole = ring_records(&fixture_group.items);
  ASSERT_EQ(whole.size(), lazy.size());
  for (size_t i = 0; i < whole.size(); i++) EXPECT_TRUE(whole[i] == lazy[i]) << "record " << i;
  EXPECT_TRUE(item_rows_bytes().bytes == lazy_rows.bytes) << "rows rewritten in their storage";

  // Loaded once more into fresh storage, written whole: the rows go back
  // (their storage reads as zero when carved again) and are written in
  // place; they read byte for byte as the compact forms did.
  const auto load_into_fresh_storage = [&] {
    for (int i = 0; i < num_in_buffer(&fixture_group.items); i++)
      if (S0buffer* rows = layer_rows(item_at(i))) release_buffer(rows);
    release_buffer(&fixture_group.items);
    take_kept_rows_storage();
    load_group_items(&fixture_group, 60);
    EXPECT_EQ(loaded_items(), lazy_items);
  };
  load_into_fresh_storage();
  const Item_Rows eager_rows = item_rows_bytes();
  EXPECT_EQ(eager_rows.lazy, 0);
  ASSERT_EQ(eager_rows.bytes.size(), lazy_rows.bytes.size());
  for (size_t i = 0; i < eager_rows.bytes.size(); i++)
    EXPECT_TRUE(eager_rows.bytes[i] == lazy_rows.bytes[i]) << "rows of table item " << i;

  // And once more with the handler, into the storage given back: the same.
  set_lazy_pages_mode(GetParam());
  load_into_fresh_storage();
  const Item_Rows again = item_rows_bytes();
  EXPECT_EQ(again.lazy, 80);
  EXPECT_TRUE(again.bytes == lazy_rows.bytes) << "rows put into storage carved again";
}

INSTANTIATE_TEST_SUITE_P(Handlers, LazyRecords, ::testing::Values(LAZY_PAGES_ANY, LAZY_PAGES_USER_ONLY));

// Texts of an item that follows longer ones in the same fields (and a
// folder entry among items) leave nothing of those behind them: each text
// field of a record is its own text with zeros behind, written whole or
// filled on first touch. A repeated field's slot begins as the slot before
// it, so a shorter value there keeps the rest of the value before.
class RecordTexts : public LazyRecords {};

// The field holds the bytes `text` (as far as they go) and zeros behind.
void expect_field(const char* field, size_t size, std::string text, const std::string& what) {
  text.resize(size, '\0');
  EXPECT_TRUE(std::string(field, size) == text) << what << ": \"" << field << "\"";
}

// A value written over a field holding `before`, as the text functions write.
std::string written_over(std::string before, const std::string& text) {
  before.resize(std::max(before.size(), text.size() + 1), '\0');
  before.replace(0, text.size() + 1, text + '\0');
  return before;
}

TEST_P(RecordTexts, EveryTextFieldHoldsItsOwnTextWithZerosBehind) {
  set_lazy_pages_mode(GetParam());
  if (lazy_pages_mode() != GetParam()) GTEST_SKIP() << "no fault handler of this kind here";
  const std::string one = "one-" + std::string(120, 'a');
  const std::string three = "three-" + std::string(40, 'c');
  const std::string note = std::string(600, 'n');
  const std::string extra = std::string(700, 'e');
  write_file(folder / "a.txt", "-{--\nObj_ID: 7\nSetup_Version: 2.5\nSetup_By: " + std::string(300, 's') +
                                   "\nNotes: " + note + "\nSides: 3\nSide[1]: " + one +
                                   "\nSide[2]: two\nSide[3]: " + three + "\nMode: Full\nExtra: " + extra +
                                   "\nSim: " + std::string(200, 'm') + "\nCam[1]: " + std::string(90, 'k') +
                                   "\nLater: " + std::string(80, 'l') + "\n-}--\n");
  write_file(folder / "b.txt", "-{--\nSides: 1\nSide[1]: b\nMode: m\nSim: s\nNotes: short\n-}--\n");
  write_file(folder / "c.txt", "-{--\nMode: Full\nExtra: x\n-}--\n");
  write_file(folder / "Sub" / "d.txt", "-{--\nSetup_By: d\nMode: Full\nExtra: " + extra + "\n-}--\n");
  write_file(folder / "Sub" / "Deep" / "e.txt", "-{--\nMode: e\n-}--\n");
  fixture_group.flags = GROUP_SUB_FOLDERS;
  release_buffer(&fixture_group.items);
  load_group_items(&fixture_group, 60);
  fixture_group.flags = 0;
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 7);

  using Slots = std::vector<std::pair<std::string, std::string>>;  // key, value bytes
  const std::string two = written_over(one, "two");
  const Slots a_slots = {{"Sides:", "3"},
                         {"Side[1]:", one},
                         {"Side[2]:", two},
                         {"Side[3]:", written_over(two, three)},
                         {"Mode:", "Full"},
                         {"Extra:", extra},
                         {"Sim:", std::string(200, 'm')},
                         {"Cam[1]:", std::string(90, 'k')},
                         {"Cam[2]:", std::string(90, 'k')},
                         {"Cam[3]:", std::string(90, 'k')},
                         {"Layers:", ""},
                         {"Later:", std::string(80, 'l')}};
  const Slots no_cams = {{"Cam[1]:", ""}, {"Cam[2]:", ""}, {"Cam[3]:", ""}, {"Layers:", ""}, {"Later:", ""}};
  auto with = [&](Slots head) {
    head.insert(head.end(), no_cams.begin(), no_cams.end());
    return head;
  };
  struct Expected {
    std::string name, folder, setup_by, notes;
    int is_folder;
    Slots slots;
  };
  const std::vector<Expected> expected = {
      {"a", "", std::string(300, 's'), note, 0, a_slots},
      {"b", "", "", "short", 0, with({{"Sides:", "1"}, {"Side[1]:", "b"}, {"Mode:", "m"}, {"Sim:", "s"}})},
      {"c", "", "", "", 0, with({{"Sides:", ""}, {"Mode:", "Full"}, {"Extra:", "x"}, {"Sim:", ""}})},
      {"d", "Sub", "d", "", 0, with({{"Sides:", ""}, {"Mode:", "Full"}, {"Extra:", extra}, {"Sim:", ""}})},
      {"", "Sub/", "", "", 1, {}},
      {"e", "Sub/Deep", "", "", 0, with({{"Sides:", ""}, {"Mode:", "e"}, {"Sim:", ""}})},
      {"", "Sub/Deep/", "", "", 1, {}},
  };
  for (size_t i = 0; i < expected.size(); i++) {
    const Expected& want = expected[i];
    const sUser* item = static_cast<const sUser*>(position_in_buffer(&fixture_group.items, static_cast<int>(i)));
    const std::string what = "item " + std::to_string(i);
    EXPECT_EQ(item->is_folder, want.is_folder) << what;
    // The name is the file's, cut at its dot where it stands.
    expect_field(item->Name, ITEM_TEXT_SIZE, want.is_folder ? "" : written_over(want.name + ".txt", want.name),
                 what + " name");
    expect_field(item->folder, ITEM_TEXT_SIZE, want.folder, what + " folder");
    expect_field(item->file_name, ITEM_TEXT_SIZE, want.is_folder ? "" : want.name + ".txt", what + " file");
    expect_field(item->Setup_By, ITEM_TEXT_SIZE, want.setup_by, what + " set up by");
    expect_field(item->file_date, ITEM_TEXT_SIZE, item->file_date, what + " date");
    expect_field(item->Notes, ITEM_NOTES_SIZE, want.notes, what + " notes");
    EXPECT_EQ(item->Setup_Version, i == 0 ? 2.5 : 0.0) << what;
    ASSERT_EQ(item->params.count, static_cast<int>(want.slots.size())) << what;
    for (size_t k = 0; k < want.slots.size(); k++) {
      const s1P& slot = item->param_slots[k];
      expect_field(slot.key, SLOT_KEY_SIZE, want.slots[k].first, what + " key " + std::to_string(k));
      expect_field(slot.value, SLOT_VALUE_SIZE, want.slots[k].second, what + " " + want.slots[k].first);
    }
    // No slot behind the item's own holds anything.
    const char* behind = reinterpret_cast<const char*>(&item->param_slots[want.slots.size()]);
    const char* end = reinterpret_cast<const char*>(item + 1);
    EXPECT_EQ(std::count(behind, end, '\0'), end - behind) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Handlers, RecordTexts,
                         ::testing::Values(LAZY_PAGES_OFF, LAZY_PAGES_ANY, LAZY_PAGES_USER_ONLY));

// A record put with the spans it wrote (zero outside them) reads as the
// bytes put, wherever the template holds something the record does not,
// spans begin or end off a word, lie behind the template or touch.
TEST_P(LazyRecords, RecordsPutWithTheirWrittenSpansReadAsTheBytesPut) {
  set_lazy_pages_mode(GetParam());
  if (lazy_pages_mode() != GetParam()) GTEST_SKIP() << "no fault handler of this kind here";
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t record = 2 * page;
  constexpr size_t templ_length = 5003;
  // A template of texts with zeros between them, as an item's fields are.
  std::vector<char> templ(templ_length, 0);
  for (size_t at : {0u, 130u, 900u, 2047u, 4990u})
    for (size_t i = 0; i < 11 && at + i < templ_length; i++) templ[at + i] = static_cast<char>('a' + i);
  struct Case {
    const char* what;
    size_t used;
    std::vector<Lazy_Span> written;  // filled with 'x' + k
  };
  const std::vector<Case> cases = {
      {"nothing written", templ_length, {}},
      {"where the template holds texts", templ_length, {{0, 3}, {130, 20}, {4990, 13}}},
      {"between the template's texts", templ_length, {{40, 7}, {1000, 33}, {3001, 1}}},
      {"off a word, touching", templ_length, {{17, 5}, {22, 9}, {2040, 30}}},
      {"behind the template", 7779, {{templ_length, 2}, {6000, 90}, {7770, 9}}},
      {"shorter than the template", 3001, {{2990, 11}}},
  };
  char* block = static_cast<char*>(reserve_lazy_storage(static_cast<long>(cases.size()) + 1, static_cast<long>(record)));
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(lazy_put_written(block, templ.data(), templ.size(), nullptr, 0), 1);
  std::vector<std::vector<char>> put;
  for (size_t k = 0; k < cases.size(); k++) {
    std::vector<char> bytes(cases[k].used, 0);
    for (const Lazy_Span& span : cases[k].written)
      std::fill_n(bytes.begin() + static_cast<long>(span.offset), span.length, static_cast<char>('x' + k));
    put.push_back(bytes);
    ASSERT_EQ(lazy_put_written(block + (k + 1) * record, bytes.data(), bytes.size(), cases[k].written.data(),
                               cases[k].written.size()),
              1)
        << cases[k].what;
  }
  for (size_t k = 0; k < cases.size(); k++) {
    std::vector<char> expected(record, 0);
    std::copy(put[k].begin(), put[k].end(), expected.begin());
    std::vector<char> through_forms(record, 1);
    char* const at = block + (k + 1) * record;
    lazy_read(at, through_forms.data(), record);
    EXPECT_TRUE(through_forms == expected) << cases[k].what << ", through the forms";
    EXPECT_EQ(std::memcmp(at, expected.data(), record), 0) << cases[k].what << ", through the pages";
  }
  S0buffer holder = heap_buffer("given back", 1, 1);
  holder.data = block;
  release_buffer(&holder);
}

// A child of fork has no fault handler: it reads the records its parent
// had not filled yet as the parent reads them, not as zero pages.
TEST_F(GroupLoader, AChildOfForkReadsTheRecordsItsParentHadNotFilled) {
  if (lazy_pages_mode() == LAZY_PAGES_OFF) GTEST_SKIP() << "no fault handler here";
  for (int k = 0; k < 30; k++) {
    const std::string n = std::to_string(k);
    write_file(folder / ("t" + n + ".txt"), item_with_layers(n, std::to_string(k * 3)));
    write_file(folder / ("p" + n + ".txt"), "-{--\nMode: Full\nSide[1]: a" + n + "\nNotes: n" + n + "\n-}--\n");
  }
  release_buffer(&fixture_group.items);
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 60);
  ASSERT_TRUE(is_lazy_block(fixture_group.items.data));
  const fs::path out = folder / "child_records.bin";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ofstream file(out, std::ios::binary);
    for (const std::string& record : ring_records(&fixture_group.items)) file << record;
    _exit(file.good() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::string parent;
  for (const std::string& record : ring_records(&fixture_group.items)) parent += record;
  std::ifstream in(out, std::ios::binary);
  const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(read.size(), parent.size());
  EXPECT_TRUE(read == parent) << "the child read other bytes than its parent";
}

// With faults of the program's own code only, a system call cannot fill a
// page: the pages of a record a system call reads are filled first.
TEST_F(GroupLoader, ARecordMadePresentGoesToASystemCallWhole) {
  set_lazy_pages_mode(LAZY_PAGES_USER_ONLY);
  if (lazy_pages_mode() != LAZY_PAGES_USER_ONLY) GTEST_SKIP() << "no fault handler of this kind here";
  write_file(folder / "a.txt", "-{--\nMode: Full\nNotes: written\n-}--\n");
  release_buffer(&fixture_group.items);
  load_group_items(&fixture_group, 60);
  set_lazy_pages_mode(LAZY_PAGES_ANY);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 1);
  auto* record = static_cast<sUser*>(position_in_buffer(&fixture_group.items, 0));
  lazy_make_present(record, sizeof(sUser));
  const fs::path out = folder / "record.bin";
  FILE* file = std::fopen(out.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(record, sizeof(sUser), 1, file), 1u);
  std::fclose(file);
  std::ifstream in(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), sizeof(sUser));
  EXPECT_STREQ(bytes.data() + offsetof(sUser, Notes), "written");
  EXPECT_STREQ(bytes.data() + offsetof(sUser, Name), "a");
}

// Items cost memory by what their files hold: many items of one group load
// at a small share of a page each (their records are filled only where they
// are touched).
TEST_F(GroupLoader, ManyItemsCostMemoryByTheirFiles) {
  if (lazy_pages_mode() == LAZY_PAGES_OFF) GTEST_SKIP() << "no fault handler here";
  constexpr int n = 20000;
  char name[32];
  for (int k = 0; k < n; k++) {
    snprintf(name, sizeof name, "item_%06d.txt", k);
    write_file(folder / name, "-{--\nObj_ID: 3\nMode: m" + std::to_string(k) + "\n-}--\n");
  }
  str_set(plain_group.folder, folder.c_str(), sizeof plain_group.folder);
  release_buffer(&plain_group.items);
  // A first load brings the loader's own lists to their size.
  load_group_items(&plain_group, 61);
  release_buffer(&plain_group.items);
  const long resident_before = statm_bytes(1);
  load_group_items(&plain_group, 61);
  const long resident_added = statm_bytes(1) - resident_before;
  ASSERT_EQ(num_in_buffer(&plain_group.items), n);
  // The sanitizer's allocator and shadow memory cost more than the items.
  if (!built_with_asan) {
    EXPECT_LT(resident_added / n, 1024) << "bytes resident per item";
  }
  for (int k : {0, n / 2, n - 1}) {
    snprintf(name, sizeof name, "item_%06d", k);
    const sUser* item = static_cast<sUser*>(position_in_buffer(&plain_group.items, k));
    EXPECT_STREQ(item->Name, name);
    EXPECT_EQ(std::string(item->param_slots[0].value), "m" + std::to_string(k));
    // A shared identifier but its last holder's is renumbered in ring order.
    EXPECT_EQ(item->Obj_ID, k == n - 1 ? 3 : 4 + k);
  }
  release_buffer(&plain_group.items);
  plain_group.items = heap_buffer("Plain_Many", sizeof(sUser), 0);
}

// A group whose ring cannot be given storage is refused whole, named in a
// warning, and keeps the items it had. The address space is limited in a
// child process, whose result is its exit code.
TEST_F(GroupLoader, AGroupWhoseStorageCannotBeHadKeepsItsItemsAndIsNamed) {
  if (built_with_asan) GTEST_SKIP() << "the sanitizer maps memory of its own as it runs";
  fs::create_directories(folder / "bin");
  fs::create_directories(folder / "logs");
  enter_working_folder(folder / "bin");
  const fs::path items = folder / "items";
  copy_fixture("loader", items);
  str_set(fixture_group.folder, items.c_str(), sizeof fixture_group.folder);
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 4);
  std::vector<std::string> names;
  for (int i = 0; i < 4; i++) names.push_back(item_at(i)->Name);
  constexpr int more = 400;  // 230 MB of records
  for (int k = 0; k < more; k++)
    write_file(items / ("more_" + std::to_string(k) + ".txt"), "-{--\nMode: m\n-}--\n");
  warnings.clear();
  events.clear();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{static_cast<rlim_t>(statm_bytes(0) + (64 << 20)),
                       static_cast<rlim_t>(statm_bytes(0) + (64 << 20))};
    setrlimit(RLIMIT_AS, &limit);
    load_group_items(&fixture_group, 60);
    int code = 0;
    if (num_in_buffer(&fixture_group.items) != 4) code |= 1;
    for (int i = 0; i < 4 && code == 0; i++)
      if (names[static_cast<size_t>(i)] != item_at(i)->Name) code |= 2;
    if (warnings.size() != 1 || warnings[0].find("Group Not Loaded") == std::string::npos ||
        warnings[0].find("Fixture") == std::string::npos)
      code |= 4;
    if (!events.empty()) code |= 8;  // no item or group event of a load that did not happen
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 count, 2 names, 4 warning, 8 events";
  // The event log, where the person finds it, names the group.
  std::ifstream log(folder / "logs" / "log.txt");
  const std::string logged{std::istreambuf_iterator<char>(log), {}};
  EXPECT_NE(logged.find("Group Not Loaded"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Fixture"), std::string::npos) << logged;
  // Without the limit the same load takes every file.
  load_group_items(&fixture_group, 60);
  EXPECT_EQ(num_in_buffer(&fixture_group.items), 4 + more);
}

// A truncated item file is told to the person (message line and event log,
// tracing or not); what could be read is loaded, and it is not saved over the
// whole file unless the engineer agrees (here nobody can be asked).
TEST_F(GroupLoader, ABrokenItemFileIsReportedAndNotSavedOverUnasked) {
  fs::create_directories(folder / "bin");
  fs::create_directories(folder / "logs");
  enter_working_folder(folder / "bin");
  fs::create_directories(folder / "items");
  str_set(fixture_group.folder, (folder / "items").c_str(), sizeof fixture_group.folder);
  write_file(folder / "items" / "whole.txt", "-{--\nMode: Full\n-}--\n");
  const std::string cut = "-{--\nMode: Full\nSides: 2\nSide[1]: s1\n";
  write_file(folder / "items" / "cut.txt", cut);
  msg_line_active = 0;
  traces.clear();
  int tracing_off = 0;
  cKey_Base quiet = vKey_Base;
  quiet.trace_switch = &tracing_off;
  store_zero_functions(quiet);
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 2);
  EXPECT_STREQ(item_at(0)->Name, "cut");
  EXPECT_EQ(msg_line_active, 'Y');
  std::ifstream log(folder / "logs" / "log.txt");
  std::string line, logged;
  int lines = 0;
  while (std::getline(log, line)) {
    logged += line;
    lines++;
  }
  EXPECT_EQ(lines, 1) << logged;
  EXPECT_NE(logged.find("Item File Broken"), std::string::npos) << logged;
  EXPECT_NE(logged.find("cut.txt"), std::string::npos) << logged;

  warnings.clear();
  EXPECT_EQ(Save_Any_Item(&fixture_group, item_at(0)), -1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Couldnt Write File"), std::string::npos);
  std::ifstream kept(folder / "items" / "cut.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), cut);
  EXPECT_EQ(Save_Any_Item(&fixture_group, item_at(1)), 0) << "a whole file saves as before";
}

// Every item file the loading skips or loads only in part is named in the
// event log and on the message line; the good item beside it loads.
TEST_F(GroupLoader, SkippedAndPartlyLoadedItemFilesAreNamed) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // beside "good.txt"
    const char* logged;                                       // the event's text
    const char* named;  // the file named; none: the later of the twins, in the folder's order
    int items;                                                // loaded, the good one with them
    bool broken;  // the named file is kept from being saved over unasked
  };
  const std::string whole = "-{--\nMode: Full\n-}--\n";
  const std::vector<Case> cases = {
      {"an emptied file", {{"empty.txt", ""}}, "Item File Empty - Skipped", "empty.txt", 1, false},
      {"a NUL byte", {{"nul.txt", std::string("-{--\nMode: Fu") + '\0' + "ll\nSides: 2\n-}--\n"}},
       "Item File Has A NUL Byte - Partly Loaded", "nul.txt", 2, true},
      {"a NUL byte before the item", {{"nul_head.txt", std::string(1, '\0') + whole}},
       "Item File Has A NUL Byte - Skipped", "nul_head.txt", 1, true},
      {"case twins", {{"Twin.txt", whole}, {"TWIN.txt", whole}}, "Item File Names Differ Only In Case",
       nullptr, 3, false},
      {"a truncated file", {{"cut.txt", "-{--\nMode: Full\nSides: 2\n"}}, "Item File Broken - Partly Loaded",
       "cut.txt", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path top = folder / "case", items = top / "items";
    fs::remove_all(top);
    fs::create_directories(top / "bin");
    fs::create_directories(top / "logs");
    fs::create_directories(items);
    enter_working_folder(top / "bin");
    str_set(fixture_group.folder, items.c_str(), sizeof fixture_group.folder);
    write_file(items / "good.txt", whole);
    for (const auto& [name, text] : c.files) write_file(items / name, text);
    msg_line_active = 0;
    load_group_items(&fixture_group, 60);
    EXPECT_EQ(num_in_buffer(&fixture_group.items), c.items);
    EXPECT_EQ(msg_line_active, 'Y') << "the message line shows it";
    std::ifstream log(top / "logs" / "log.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::string("| ") + c.logged + "| "), std::string::npos) << lines[0];
    // The loader meets a folder's files in the system's order, which is the
    // file system's own (ext4 and tmpfs list the twins the other way round).
    std::string named = c.named ? c.named : "";
    if (!c.named) {
      std::vector<std::string> twins;
      for (const auto& entry : fs::directory_iterator(items))
        if (entry.path().filename() != "good.txt") twins.push_back(entry.path().filename().string());
      ASSERT_EQ(twins.size(), 2u);
      named = twins[1] + " (" + twins[0] + " is found first)";
    }
    EXPECT_NE(lines[0].find((items / named).string()), std::string::npos) << lines[0];
    EXPECT_EQ(item_file_noted_broken((items / c.files.front().first).c_str()), c.broken);
  }
}

// Among many files, each file whose name only the case tells from an
// earlier one's, in a sub-folder as well, is named once beside the first of
// its name in the ring's order; files whose names differ otherwise are not.
TEST_F(GroupLoader, EveryLaterCaseTwinIsNamedBesideTheFirstOfItsName) {
  const fs::path top = folder / "twins", items = top / "items";
  fs::remove_all(top);
  fs::create_directories(top / "bin");
  fs::create_directories(top / "logs");
  fs::create_directories(items / "Sub");
  enter_working_folder(top / "bin");
  str_set(fixture_group.folder, items.c_str(), sizeof fixture_group.folder);
  const std::string whole = "-{--\nMode: Full\n-}--\n";
  for (int k = 0; k < 40; k++) write_file(items / ("item_" + std::to_string(k) + ".txt"), whole);
  const std::vector<std::string> twins = {"Twin.txt", "TWIN.txt", "twin.TXT", "Sub/Pair.txt", "Sub/PAIR.txt"};
  for (const std::string& name : twins) write_file(items / name, whole);
  write_file(items / "Twin_2.txt", whole);
  write_file(items / "Sub/Twin.txt", whole);
  const int saved_flags = fixture_group.flags;
  fixture_group.flags |= GROUP_SUB_FOLDERS;
  load_group_items(&fixture_group, 60);
  fixture_group.flags = saved_flags;
  // The expected reports from the ring's order, which is the listing's.
  std::map<std::string, std::string> first_of;
  std::vector<std::string> expected;
  for (int i = 0; i < num_in_buffer(&fixture_group.items); i++) {
    const sUser* item = item_at(i);
    if (item->is_folder) continue;
    const std::string name = std::string(item->folder).empty()
                                 ? std::string(item->file_name)
                                 : std::string(item->folder) + "/" + item->file_name;
    if (std::find(twins.begin(), twins.end(), name) == twins.end()) continue;
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto [first, fresh] = first_of.try_emplace(folded, name);
    if (!fresh) expected.push_back((items / name).string() + " (" + first->second + " is found first)");
  }
  ASSERT_EQ(expected.size(), 3u) << "all twins loaded";
  std::ifstream log(top / "logs" / "log.txt");
  std::vector<std::string> named;
  for (std::string line; std::getline(log, line);) {
    EXPECT_NE(line.find("Item File Names Differ Only In Case"), std::string::npos) << line;
    named.push_back(line);
  }
  ASSERT_EQ(named.size(), expected.size());
  for (size_t k = 0; k < expected.size(); k++)
    EXPECT_NE(named[k].find(expected[k]), std::string::npos) << named[k];
}

TEST_F(GroupLoader, OnlyItemFilesAreListedAndNamesAreCutAtTheLastDot) {
  write_file(folder / "Robot 1.txt.bak", "-{--\nMode: a\n-}--\n");
  write_file(folder / "picture.jpg", "-{--\nMode: a\n-}--\n");
  // A name may begin with "."; only the item writer's temporary files are
  // passed over.
  write_file(folder / ".75 L bottles.txt", "-{--\nMode: a\n-}--\n");
  write_file(folder / (std::string(ITEM_TEMPORARY_PREFIX) + "1-1.tmp.txt"), "-{--\nMode: a\n-}--\n");
  write_file(folder / "UPPER.TXT", "-{--\nMode: a\n-}--\n");
  fs::create_directories(folder / "sub");
  write_file(folder / "sub" / "inner.txt", "-{--\nMode: a\n-}--\n");
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 3);
  EXPECT_STREQ(item_at(0)->Name, ".75 L bottles");
  EXPECT_STREQ(item_at(1)->Name, "Robot 1.txt");
  EXPECT_STREQ(item_at(2)->Name, "UPPER");

  struct Case {
    const char* file;
    const char* name;
  } cases[] = {{"a.txt", "a"}, {".txt", ".txt"}, {"x", "x"}, {"a.b.txt", "a.b"}, {"", ""}};
  char name[ITEM_TEXT_SIZE];
  for (const Case& c : cases) {
    item_name_from_file(name, c.file);
    EXPECT_STREQ(name, c.name) << c.file;
  }
}

TEST_F(GroupLoader, SubFoldersAreLoadedOnlyForGroupsThatKeepThem) {
  write_file(folder / "top.txt", "-{--\nMode: a\n-}--\n");
  write_file(folder / "Sub" / "inner.txt", "-{--\nMode: b\n-}--\n");
  write_file(folder / "Sub" / "Deep" / "deeper.txt", "-{--\nMode: c\n-}--\n");
  fixture_group.flags = GROUP_SUB_FOLDERS;
  load_group_items(&fixture_group, 60);
  fixture_group.flags = 0;
  std::vector<std::string> got;
  for (int i = 0; i < num_in_buffer(&fixture_group.items); i++) {
    sUser* item = item_at(i);
    got.push_back(std::string(item->is_folder ? "F:" : "I:") + item->folder + "|" + item->Name);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"I:|top", "I:Sub|inner", "F:Sub/|", "I:Sub/Deep|deeper",
                                           "F:Sub/Deep/|"}));
}

// The group folder as the configuration names it, in another case than on
// the disk, or through a link; a linked item file and a linked sub-folder
// load as their targets do.
TEST_F(GroupLoader, AFolderNamedInAnotherCaseOrThroughALinkLoadsTheSame) {
  const fs::path real = folder / "Real_Items";
  write_file(real / "top.txt", "-{--\nMode: a\n-}--\n");
  write_file(folder / "elsewhere" / "far.txt", "-{--\nMode: b\n-}--\n");
  write_file(folder / "kept" / "inner.txt", "-{--\nMode: c\n-}--\n");
  fs::create_symlink(folder / "elsewhere" / "far.txt", real / "linked.txt");
  fs::create_directory_symlink(folder / "kept", real / "Linked_Sub");
  fs::create_directory_symlink(real, folder / "through_link");
  fixture_group.flags = GROUP_SUB_FOLDERS;
  for (const fs::path& named : {real, folder / "real_items", folder / "REAL_ITEMS", folder / "through_link"}) {
    str_set(fixture_group.folder, named.c_str(), sizeof fixture_group.folder);
    load_group_items(&fixture_group, 60);
    std::vector<std::string> got;
    for (int i = 0; i < num_in_buffer(&fixture_group.items); i++) {
      sUser* item = item_at(i);
      std::string mode;
      for (const Slot& slot : slots_of(item))
        if (slot.key == "Mode:") mode = "=" + slot.value;
      got.push_back(std::string(item->is_folder ? "F:" : "I:") + item->folder + "|" + item->Name + mode);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"I:|linked=b", "I:|top=a", "I:Linked_Sub|inner=c",
                                             "F:Linked_Sub/|"}))
        << named;
  }
  fixture_group.flags = 0;
}

}  // namespace

namespace {

struct Loaded {
  std::vector<Slot> slots;
  std::vector<std::vector<std::string>> rows;  // per table slot: rows, then each sub-table
  std::string notes;
  int id;
};

Loaded snapshot(sUser* item) {
  Loaded l{slots_of(item), {}, item->Notes, item->Obj_ID};
  for (int k = 0; s1P* s = item_slot(item, k); k++) {
    if (!(fixture_fields[s->title_index].type_flags & TYPE_TABLE)) continue;
    l.rows.push_back(cells(&s->blines));
    for (int r = 0; r < num_in_buffer(&s->roots); r++) {
      sRoot_Branch* root = static_cast<sRoot_Branch*>(position_in_buffer(&s->roots, r));
      std::vector<std::string> sub = cells(&root->rows);
      sub.insert(sub.begin(), root->ID);
      l.rows.push_back(sub);
    }
  }
  return l;
}

TEST_F(GroupLoader, ItemsWrittenByTheItemWriterLoadBackTheSame) {
  copy_fixture("loader", folder);
  set_application_type("Pick And Place On a Tray");
  load_group_items(&fixture_group, 60);
  std::vector<Loaded> before;
  const fs::path copies = fresh_folder("_written");
  for (int i = 0; i < num_in_buffer(&fixture_group.items); i++) {
    before.push_back(snapshot(item_at(i)));
    ASSERT_EQ(Save_Any_Item_classic(copies.c_str(), &fixture_group, item_at(i)), 0);
  }
  str_set(fixture_group.folder, copies.c_str(), sizeof fixture_group.folder);
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), static_cast<int>(before.size()));
  for (size_t i = 0; i < before.size(); i++) {
    const Loaded after = snapshot(item_at(static_cast<int>(i)));
    EXPECT_EQ(after.notes, before[i].notes) << i;
    EXPECT_EQ(after.id, before[i].id) << i;
    EXPECT_EQ(after.rows, before[i].rows) << i;
    ASSERT_EQ(after.slots.size(), before[i].slots.size()) << i;
    for (size_t k = 0; k < after.slots.size(); k++) {
      EXPECT_EQ(after.slots[k].key, before[i].slots[k].key);
      EXPECT_EQ(after.slots[k].value, before[i].slots[k].value) << after.slots[k].key;
    }
  }
  EXPECT_EQ(before[0].rows.size(), 2u);  // the table and its one sub-table
}

TEST(WatchedVariables, CopiesUpToTheListsSizeAndTheRunMode) {
  record_host();
  clear_watched_variables();
  static sVar v;
  for (int k = 0; k < MAX_VARIABLES + 5; k++) {
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    snprintf(v.name, sizeof v.name, "v%d", k);
    v.value = k;
    watch_variable(&v);
  }
  EXPECT_EQ(num_in_buffer(&Vars_Watch), MAX_VARIABLES);
  EXPECT_STREQ(static_cast<sVar*>(position_in_buffer(&Vars_Watch, 0))->name, "v0");
  clear_watched_variables();
  EXPECT_EQ(num_in_buffer(&Vars_Watch), 0);

  EXPECT_EQ(get_run_mode(), 0);
  for (auto [value, mode] : {std::pair{2.9, 2}, {-1.5, -1}, {7.0, 7}}) {
    make_variable("$Run_Mode", 0, value);
    EXPECT_EQ(get_run_mode(), mode) << value;
  }
}

}  // namespace

namespace {

TEST_F(GroupLoader, ALineLongerThanTheLineBufferIsReadWhole) {
  std::string value;
  while (value.size() + 10 <= SLOT_VALUE_SIZE - 1) value += value.empty() ? "word_0000" : " word_0000";
  write_file(folder / "long.txt", "-{--\nMode: " + value + "\nLater: after\n-}--\n");
  ASSERT_GT(value.size() + 6, static_cast<size_t>(TEXT_SIZE - 1));
  load_group_items(&fixture_group, 60);
  ASSERT_EQ(num_in_buffer(&fixture_group.items), 1);
  std::vector<Slot> slots = slots_of(item_at(0));
  ASSERT_GE(slots.size(), 2u);
  EXPECT_EQ(slots[1].key, "Mode:");
  EXPECT_EQ(slots[1].value, value);
  EXPECT_EQ(slots.back().value, "after");
}

}  // namespace

namespace {

// What an item holds, as one text: its name, its slots and their rows.
std::string item_text(sUser* item) {
  std::string text = std::string(item->Name) + "|" + item->Notes + "\n";
  for (int k = 0; s1P* s = item_slot(item, k); k++) {
    text += std::string(s->key) + "=" + s->value + "#" + std::to_string(s->nth) + "\n";
    for (const std::string& row : cells(&s->blines)) text += "  " + row + "\n";
  }
  return text;
}

TEST_F(GroupLoader, TheLinesOfATextReadWholeGiveWhatTheFilesLinesGive) {
  struct Case {
    const char* name;
    std::string text;
    const char* key;    // a slot the item holds
    const char* value;  // and its value
  };
  const std::string long_word(3000, 'w');
  const std::vector<Case> cases = {
      {"line ends CR LF",
       "-{--\r\nNotes: n1\r\nMode: Full\r\nExtra: e1\r\nLater: after\r\n-}--\r\n", "Extra:", "e1"},
      {"no line end at the end", "-{--\nMode: m\nLater: last\n-}--", "Later:", "last"},
      {"a section not closed at the end", "-{--\nMode: m\nLater: last", "Later:", "last"},
      {"a CR at the very end", "-{--\nMode: m\nLater: cr\n-}--\r", "Later:", "cr"},
      {"empty values and lines", "-{--\n\nMode:\n\n  \nLater: x\n-}--\n", "Mode:", ""},
      {"a line longer than any buffer", "-{--\nMode: " + long_word + "\nLater: y\n-}--\n",
       "Later:", "y"},
      {"table rows and a rule line",
       "-{--\nMode: m\nLayers; Layer. Thing. Pattern.\n1 | a | p\n------\n2 | b\n-}--\n",
       "Mode:", "m"},
      {"an end mark inside a line", "-{--\nMode: x -}- tail\nLater: never\n", "Mode:", "x"},
      {"a name put in", "-{--\nName: Box\nMode: @nam\n-}--\n", "Mode:", "BAx"},
      {"conditional words",
       "-{--\nMode: a \xE8"
       "if nothing b \xE8"
       "else c \xE8"
       "endif d\n-}--\n",
       "Mode:", "a b d"},
      {"a NUL byte in a line", std::string("-{--\nMode: a\0b\nLater: z\n-}--\n", 28), "Mode:", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    write_file(folder / "lines.txt", c.text);
    load_group_items(&fixture_group, 60);
    ASSERT_EQ(num_in_buffer(&fixture_group.items), 1);
    const std::string from_text = item_text(item_at(0));
    EXPECT_NE(from_text.find(std::string(c.key) + "=" + c.value + "#"), std::string::npos)
        << from_text;
    // The same file through the file's own lines, stored behind it.
    FILE* file = std::fopen((folder / "lines.txt").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    sFolder_Entry entry{};
    str_set(entry.file_name, "lines.txt", sizeof entry.file_name);
    item_reader.line = nullptr;
    load_item_from_file(&fixture_group, 60, &entry, file);
    std::fclose(file);
    ASSERT_EQ(num_in_buffer(&fixture_group.items), 2);
    EXPECT_EQ(item_text(item_at(1)), from_text);
  }
}

}  // namespace
