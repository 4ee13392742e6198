/*
 * Checks the translation table: how texts are looked up, collected when missing, sorted, saved to
 * the texts file and read back. The fixture gives each case an empty table, the load-from-file
 * mode and a texts file in a folder of its own. Most cases add entries, look texts up through the
 * program's calls, and then compare the returned text and status with the heads the table now
 * holds. Others cover the Languages group with its button and folder copy, the option texts that
 * carry an index, and the callbacks run when texts change. The table, the mode item and the file
 * name are globals, so the order of steps within a case matters.
 */
#include "shared/lang_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shared/file_copy.h"
#include "shared/host_callbacks.h"
#include "shared/section_reader.h"
#include "tests/file_size_limit.h"
#include "tests/shared/runtime_test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace runtime_test;

// Points into the item's own buffer, so writing through it changes the item. Slot k must already
// exist, which fillin_empty_obj sees to here.
s1P* item_field(sUser* item, int k) {
  return static_cast<s1P*>(position_in_buffer(&item->params, k));
}

// Makes Plint_Lang a Languages item in the given mode.
void set_mode(int mode) {
  // Indexed by mode, so the order must follow the LANG_ constants; mode 2 stores "2, Show Stub" in
  // field 1.
  static const char* names[] = {"Load From File", "Merge", "Show Stub", "internal texts"};
  fillin_empty_obj(&vLang_B, 3, &Plint_Lang, "English");
  str_set(item_field(&Plint_Lang, 1)->value, make_numbered_text(mode, names[mode]),
          SLOT_VALUE_SIZE);
  // A failed ASSERT leaves only this helper; the calling case carries on.
  ASSERT_EQ(lang_mode(), mode);
}

// Starts each case from an empty table in load-from-file mode, with Lang_File inside a folder that
// is removed afterwards.
class LangTexts : public RuntimeRecords {
 protected:
  void SetUp() override {
    RuntimeRecords::SetUp();
    set_mode(LANG_LOAD_FROM_FILE);
    init_langs();
    folder = case_folder("lang_test");
    str_set(Lang_File, (folder / "texts.txt").c_str(), sizeof Lang_File);
  }
  void TearDown() override {
    RuntimeRecords::TearDown();
    fs::remove_all(folder);
  }
  // Adds up the used marks of the filled heads, which gives the number of entries that save_texts
  // would write.
  int used_entries() const {
    int n = 0;
    for (int i = 0; i < lang_heads_used; i++) n += htextp[i].used;
    return n;
  }
  fs::path folder;
};

TEST_F(LangTexts, ModeIsReadFromTheLanguageItem) {
  // A language item that was never loaded translates from the file.
  memset(static_cast<void*>(&Plint_Lang), 0, sizeof Plint_Lang);
  // The zeroed item has no slots to read a mode from, so this is the default.
  EXPECT_EQ(lang_mode(), LANG_LOAD_FROM_FILE);
  set_mode(LANG_SHOW_STUB);
  EXPECT_STREQ(item_field(&Plint_Lang, 1)->value, "2, Show Stub");
}

// One text of the program translated in place in each mode, against a table
// that holds a translation of "Speed" and nothing for "Torque".
struct ModeCase {
  int mode;
  sLangText given;
  const char* text;
  const char* hint;
  const char* description;
  bool collected;  // whether the table gained an entry
};

class LangModes : public LangTexts, public ::testing::WithParamInterface<ModeCase> {};

// The table holds one entry before the mode is switched, so a collected text shows as a head count
// of 2. The case works on a copy of the given text because toto_one writes its result into it.
TEST_P(LangModes, TranslatesInPlace) {
  const ModeCase& c = GetParam();
  ASSERT_EQ(lang_add_text("Setup", "Speed", "Geschwindigkeit", "Table hint", "Table desc", false),
            0);
  set_mode(c.mode);
  sLangText t = c.given;
  toto_one("Setup", &t);
  EXPECT_STREQ(t.text, c.text);
  EXPECT_STREQ(t.hint, c.hint);
  EXPECT_STREQ(t.description, c.description);
  EXPECT_EQ(lang_heads_used, c.collected ? 2 : 1);
}

// The tag carries a unit after its colon while the program's own text does not, so a result shows
// which of the two it came from. The empty hint leaves room for the table's hint in merge mode.
const sLangText kSpeed = {"Speed: mm/s", "Speed", "", "Program desc", 0, {}};
const sLangText kTorque = {"Torque", "", "", "", 0, {}};

// For the known text, loading takes all three parts from the table, while merging keeps the
// program's text and description and fills only the empty hint. The stub mode shows the whole tag,
// ": mm/s" included, and blanks the rest; the internal mode keeps the program's parts. The missing
// text shows its tag in all four modes and is collected in each but the stub mode.
INSTANTIATE_TEST_SUITE_P(
    Table, LangModes,
    ::testing::Values(ModeCase{LANG_LOAD_FROM_FILE, kSpeed, "Geschwindigkeit", "Table hint",
                               "Table desc", false},
                      ModeCase{LANG_MERGE, kSpeed, "Speed", "Table hint", "Program desc", false},
                      ModeCase{LANG_SHOW_STUB, kSpeed, "Speed: mm/s", "", "", false},
                      ModeCase{LANG_INTERNAL, kSpeed, "Speed", "", "Program desc", false},
                      ModeCase{LANG_LOAD_FROM_FILE, kTorque, "Torque", "", "", true},
                      ModeCase{LANG_MERGE, kTorque, "Torque", "", "", true},
                      ModeCase{LANG_SHOW_STUB, kTorque, "Torque", "", "", false},
                      ModeCase{LANG_INTERNAL, kTorque, "Torque", "", "", true}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
      // Gives names such as "mode2_known"; the mode and the suffix together keep them distinct, as
      // googletest requires within a suite.
      return "mode" + std::to_string(info.param.mode) + "_" +
             (info.param.given.tag == kSpeed.tag ? "known" : "missing");
    });

// "Speed: mm/s" is searched as "Speed", and the hit marks the entry as used. The same tag under
// "Other" does not match the "Setup" entry, so a second head appears.
TEST_F(LangTexts, LookupUsesTheTagBeforeItsColon) {
  ASSERT_EQ(lang_add_text("Setup", "Speed", "Vitesse", "", "", false), 0);
  const sLangText r = toto("Setup", "Speed: mm/s");
  EXPECT_EQ(r.status, 0);
  EXPECT_STREQ(r.text, "Vitesse");
  EXPECT_EQ(htextp[0].used, 1);
  EXPECT_EQ(toto("Other", "Speed").status, 0) << "missing in that group: collected there";
  EXPECT_EQ(lang_heads_used, 2);
}

// Collecting counts as success: the status is 0, the tag serves as the text, and the new entry is
// already marked as used so that a save will write it.
TEST_F(LangTexts, MissingTagIsCollectedAndUsed) {
  const sLangText r = toto("Setup", "Layers");
  EXPECT_EQ(r.status, 0);
  EXPECT_STREQ(r.text, "Layers");
  ASSERT_EQ(lang_heads_used, 1);
  EXPECT_STREQ(htextp[0].group, "Setup");
  EXPECT_STREQ(htextp[0].tag, "Layers");
  EXPECT_EQ(htextp[0].used, 1);
  toto("Setup", "Layers");
  EXPECT_EQ(lang_heads_used, 1) << "found the second time";
}

TEST_F(LangTexts, TildeTagsMatchInAnyGroup) {
  ASSERT_EQ(lang_add_text("Common", "~Cancel", "Abbrechen", "", "", false), 0);
  EXPECT_STREQ(toto("Alarms", "~Cancel").text, "Abbrechen");
  // With the table emptied the tag has to be collected. The shown text loses its "~" but the
  // stored tag keeps it, and the entry goes under the group that asked.
  init_langs();
  const sLangText r = toto("Alarms", "~Cancel");
  EXPECT_STREQ(r.text, "Cancel");
  EXPECT_EQ(r.status, 0);
  EXPECT_STREQ(htextp[0].tag, "~Cancel");
  EXPECT_STREQ(htextp[0].group, "Alarms");
}

// The entry is found, so nothing is collected, but its empty text makes the lookup fall back to
// the tag and report -2.
TEST_F(LangTexts, EmptyTranslationShowsTheTag) {
  ASSERT_EQ(lang_add_text("Setup", "Gripper", "", "", "", false), 0);
  const sLangText r = toto("Setup", "Gripper");
  EXPECT_STREQ(r.text, "Gripper");
  EXPECT_EQ(r.status, -2);
  EXPECT_EQ(lang_heads_used, 1);
}

TEST_F(LangTexts, LongTagsAreFoundAgain) {
  // At 50 characters the tag is longer than the 34 that a head keeps, so the second lookup must
  // match by more than the head to avoid a duplicate.
  const std::string tag(50, 't');
  toto("Setup", tag.c_str());
  toto("Setup", tag.c_str());
  EXPECT_EQ(lang_heads_used, 1);
  EXPECT_EQ(strlen(htextp[0].tag), 34u);
}

// Two tags longer than the head key that share its first 34 characters are
// two texts, found, collected and written whole.
TEST_F(LangTexts, LongTagsAreComparedWhole) {
  // Both tags begin with the 34 characters "Robot gripper vacuum sensor failed" and differ only at
  // their 40th.
  const std::string pick = "Robot gripper vacuum sensor failed at pick";
  const std::string place = "Robot gripper vacuum sensor failed at place";
  ASSERT_EQ(lang_add_text("Alarms", pick.c_str(), "Vakuum beim Greifen", "", "", false), 0);
  EXPECT_STREQ(toto("Alarms", pick.c_str()).text, "Vakuum beim Greifen");
  EXPECT_STREQ(toto("Alarms", place.c_str()).text, place.c_str()) << "collected, not shared";
  EXPECT_EQ(lang_heads_used, 2);
  EXPECT_STREQ(toto("Alarms", pick.substr(0, 34).c_str()).text, pick.substr(0, 34).c_str())
      << "a tag that is only the key is a third one";
  EXPECT_EQ(lang_heads_used, 3);
  ASSERT_EQ(save_texts(), 0);
  const std::string saved = read_file(Lang_File);
  EXPECT_NE(saved.find("Tag:  " + pick + "\n"), std::string::npos);
  EXPECT_NE(saved.find("Tag:  " + place + "\n"), std::string::npos);
}

TEST_F(LangTexts, WithoutATableTheTagIsShownAndNothingCollected) {
  // Both pointers are cleared after freeing, since the calls below detect a missing table by them.
  std::free(textp);
  std::free(htextp);
  textp = nullptr;
  htextp = nullptr;
  // Even without a table the tag is tidied for display: the "~" and everything from the colon on
  // are dropped. Status -3 sets this case apart from the -2 of an entry that is empty or could not
  // be added.
  const sLangText r = toto("Setup", "~Close: now");
  EXPECT_STREQ(r.text, "Close");
  EXPECT_EQ(r.status, -3);
  EXPECT_EQ(lang_add_text("Setup", "x", "x", "", "", true), -1);
  EXPECT_STREQ(get_hint("Setup", "x"), "");
  sLangText t = {"Start", "", "", "", 0, {}};
  toto_one("Setup", &t);
  EXPECT_STREQ(t.text, "Start");
  EXPECT_FALSE(is_text_known("", "Start"));
}

TEST_F(LangTexts, FullTableAndPoolAddNothing) {
  // Uses up every head with short texts, so the next add fails for want of a head rather than of
  // pool space. A lookup then still shows its tag, with status -2.
  for (int i = 0; i < LANG_MAX_HEADS; i++)
    ASSERT_EQ(lang_add_text("g", ("tag" + std::to_string(i)).c_str(), "t", "", "", false), 0);
  EXPECT_EQ(lang_add_text("g", "tag3000", "t", "", "", false), -1);
  const sLangText r = toto("g", "one more");
  EXPECT_STREQ(r.text, "one more");
  EXPECT_EQ(r.status, -2);
  EXPECT_EQ(lang_heads_used, LANG_MAX_HEADS);

  init_langs();
  // Now the pool runs out first: 899 characters and their end mark take 900 bytes, and the empty
  // hint and description one byte each, so 100 entries fill 90200 bytes.
  const std::string big(899, 'x');
  int added = 0;
  while (lang_add_text("g", ("big" + std::to_string(added)).c_str(), big.c_str(), "", "", false) ==
         0)
    added++;
  EXPECT_EQ(added, 100) << "each entry takes 902 pool bytes";
  EXPECT_EQ(lang_heads_used, 100);
  EXPECT_LE(lang_pool_used, LANG_POOL_SIZE - 1);
  const int used = lang_pool_used;
  // lang_add_line returns the position at which the text was placed, which is the old end of the
  // pool. The refused entry before it must therefore have left the pool usable.
  EXPECT_EQ(lang_add_line(""), used) << "room for one more empty text";
}

// The hint is found by the tag before its colon and only under its own group; another group or a
// null one gives an empty string, not null.
TEST_F(LangTexts, HintsByGroupAndTag) {
  ASSERT_EQ(lang_add_text("Robot", "Speed", "Speed", "Percent of the maximum", "", false), 0);
  EXPECT_STREQ(get_hint("Robot", "Speed: %"), "Percent of the maximum");
  EXPECT_STREQ(get_hint("Line", "Speed"), "");
  EXPECT_STREQ(get_hint(nullptr, "Speed"), "");
  EXPECT_TRUE(traced("Got Hint Percent of the maximum"));
}

// The collected texts, written back and compared with a file written by
// hand from the format: used entries only, sorted by group and then tag
// from Z to A, descriptions wrapped at 70 and then 80 characters.
TEST_F(LangTexts, SaveWritesTheUsedEntriesInTheFileFormat) {
  // 200 digits without a blank, so the writer has no place to wrap and must cut the description.
  const std::string digits = [] {
    std::string s;
    for (int i = 0; i < 20; i++) s += "0123456789";
    return s;
  }();
  // Never looked up and added with the used flag off, so it must not reach the file.
  ASSERT_EQ(lang_add_text("Setup", "Unused", "Nie gebraucht", "", "", false), 0);
  ASSERT_EQ(lang_add_text("Setup", "Accel", "Beschleunigung", "Acceleration of the robot",
                          digits.c_str(), false),
            0);
  EXPECT_STREQ(toto("Setup", "Accel").text, "Beschleunigung");
  toto("Setup", "Speed: mm/s");
  toto("Alarms", "~Cancel");
  // The final true marks the entry as used without a lookup.
  ASSERT_EQ(lang_add_text("Alarms", "Horn", "Horn", "",
                          "The horn sounds while an alarm is active and stops when the operator "
                          "acknowledges it at the front panel of the cell, or after the time set "
                          "for it.",
                          true),
            0);
  EXPECT_EQ(save_texts(), 0);
  EXPECT_EQ(read_file(Lang_File),
            read_file(fs::path(TEST_FIXTURES) / "lang" / "collected_texts.txt"));
  // The 5 counts every head, the unused one included; 3000 is the size of the table.
  EXPECT_TRUE(traced("Texts Used:5:3000"));
}

// Loads a texts file as the program does when it loads a language: every
// section through the section reader, its first five keys as one entry,
// marked as not used.
order_init texts_reader = {nullptr, order_file_line, nullptr, 120, 120, 12, 80000, 'O',
                           nullptr, nullptr,         nullptr, 0,   0,   0,  0,     0};

// Returns 0 when the file cannot be opened and 1 otherwise. The table is emptied first in either
// case, so a failed load leaves it with no entries.
int load_texts_file(const char* path) {
  init_langs();
  // Has to come before the first order_file_line, because the loop reads the line from Vorder.
  order_set(&texts_reader);
  FILE* f = fopen(path, "r");
  if (f == nullptr) return 0;
  while (order_file_line(f)) {
    // Skips lines until a section opens; do_fn_heder then reads that section's keys, which
    // getshoot returns.
    if (strncmp(Vorder->line, "-{", 2) != 0) continue;
    do_fn_heder(f);
    lang_add_text(getshoot("Group:"), getshoot("Tag:"), getshoot("Text:"), getshoot("Hint:"),
                  getshoot("Desc:"), false);
  }
  fclose(f);
  return 1;
}

TEST_F(LangTexts, SavedTextsReadBackThroughTheSectionReader) {
  const std::string horn =
      "The horn sounds while an alarm is active and stops when the operator acknowledges it at "
      "the front panel of the cell, or after the time set for it.";
  // With no blank to wrap at, the 100 letters are cut at 35, half of the first line's 70, and the
  // other 65 fit on the next line.
  const std::string long_word(100, 'w');
  ASSERT_EQ(lang_add_text("Alarms", "Horn", "Sirene", "Sounds on alarms", horn.c_str(), true), 0);
  ASSERT_EQ(lang_add_text("Alarms", "Word", "Wort", "", long_word.c_str(), true), 0);
  toto("Setup", "Speed: mm/s");
  toto("Setup", "~Cancel");
  ASSERT_EQ(save_texts(), 0);

  // Replaces the table with what the file holds, so the lookups below can only be answered from
  // the saved entries.
  ASSERT_EQ(load_texts_file(Lang_File), 1);
  ASSERT_EQ(lang_heads_used, 4);
  EXPECT_EQ(used_entries(), 0) << "loaded entries are not used until looked up";
  const sLangText r = toto("Alarms", "Horn");
  EXPECT_EQ(r.status, 0);
  EXPECT_STREQ(r.text, "Sirene");
  EXPECT_STREQ(r.hint, "Sounds on alarms");
  EXPECT_EQ(std::string(r.description), horn) << "wrapped at blanks, joined again by one blank";
  // A word longer than half a line is cut, and the reader joins the pieces
  // with a blank: the format cannot carry it whole.
  EXPECT_EQ(std::string(toto("Alarms", "Word").description),
            long_word.substr(0, 35) + " " + long_word.substr(35));
  EXPECT_STREQ(toto("Setup", "Speed").text, "Speed");
  EXPECT_STREQ(toto("Other", "~Cancel").text, "Cancel");
  EXPECT_EQ(lang_heads_used, 4) << "everything was found";
  // Groups are written from Z to A, so "Setup" comes before "Alarms" although the "Alarms" entries
  // were added first.
  EXPECT_EQ(htextp[0].group, std::string("Setup")) << "the file was written sorted";
}

TEST_F(LangTexts, LongTagsReadBackWhole) {
  const std::string pick = "Robot gripper vacuum sensor failed at pick";
  const std::string place = "Robot gripper vacuum sensor failed at place";
  ASSERT_EQ(lang_add_text("Alarms", pick.c_str(), "Greifen", "", "", true), 0);
  ASSERT_EQ(lang_add_text("Alarms", place.c_str(), "Ablegen", "", "", true), 0);
  ASSERT_EQ(save_texts(), 0);
  ASSERT_EQ(load_texts_file(Lang_File), 1);
  EXPECT_STREQ(toto("Alarms", pick.c_str()).text, "Greifen");
  EXPECT_STREQ(toto("Alarms", place.c_str()).text, "Ablegen");
  // Still two heads, so both lookups matched loaded entries instead of collecting new ones.
  EXPECT_EQ(lang_heads_used, 2);
}

TEST_F(LangTexts, LongSortedTablesAreSortedWhole) {
  // As after loading a sorted file: ascending, and to be written descending.
  char tag[16];
  for (int i = 0; i < 2000; i++) {
    // Padding with zeros makes text order equal number order, so after the sort head i must hold
    // 1999 - i: "t1999" first and "t0000" last.
    snprintf(tag, sizeof tag, "t%04d", i);
    ASSERT_EQ(lang_add_text("Setup", tag, "x", "", "", false), 0);
  }
  sort_TXH();
  for (int i = 0; i < 2000; i++) {
    snprintf(tag, sizeof tag, "t%04d", 1999 - i);
    ASSERT_STREQ(htextp[i].tag, tag) << i;
  }
}

// Lookups find a text wherever the table keeps it: after the heads were
// sorted, after the table was emptied and filled again, and with the tag
// written with trailing blanks; of two groups holding a tag the first in
// the table answers a lookup in any group.
TEST_F(LangTexts, LookupsFollowTheTableThroughItsChanges) {
  char tag[16];
  for (int i = 0; i < 300; i++) {
    snprintf(tag, sizeof tag, "t%03d", i);
    ASSERT_EQ(lang_add_text("Setup", tag, (std::string("text ") + tag).c_str(), "", "", false), 0);
  }
  // A lookup before the sort, so that anything the table remembers about positions is already in
  // place when the heads move.
  EXPECT_STREQ(toto("Setup", "t123").text, "text t123");
  sort_TXH();
  // From Z to A, "t123" moves to head 176 (299 - 123). If it had stayed put, the lookups below
  // would prove nothing.
  ASSERT_STRNE(htextp[123].tag, "t123") << "the sort moved the heads";
  struct Case {
    const char* group;
    const char* tag;
    const char* text;
  };
  // The last two cases end in blanks and in a tab, and both must find "t299".
  for (const Case& c : {Case{"Setup", "t123", "text t123"}, Case{"Setup", "t000", "text t000"},
                        Case{"Setup", "t299  ", "text t299"}, Case{"Setup", "t299\t", "text t299"}}) {
    const sLangText r = toto(c.group, c.tag);
    EXPECT_EQ(r.status, 0) << c.tag;
    EXPECT_STREQ(r.text, c.text) << c.tag;
  }
  EXPECT_EQ(lang_heads_used, 300) << "nothing collected twice";

  init_langs();
  ASSERT_EQ(lang_add_text("Alarms", "Stop", "Halt", "", "", false), 0);
  ASSERT_EQ(lang_add_text("Setup", "Stop", "Arret", "", "", false), 0);
  // The old entry would have given "text t123"; getting the bare tag shows that the lookup no
  // longer sees it.
  EXPECT_STREQ(toto("Setup", "t123").text, "t123") << "gone with the emptied table";
  EXPECT_EQ(toto("Setup", "Stop").status, 0);
  EXPECT_STREQ(toto("Setup", "Stop").text, "Arret");
  EXPECT_STREQ(toto("Alarms", "Stop").text, "Halt");
  // An empty group matches whichever head comes first, here the "Alarms" one.
  EXPECT_STREQ(toto("", "Stop").text, "Halt") << "any group: the first head";
  // The "~" is part of the stored tag, so "~Stop" matches neither "Stop" entry and is collected
  // under "Other".
  EXPECT_STREQ(toto("Other", "~Stop").text, "Stop") << "collected: no such tag";
}

TEST_F(LangTexts, UnwritableTextsFileIsTraced) {
  // The folder "missing" does not exist and saving does not create it.
  str_set(Lang_File, (folder / "missing" / "texts.txt").c_str(), sizeof Lang_File);
  toto("Setup", "Speed");
  // The result is 0 although nothing was written; the trace is the only sign of the failure.
  EXPECT_EQ(save_texts(), 0);
  EXPECT_FALSE(fs::exists(Lang_File));
  EXPECT_TRUE(traced(std::string("Fail Open ") + Lang_File));
}

TEST_F(LangTexts, GenerateButtonWritesTheTextsFile) {
  toto("Setup", "Speed");
  auto item = std::make_unique<sUser>();
  fillin_empty_obj(&vLang_B, 3, item.get(), "English");
  // The first argument selects the action: only "Generate:" saves the texts, while another tag
  // returns 0 and writes nothing.
  EXPECT_EQ(Lang_Gui_FN("Generate:", GUI_BUTTON, item.get()), 0);
  EXPECT_NE(read_file(Lang_File).find("Tag:  Speed\n"), std::string::npos);
  // Removed so that the check after the second call can tell whether that call wrote the file
  // again.
  fs::remove(Lang_File);
  EXPECT_EQ(Lang_Gui_FN("Other:", GUI_BUTTON, item.get()), 0);
  EXPECT_FALSE(fs::exists(Lang_File));
}

TEST_F(LangTexts, NewLanguageStartsAsACopyOfItsSourceFolder) {
  str_set(BASE_DIRECTORY, folder.c_str(), sizeof BASE_DIRECTORY);
  fs::create_directories(folder / "Langs" / "English" / "warnings");
  std::ofstream(folder / "Langs" / "English" / "texts.txt") << "-{X\nGroup:  Setup\n";
  std::ofstream(folder / "Langs" / "English" / "warnings" / "w1.txt") << "Check {f1}\n";
  auto item = std::make_unique<sUser>();
  fillin_empty_obj(&vLang_B, 3, item.get(), "English");
  // The argument is the new language's name and the item, named "English", is the source. The copy
  // includes subfolders such as "warnings".
  EXPECT_EQ(Lang_Gui_FN("Deutsch", GUI_CREATED, item.get()), 0);
  EXPECT_EQ(read_file(folder / "Langs" / "Deutsch" / "texts.txt"), "-{X\nGroup:  Setup\n");
  EXPECT_EQ(read_file(folder / "Langs" / "Deutsch" / "warnings" / "w1.txt"), "Check {f1}\n");

  // A name that is a path is refused, so nothing is written outside "Langs".
  for (const char* bad : {"../outside", "..", "a/b", "a\\b", ""}) {
    // Cleared on each pass, so every refused name has to produce its own trace; the return value
    // is 0 for accepted and refused names alike.
    traces.clear();
    EXPECT_EQ(Lang_Gui_FN(bad, GUI_CREATED, item.get()), 0);
    EXPECT_TRUE(traced_prefix("Lang Folder Refused")) << bad;
  }
  // Seen from "Langs", "../outside" would have ended here and "a/b" below "Langs/a".
  EXPECT_FALSE(fs::exists(folder / "outside"));
  EXPECT_FALSE(fs::exists(folder / "Langs" / "a"));
}

TEST_F(LangTexts, LanguagesGroupAndRightToLeftItems) {
  EXPECT_STREQ(vLang_B.name, "Languages");
  EXPECT_STREQ(vLang_B.folder_template, "STUB/Langs");
  ASSERT_EQ(vLang_B.field_count, 2);
  EXPECT_STREQ(vLang_B.fields[0].key, "Direction:");
  EXPECT_STREQ(vLang_B.fields[1].key, "Load_Options:");
  EXPECT_EQ(vLang_B.fields[1].count, 4);
  ASSERT_EQ(vLang_B.button_count, 1);
  EXPECT_STREQ(vLang_B.buttons[0].tag, "Generate:");
  EXPECT_STREQ(vLang_B.buttons[0].text, "Generate");

  // Direction is slot 0 of the item, and only the text "RTL" makes it right-to-left. A null item
  // counts as left-to-right.
  auto item = std::make_unique<sUser>();
  fillin_empty_obj(&vLang_B, 3, item.get(), "Hebrew");
  EXPECT_FALSE(is_rtl_language(item.get())) << "an empty direction reads left-to-right";
  str_set(item_field(item.get(), 0)->value, "RTL  ", SLOT_VALUE_SIZE);
  EXPECT_TRUE(is_rtl_language(item.get())) << "trailing blanks do not count";
  str_set(item_field(item.get(), 0)->value, "LTR", SLOT_VALUE_SIZE);
  EXPECT_FALSE(is_rtl_language(item.get()));
  EXPECT_FALSE(is_rtl_language(nullptr));
}

// An option text and the index expected from it. The index is the first run of hexadecimal digits
// found anywhere in the text: "(1f) Name" gives 31, and "Name" gives 10 because of its "a".
struct IndexCase {
  const char* option;
  int index;
};

TEST_F(LangTexts, OptionIndexIsReadBack) {
  const std::vector<IndexCase> cases = {
      {"(1f) Name", 31},
      {"(a) x", 10},
      {"Name", 10},
      {"(0) Off", 0},
      {"xyz", 0},
      {"", 0},
      {"(7fffffff) Big", 0x7fffffff},
      // A digit run that reaches position 30 gives 0; one that ends before it counts.
      {"-----------------------------1f", 0},
      {"----------------------------1f", 0x1f},
  };
  for (const IndexCase& c : cases) EXPECT_EQ(get_indexed_option(c.option), c.index) << c.option;
  EXPECT_EQ(get_indexed_option(nullptr), 0);
}

TEST_F(LangTexts, OptionTextsCarryTheirIndex) {
  sLangText bits[] = {{"a", "Zero", "", "", 0, {}},
                      {"b", "One", "", "", 0, {}},
                      {"c", "Two", "", "", 0, {}},
                      {"d", "Three", "", "", 0, {}}};
  // Indexes are written in hexadecimal, so 31 becomes "1f" and 10 becomes "a"; only
  // make_numbered_text uses the "3, text" form.
  EXPECT_STREQ(make_indexed_text(31, "Pallet"), "(1f) Pallet");
  EXPECT_STREQ(make_short_indexed_option(10), "(a)");
  EXPECT_STREQ(make_numbered_text(3, "internal texts"), "3, internal texts");
  // Position 3 is written as its bit, 1 << 3 = 8, while the text still comes from position 3.
  EXPECT_STREQ(make_tt_indexed_bits_option(bits, 3), "(8) Three");
  EXPECT_STREQ(make_tt_indexed_option(bits, 2), "(2) Two");
  // 12 lies beyond the four texts, but the short form needs only the number.
  EXPECT_STREQ(make_tt_short_indexed_option(bits, 12), "(c)");
  EXPECT_STREQ(Short_Indexed_Option("(1f) Name"), "(1f)");

  ASSERT_EQ(lang_add_text("Modes", "Auto", "Automatik", "", "", false), 0);
  sLangText modes[] = {{"Manual", "Manual", "", "", 0, {}}, {"Auto", "Auto", "", "", 0, {}}};
  sLangBlock block = {"Modes", modes, 2};
  EXPECT_STREQ(make_indexed_option(&block, 1), "(1) Automatik");
  // Only the index is taken from the old option; the text after it is built anew from the block,
  // and so appears translated.
  EXPECT_STREQ(Long_Indexed_Option(&block, "(1) Auto"), "(1) Automatik");
  EXPECT_STREQ(make_indexed_option(&block, 5), "(5) ") << "outside the block: no text";
}

// toto_block rewrites the caller's array in place. "Reset" has no entry and an empty text of its
// own, so it ends up showing its tag.
TEST_F(LangTexts, BlocksAndListsTranslateEveryText) {
  ASSERT_EQ(lang_add_text("ALARMS", "Horn", "Sirene", "", "", false), 0);
  sLangText texts[] = {{"Horn", "", "", "", 0, {}}, {"Reset", "", "", "", 0, {}}};
  sLangBlock block = {"ALARMS", texts, 2};
  toto_block(&block);
  EXPECT_STREQ(texts[0].text, "Sirene");
  EXPECT_STREQ(texts[1].text, "Reset");
}

// A global, because the callbacks capture nothing and could not reach a local of the case.
std::vector<std::string> fresh_calls;

TEST_F(LangTexts, FreshTextCallbacks) {
  fresh_calls.clear();
  add_fresh_text_fn("screens", [] { fresh_calls.push_back("screens"); });
  EXPECT_EQ(fresh_calls, std::vector<std::string>{"screens"}) << "called once at once";
  add_fresh_text_fn("screens", [] { fresh_calls.push_back("again"); });
  // This name is already held by the language part, so the callback is turned away like the second
  // "screens".
  add_fresh_text_fn("lang_fresh_texts", [] { fresh_calls.push_back("second lang"); });
  EXPECT_EQ(fresh_calls.size(), 1u) << "a name registered already is not called";
  add_fresh_text_fn("alarms", [] { fresh_calls.push_back("alarms"); });
  // Drops the calls made while registering, so the next check sees only what call_fresh_text_fns
  // runs, in the order of registration.
  fresh_calls.clear();
  call_fresh_text_fns();
  EXPECT_EQ(fresh_calls, (std::vector<std::string>{"screens", "alarms"}));
  // A language reload keeps only the language part's own callback.
  wake_fresh_texts();
  fresh_calls.clear();
  call_fresh_text_fns();
  EXPECT_TRUE(fresh_calls.empty());
}

int fresh_count = 0;

TEST_F(LangTexts, FullFreshTextListStillCallsTheNewOnce) {
  wake_fresh_texts();
  // The list still holds the language part's own callback, and these 199 bring it to 200, leaving
  // no place for "late".
  for (int i = 1; i < 200; i++) add_fresh_text_fn(("fn" + std::to_string(i)).c_str(), [] {});
  fresh_count = 0;
  add_fresh_text_fn("late", [] { fresh_count++; });
  // A callback runs once when it is added even if it cannot be kept; the count staying at 1 after
  // the next round shows that it was not stored.
  EXPECT_EQ(fresh_count, 1);
  call_fresh_text_fns();
  EXPECT_EQ(fresh_count, 1) << "not kept";
}

}  // namespace

// A texts file that cannot be written whole (here the file size the process
// may write is less than the texts) keeps what it held: "Save Langs" must not
// leave a language with half its texts.
TEST_F(LangTexts, ATextsFileNotWrittenWholeKeepsItsTexts) {
  const std::string before = "-{X---------------------------------------------------T\nGroup:  Setup\n"
                             "Tag:  Speed\nText:  Vitesse\nHint:  \nDesc:  \n\n"
                             "-}-----------------------------------------------------\n";
  std::ofstream(Lang_File) << before;
  // Forty sections of more than 100 bytes each come to well over the 1024 bytes allowed below.
  for (int i = 0; i < 40; i++) toto("Setup", ("Text number " + std::to_string(i)).c_str());
  // save_texts returns 0 here too, so the failure is judged by the untouched file and the trace.
  // The outer assertion makes sure the limited run itself took place.
  ASSERT_TRUE(with_file_size_limit(1024, [] { EXPECT_EQ(save_texts(), 0); }));
  std::ifstream in(Lang_File);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
  EXPECT_TRUE(traced(std::string("Fail Open ") + Lang_File));
  size_t left_beside = 0;
  // Counts every name in the folder except the texts file, so a leftover under whatever name is
  // noticed.
  for (const auto& e : fs::directory_iterator(folder)) left_beside += e.path().filename() != "texts.txt";
  EXPECT_EQ(left_beside, 0u) << "no part-written file is left beside it";
  // Once it can be written, the file holds every text used.
  EXPECT_EQ(save_texts(), 0);
  std::ifstream again(Lang_File);
  const std::string after(std::istreambuf_iterator<char>(again), {});
  // The highest-numbered text is looked for, and its presence shows that the failed save did not
  // cost the table its entries.
  EXPECT_NE(after.find("Tag:  Text number 39\n"), std::string::npos);
}
