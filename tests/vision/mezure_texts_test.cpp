// The measurement texts through a language file written by the test, the
// calibration chosen before a production run, and the editor's re-run task
// on a clock the test drives.
#include "app/vision/editor/mezure_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/lang_choice.h"
#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/store_groups.h"
#include "app/vision/colour_views.h"
#include "app/vision/editor/measurement_editor.h"
#include "app/vision/editor/measurement_opener.h"
#include "app/vision/measurement_run.h"
#include "app/vision/mezure_group.h"
#include "mezure_item_fixture.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/vision/find_fixture.h"
#include "tests/vision/mezure_text_tags.h"

namespace {

namespace fs = std::filesystem;
using namespace store_test;

// Copies the strings rather than the pointers, so that two snapshots compare by content, position
// by position in the order of all_mezure_texts. A null text counts as an empty one.
std::vector<std::string> shown_texts() {
  std::vector<std::string> out;
  for (const sLangText* t : all_mezure_texts()) out.emplace_back(t->text != nullptr ? t->text : "");
  return out;
}

// The mode is read from the second parameter of the language item, so the helper fills Plint_Lang
// with an item called Testish and writes the number and its name there. The mode indexes names and
// must be 0 to 3. The last assertion proves that lang_mode reads the number back. A failed
// assertion leaves only this helper, and the calling test goes on.
void set_language_mode(int mode) {
  static const char* names[] = {"Load From File", "Merge", "Show Stub", "internal texts"};
  fillin_empty_obj(&vLang_B, 3, &Plint_Lang, "Testish");
  auto* options = static_cast<s1P*>(position_in_buffer(&Plint_Lang.params, 1));
  ASSERT_NE(options, nullptr);
  str_set(options->value, make_numbered_text(mode, names[mode]), SLOT_VALUE_SIZE);
  ASSERT_EQ(lang_mode(), mode);
}

// One entry of a texts file.
std::string entry(const std::string& group, const std::string& tag, const std::string& text) {
  // The tag goes into the file exactly as given. The tests pass it without the trailing blanks
  // that the program's own tags carry, which makes the lookup bridge the difference.
  return "-{X---------------------------------------------------T\nGroup:  " + group +
         "\nTag:  " + tag + "\nText:  " + text + "\nHint:  \nDesc:  \n\n"
         "-}-----------------------------------------------------\n";
}

// Runs each test on a language folder of its own with a small Testish texts file. The measurement
// texts, their translated flag, the language item and the language directory are globals shared
// with other tests, so SetUp keeps them and TearDown puts them back.
class MezureTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    // Keeps each record by value, tag and text pointer together, in list order. Tools 4 and 14
    // share one label array, so a label can be kept twice. Both copies are equal, because nothing
    // is changed between them.
    for (sLangText* t : all_mezure_texts()) kept.push_back(*t);
    kept_translated = mezure_texts_translated;
    kept_language = Plint_Lang;
    str_set(kept_directory, LANG_DIRECTORY, TEXT_SIZE);
    folder = fresh_folder();
    str_set(LANG_DIRECTORY, folder.c_str(), TEXT_SIZE);
    fs::create_directories(folder / "Testish");
    write_file(folder / "Testish" / "texts.txt",
               entry("MEZURE_MSGS", "loc_xx", "Ursprung x") +
                   entry("MEZURE_MSGS", "dec_9", "Bedingung 9") +
                   entry("MEZURE_MSGS", "hd_name", "Name") +
                   entry("MEZURE_MSGS", "tl_score", "Wertung") +
                   entry("MEZURE", "Earliest", "Fruehester") +
                   entry("MEZURE", "Any Object", "Beliebig"));
  }
  void TearDown() override {
    // The restore goes by index, so the list must have the length and order it had in SetUp.
    std::vector<sLangText*> texts = all_mezure_texts();
    for (size_t i = 0; i < texts.size(); i++) *texts[i] = kept[i];
    mezure_texts_translated = kept_translated;
    Plint_Lang = kept_language;
    str_set(LANG_DIRECTORY, kept_directory, TEXT_SIZE);
    // Comes after the texts and the directory are restored: a translated text points into the
    // language table, and no measurement text should still do so when the languages are set up
    // anew.
    init_langs();
  }
  std::vector<sLangText> kept;
  int kept_translated = 0;
  sUser kept_language{};
  char kept_directory[TEXT_SIZE]{};
  fs::path folder;
};

TEST_F(MezureTexts, TagsWithTrailingBlanksAreTranslatedFromTheLanguageFile) {
  set_language_mode(LANG_LOAD_FROM_FILE);
  ASSERT_EQ(load_language_texts("Testish"), 1);
  // Cleared first, so that the 1 expected below can only come from this call.
  mezure_texts_translated = 0;
  translate_mezure_texts();
  EXPECT_EQ(mezure_texts_translated, 1);
  EXPECT_STREQ(mezure_tools[0]->prop_labels[0].tag, "loc_xx     ") << "the tag stays";
  EXPECT_STREQ(mezure_tools[0]->prop_labels[0].text, "Ursprung x");
  EXPECT_STREQ(mezure_tools[1]->prop_labels[8].text, "Bedingung 9");
  EXPECT_STREQ(mezure_header_texts[1].text, "Name");
  EXPECT_STREQ(mezure_result_texts[2].text, "Wertung");
  EXPECT_STREQ(mezure_weight_texts[1].text, "Fruehester");
  EXPECT_STREQ(mezure_polarity_texts[2].text, "Beliebig");
  // A tag of another group is not this one's, a missing one shows its tag.
  EXPECT_STREQ(mezure_weight_texts[0].text, "Strongest");
  // The file has no loc_yy entry, so the text is the whole tag, its blanks included.
  EXPECT_STREQ(mezure_tools[0]->prop_labels[1].text, "loc_yy     ");
  // A second run looks the same tags up and alters nothing.
  const std::vector<std::string> first = shown_texts();
  // The count of language entries would grow if the second pass added a tag instead of finding it.
  const int heads = lang_heads_used;
  translate_mezure_texts();
  EXPECT_EQ(shown_texts(), first);
  EXPECT_EQ(lang_heads_used, heads);
}

// In the internal mode translating works the other way round: the tags are added to the language
// table, while the texts shown stay those of the program.
TEST_F(MezureTexts, CollectingTextsAddsTheMissingTagsOnce) {
  set_language_mode(LANG_INTERNAL);
  init_langs();
  // An entry whose text differs from the tag. The check on tool 3 below still expects the tag,
  // which shows that a known entry does not replace a text in this mode.
  ASSERT_EQ(lang_add_text("MEZURE_MSGS", "gloc_xx", "kept", "", "", false), 0);
  // Both tags must be missing beforehand, otherwise finding them later would not prove that the
  // translation added them.
  ASSERT_FALSE(is_text_known("MEZURE_MSGS", "hd_Polarity"));
  ASSERT_FALSE(is_text_known("MEZURE", "Light Object"));
  const int before = lang_heads_used;
  translate_mezure_texts();
  EXPECT_TRUE(is_text_known("MEZURE_MSGS", "hd_Polarity"));
  EXPECT_TRUE(is_text_known("MEZURE_MSGS", "val_E_max"));
  EXPECT_TRUE(is_text_known("MEZURE_MSGS", "tl_adj"));
  EXPECT_TRUE(is_text_known("MEZURE", "Light Object"));
  EXPECT_FALSE(is_text_known("MEZURE", "hd_Polarity")) << "each list in its own group";
  EXPECT_GT(lang_heads_used, before);
  EXPECT_STREQ(mezure_tools[3]->prop_labels[0].text, "gloc_xx     ") << "the program's own texts stay";
  const int collected = lang_heads_used;
  const std::vector<std::string> first = shown_texts();
  translate_mezure_texts();
  EXPECT_EQ(lang_heads_used, collected) << "nothing collected twice";
  EXPECT_EQ(shown_texts(), first);
}

// The language keys of the locate and verdict tools, blanks and all.
TEST(MezureTags, TheLocateAndVerdictToolsKeepTheirKeysBlanksAndAll) {
  // Joins a tool's tags with a bar after each one, so a lost or added blank shows up in the
  // comparison.
  auto tags = [](int tool) {
    std::string joined;
    for (int k = 0; k < mezure_tools[tool]->n_props; k++)
      joined += std::string(mezure_tools[tool]->prop_labels[k].tag) + "|";
    return joined;
  };
  const std::string window = "xx     |yy     |width  |depth  |angle   |Locate_end_minus  |"
                             "Locate_end_plus  |Polarity  |";
  // Puts the prefix before each entry: "xx     |yy     |" with "loc_" becomes "loc_xx     |loc_yy
  // |". The list must end in a bar. Without one, find returns npos, at wraps round to 0 and the
  // loop never ends.
  auto prefixed = [](const std::string& prefix, const std::string& list) {
    std::string out;
    for (size_t at = 0; at < list.size();) {
      const size_t bar = list.find('|', at);
      out += prefix + list.substr(at, bar - at) + "|";
      at = bar + 1;
    }
    return out;
  };
  EXPECT_EQ(tags(0), prefixed("loc_", window + "Weight|Contrast|x  |y  |"));
  EXPECT_EQ(tags(3), prefixed("gloc_", window + "contrast|preference|percent_x|percent_y|x  |y  |"));
  EXPECT_EQ(tags(4), prefixed("wloc_", window + "cutof  |step|percent_x|percent_y|x  |y  |nx  |ny  |"));
  // Compares the pointers, not the tags: both tools use the very same array, so a translation of
  // one is seen in the other.
  EXPECT_EQ(mezure_tools[14]->prop_labels, mezure_tools[4]->prop_labels);
  EXPECT_EQ(tags(1), "dec_1   |dec_2   |dec_3   |dec_4   |dec_5   |dec_6   |dec_7   |dec_8   |dec_9   |");
  // One overall tag and four for each of the letters A to E, 21 in all.
  std::string checks = "val_ok   |";
  for (const char* g : {"A", "B", "C", "D", "E"})
    checks += std::string("Text_") + g + "   |val_" + g + "   |val_" + g + "_min   |val_" + g + "_max   |";
  EXPECT_EQ(tags(2), checks);
  std::string header;
  for (const sLangText& t : mezure_header_texts) header += std::string(t.tag) + "|";
  EXPECT_EQ(header,
            "hd_condition|hd_name  |hd_type  |hd_title |hd_ideal  |hd_ctype  |hd_sensitivity  |"
            "hd_display |hd_display_ofs_x|hd_display_ofs_y|hd_Pane_In  |hd_In_Byte  |"
            "hd_Pane_Out |hd_fudge |hd_Polarity|");
}

// Adds two calibrations and a program item to the language fixture. The base SetUp runs first and
// the base TearDown last, so the texts that choosing a calibration may translate are put back as
// well.
class CalibrationChoice : public MezureTexts {
 protected:
  void SetUp() override {
    MezureTexts::SetUp();
    record_host();
    register_camera_parameter_groups();
    register_mezure_group();
    group = store_group(GRP_CALIBRATION);
    // A copy, because the folder buffer itself is overwritten below.
    saved_folder = group->folder;
    const fs::path calibrations = fresh_folder("calibrations");
    write_file(calibrations / "Cal_A.txt", "-{-----\nName: Cal_A\nX_Pixel_Size: 0.5\n-}-----\n");
    write_file(calibrations / "Cal_B.txt", "-{-----\nName: Cal_B\nX_Pixel_Size: 0.25\n-}-----\n");
    str_set(group->folder, calibrations.c_str(), GROUP_FOLDER_SIZE);
    load_group_items(group, GRP_CALIBRATION);
    const fs::path programs = fresh_folder("programs");
    str_set(Any_Groups[GRP_MEZURE]->folder, programs.c_str(), GROUP_FOLDER_SIZE);
    write_mezure_item(programs, "Prog", {});
    // The program names Cal_B in its "Calibration:".
    program_item = get_item_by_name(GRP_MEZURE, "Prog");
    ASSERT_NE(program_item, nullptr);
    // The item file was written with an empty "Calibration:", so the name is set in the loaded
    // item.
    str_set(static_cast<s1P*>(position_in_buffer(&program_item->params, MEZ_CALIBRATION_SLOT))->value,
            "Cal_B", SLOT_VALUE_SIZE);
    if (Win_Ongo == nullptr) Application->CreateForm(Win_Ongo);
    Win_Ongo->Visible = true;  // lines are kept only while it is shown
    saved_trace = ongo_trace_on;
  }
  void TearDown() override {
    ongo_trace_on = saved_trace;
    std::memset(static_cast<void*>(&calibration_item), 0, sizeof(sUser));
    str_set(group->folder, saved_folder.c_str(), GROUP_FOLDER_SIZE);
    // Loads again from the restored folder, so that Cal_A and Cal_B do not stay in the group for
    // later tests.
    load_group_items(group, GRP_CALIBRATION);
    MezureTexts::TearDown();
  }
  sAny_Group* group = nullptr;
  std::string saved_folder;
  sUser* program_item = nullptr;
  int saved_trace = 0;
};

TEST_F(CalibrationChoice, TheNamedOrTheProgramsOwnCalibrationBecomesCurrent) {
  // An empty current means that no calibration is in use. A null name and an empty one differ:
  // null falls back to the item's own calibration, or without an item leaves the current one,
  // while an empty name selects pixels.
  const struct {
    const char* what;
    bool with_item;
    const char* name;
    const char* current;
    const char* traced_item;
  } cases[] = {
      {"a known name", true, "Cal_B", "Cal_B", "Prog"},
      {"letter case ignored", true, "cal_b", "Cal_B", "Prog"},
      {"an unknown name: pixels", true, "Cal_X", "", "Prog"},
      {"an empty name: pixels", true, "", "", "Prog"},
      {"no name: the item's Calibration:", true, nullptr, "Cal_B", "Prog"},
      {"a null item and a name", false, "Cal_B", "Cal_B", ""},
      {"a null item and no name", false, nullptr, "Cal_A", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with Cal_A in use, so an empty result shows that it was dropped, and Cal_A
    // in the last case that it was left alone.
    ASSERT_EQ(select_calibration_by_name("Cal_A"), 1);
    // Puts in one find, so that the emptying can be seen.
    add_to_buffer(&tx_FIND, nullptr);
    while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
    ongo_trace_on = 1;
    select_measurement_calibration(c.with_item ? program_item : nullptr, c.name);
    ongo_trace_on = 0;
    EXPECT_STREQ(calibration_item.Name, c.current);
    EXPECT_EQ(num_in_buffer(&tx_FIND), 0) << "the run's finds are emptied";
    EXPECT_EQ(mezure_texts_translated, 1);
    EXPECT_EQ(lines_starting(std::string("MEZ NAME ") + c.traced_item), 1);
    EXPECT_EQ(lines_starting(std::string("MEZ CAL ") + (c.name ? c.name : "")), 1);
    EXPECT_EQ(lines_starting(std::string("CALIB NAME ") + c.current), 1);
    // The comparison counts as 1 or 0: one message when the case ends in pixels, none otherwise.
    // With a null name the prefix matches a message about any name.
    EXPECT_EQ(lines_starting(std::string("Calibration Not Found [") + (c.name ? c.name : "")), c.current[0] == 0)
        << "a message, never the calibration of the run before";
  }
}

TEST_F(CalibrationChoice, TheTextsAreTranslatedOnlyWhileTheyWereNot) {
  set_language_mode(LANG_LOAD_FROM_FILE);
  ASSERT_EQ(load_language_texts("Testish"), 1);
  for (const auto& [translated, shown] : {std::pair{1, "before"}, std::pair{0, "Ursprung x"}}) {
    SCOPED_TRACE(translated);
    mezure_texts_translated = translated;
    // A marker found in no language entry, so it survives only if the translation was skipped.
    mezure_tools[0]->prop_labels[0].text = "before";
    select_measurement_calibration(program_item, "Cal_A");
    EXPECT_STREQ(mezure_tools[0]->prop_labels[0].text, shown);
    EXPECT_EQ(mezure_texts_translated, 1);
  }
}

// The re-run task on the test's clock: the editor's program holds one
// Decision find, so that each run leaves one find in tx_FIND.
double test_now = 0;
// A plain function reading a global, since the measurement clock is set to a function and the
// tests must be able to move the time.
double test_clock() { return test_now; }

class RerunTask : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    record_host();
    register_mezure_group();
    const fs::path programs = fresh_folder();
    str_set(Any_Groups[GRP_MEZURE]->folder, programs.c_str(), GROUP_FOLDER_SIZE);
    Row decision(MEZ_TABLE_COLUMNS);
    decision[1] = decision[3] = "Verdict";
    decision[2] = "Decision";
    decision[24] = "1";
    sUser* item = write_mezure_item(programs, "Edited", {decision});
    ASSERT_NE(item, nullptr);
    build_measurement_program(&edit_mez_program, nullptr, MEZ_EDITOR_PROGRAM, item);
    // An editor window left by another test shows this program's find, so
    // that the re-run keeps the find as it stands.
    saved_shown = amez_shown_num;
    amez_shown_num = 0;
    // Nor do the grids of that window hold a find to apply to this one.
    grid_find_num = -1;
    run_editor_program(0, &edit_picture, &edit_mez_program);
    measurement_clock = test_clock;
    // Cleared after the first run, as is tx_FIND, so that nothing left by it passes for a re-run.
    edit_change_time = 0;
    quick_allocate_buffer(&tx_FIND);
  }
  void TearDown() override {
    // Without this, later tests would measure time on a clock that stands still.
    measurement_clock = sys_time_ms;
    edit_change_time = 0;
    amez_shown_num = saved_shown;
    quick_allocate_buffer(&edit_mez_program.finds);
  }
  int saved_shown = 0;
  // Runs the task at the time; true when the program ran again.
  bool task_at(double now) {
    // The time is set before the task reads it, and tx_FIND is emptied so that a find in it can
    // only come from this call. The task returns 0 whether or not it ran the program.
    test_now = now;
    quick_allocate_buffer(&tx_FIND);
    EXPECT_EQ(check_pending_rerun(), 0);
    return num_in_buffer(&tx_FIND) == 1;
  }
};

// The limit is strict: at 11000 a change of 10000 is exactly 1000 ms old and waits, at 12000 it
// runs, and at 13000 the stamp is already 0. A stamp of 0 means no change, not a very old one, so
// the first case never runs.
TEST_F(RerunTask, AChangeReRunsOnceAfterItHasRestedForMoreThanASecond) {
  const struct {
    const char* what;
    double stamp;                 // 0: no change
    std::vector<double> task;     // the task's runs, one scheduler second apart
    std::vector<bool> reruns;
  } cases[] = {
      {"no change", 0, {1000, 2000, 3000}, {false, false, false}},
      {"999 ms old", 10000, {10999, 11999, 12999}, {false, true, false}},
      {"1000 ms old", 10000, {11000, 12000, 13000}, {false, true, false}},
      {"1001 ms old", 10000, {11001, 12001}, {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    edit_change_time = c.stamp;
    std::vector<bool> reruns;
    for (double t : c.task) reruns.push_back(task_at(t));
    EXPECT_EQ(reruns, c.reruns);
    EXPECT_EQ(edit_change_time, 0) << "the stamp is cleared by the re-run";
  }
}

TEST_F(RerunTask, MovesEveryHalfSecondHoldTheReRunUntilTheyStop) {
  // Cross-hair moves at 10000, 10500, .. 15000; the task every 1000 ms
  // from 10250.
  int reruns = 0;
  double first_rerun = 0;
  for (double t = 10000; t <= 20000; t += 250) {
    // Moves fall on multiples of 500 and the task on 10250, 11250 and so on, so during the moves
    // the task sees a change only 250 ms old. After the last move at 15000 the age is 250 at 15250
    // and 1250 at 16250, where the program runs.
    if (t <= 15000 && static_cast<long>(t) % 500 == 0) edit_change_time = t;
    // task_at stands last in the condition, so the task is called only on its own ticks.
    if (static_cast<long>(t - 10250) % 1000 == 0 && t >= 10250 && task_at(t)) {
      if (reruns++ == 0) first_rerun = t;
    }
  }
  EXPECT_EQ(reruns, 1);
  EXPECT_EQ(first_rerun, 16250);
}

TEST_F(RerunTask, OpeningRegistersOneTaskEveryScheduledSecond) {
  register_rerun_task();
  register_rerun_task();
  int found = 0;
  // Goes through the whole capacity and skips entries without a name, so a second registration is
  // found wherever it might stand.
  for (int i = 0; i < SYS_prance.capacity; i++) {
    const prs& e = SYS_prance.entries[i];
    if (e.name[0] == 0 || std::strcmp(e.name, "Mmezure") != 0) continue;
    found++;
    EXPECT_EQ(e.fn, check_pending_rerun);
    EXPECT_EQ(e.period, 1000);
    EXPECT_EQ(e.clock_type, CLOCK_TIME_MS);
    EXPECT_NE(e.flags & PRANCE_REPLACE, 0);
    EXPECT_EQ(e.enable, nullptr);
  }
  EXPECT_EQ(found, 1);
  // Takes the task out again, so that it does not stay scheduled for the tests that follow.
  prs task{};
  str_set(task.name, "Mmezure", sizeof task.name);
  task.fn = check_pending_rerun;
  del_prance(&SYS_prance, task);
}

}  // namespace
