// Choosing the language on a real main window offscreen, on an installation
// in a temporary folder: the flag cycles the set-up's languages, the texts
// file fills the language table, a right-to-left language mirrors the
// arranged screens and makes new controls read right to left, and the
// fresh-text callbacks run after every change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens/control_factory.h"
#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/trace.h"
#include "shared/chat_viewer.h"
#include "shared/variables.h"
#include "tests/languages/install_support.h"
#include "tests/vcl/main_window.h"
#include "tests/vcl/offscreen_app.h"

using namespace lang_test;

namespace {

// The callbacks a, b and c each add their letter here, so the content shows both which of them ran
// and in what order. Tests clear it just before the step they measure.
std::vector<std::string> fresh_calls;
void fresh_a() { fresh_calls.push_back("a"); }
void fresh_b() { fresh_calls.push_back("b"); }
void fresh_c() { fresh_calls.push_back("c"); }

sRow_Def label_row[1] = {{"row", CTL_LABEL, 2, LAY_PCT_AREA | LAY_NEW_ROW, 40, 40, nullptr, nullptr, 0}};
long no_events(const char*, long, sUser*) { return 0; }
// Two panels side by side of unequal widths, so that mirroring shows.
sPanel_Def panel_defs[2] = {{"Narrow", 100, 30, 0, 0, label_row, 1, no_events},
                            {"Wide", 100, 60, 0, 0, label_row, 1, no_events}};
// The slots outlive a single test. The panel pointers read from them by the mirroring test are
// there only after the screen has been added and arranged.
sScreen_Panel panel_slots[2] = {{&panel_defs[0], LAY_PCT_AREA, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, {}, {}, nullptr, {}, {}},
                                {&panel_defs[1], LAY_PCT_AREA, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, {}, {}, nullptr, {}, {}}};
// "LogTab" is also a tag of the group "Tab" in the installation's texts files, which is how the
// page's caption comes to be translated.
sScreen arranged = {"LogTab", panel_slots, 2, 1, nullptr, "", nullptr};

class LanguageChoice : public ::testing::Test {
 protected:
  // The window is shown once for the whole suite at a fixed size; SetUp then renews it for each
  // test.
  static void SetUpTestSuite() {
    show_main_window(1200, 800);
  }
  // Each test begins on a main window without the pages of a test before,
  // with no screen in the screens' table and with the fresh-text callbacks as the languages' start leaves them:
  // the screens' own one only, which calls no callback of a test before.
  void SetUp() override {
    ongo_trace_on = 0;
    renew_main_window();
    forget_program_windows();
    // The screen is a global, so its page pointer would otherwise still name a page of the window
    // that was just renewed.
    arranged.tab_sheet = nullptr;
    // This comes before the add below, because it starts the callback list afresh and would drop a
    // callback added earlier.
    wake_fresh_texts();
    add_fresh_text_fn("sfront_fresh_texts", sfront_fresh_texts);
    fresh_calls.clear();
  }
  std::string lang() { return Plint_Lang.Name; }
};

}  // namespace

// Starting from English at 0, three real mouse clicks on the flag give 1, 2 and then 0 again, so
// the step after the last language wraps to the first.
TEST_F(LanguageChoice, FlagCyclesThroughTheAvailableLanguages) {
  Installation install({"English", "Hebrew", "German"});
  set_language(0);
  ASSERT_EQ(lang(), "English");
  std::vector<std::string> seen;
  for (int click = 0; click < 3; ++click) {
    QTest::mouseClick(front->flag->widget(), Qt::LeftButton);
    seen.push_back(lang() + ":" + std::to_string(current_language));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Hebrew:1", "German:2", "English:0"}));
}

// The table has only the rows 0 and 1, so -1, 2 and 7 all fall outside it. English is not listed
// here, yet its item file exists and is found by name.
TEST_F(LanguageChoice, OutsideTheTableEnglishIsLookedUp) {
  Installation install({"Hebrew", "German"});
  for (int n : {-1, 2, 7}) {
    SCOPED_TRACE(n);
    // German is set again in each round; otherwise the English left by the round before would
    // satisfy the last expectation by itself.
    set_language(1);
    ASSERT_EQ(lang(), "German");
    set_language(n);
    EXPECT_EQ(lang(), "English");
  }
}

TEST_F(LanguageChoice, EveryFreshTextCallbackRunsAlsoForAMissingLanguage) {
  Installation install({"English", "Klingon"});
  set_language(0);
  // The list is started afresh without the screens' own callback, so that exactly a, b and c are
  // left to be called.
  wake_fresh_texts();
  add_fresh_text_fn("fresh a", fresh_a);
  add_fresh_text_fn("fresh b", fresh_b);
  add_fresh_text_fn("fresh c", fresh_c);
  fresh_calls.clear();
  set_language(1);  // no Languages item of that name: English stays current
  EXPECT_EQ(lang(), "English");
  EXPECT_EQ(current_language, 0);
  EXPECT_EQ(fresh_calls, (std::vector<std::string>{"a", "b", "c"}));
  fresh_calls.clear();
  // The current number is still 0, so the next language is again the missing one at 1, and the
  // callbacks must run for it too.
  next_language();
  EXPECT_EQ(fresh_calls, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(LanguageChoice, TextsFileFillsTheTableAndTranslatesTheGroups) {
  Installation install({"English", "Hebrew"});
  set_language(1);
  // The names are compared as plain strings, so the expected one needs the same "bin/.." that
  // load() leaves in the language folder.
  EXPECT_EQ(std::string(Lang_File), (install.root / "bin/../Langs/Hebrew/texts.txt").string());
  EXPECT_TRUE(is_text_known("Tab", "LogTab"));
  EXPECT_STREQ(toto("Tab", "LogTab").text, "יומן");
  EXPECT_STREQ(vLang_B.title.text, "שפות") << "the store groups are translated";
  // Going back to English must replace the Hebrew texts, both in the table and in the title of the
  // store group.
  set_language(0);
  EXPECT_STREQ(toto("Tab", "LogTab").text, "Logs");
  EXPECT_STREQ(vLang_B.title.text, "Languages");
}

TEST_F(LanguageChoice, InternalTextsReadNoFileButSaveLangsWritesIt) {
  Installation install({"German"});
  const fs::path texts = install.root / "Langs/german/texts.txt";
  set_language(0);
  // Both paths are normalised because Lang_File carries a "bin/.." part. The folder on disk is
  // "german" while the item is called "German".
  EXPECT_EQ(fs::path(Lang_File).lexically_normal(), texts.lexically_normal())
      << "the folder is found whatever its case";
  EXPECT_FALSE(is_text_known("Tab", "LogTab")) << "the file is not read in the internal-texts mode";
  sLangText own = {"Start: now", "Start", "Starts the line", "", 0, {}};
  // The table gets a text from the program itself here, since none came from the file; saving must
  // then write that text over the file made by the installation.
  toto_one("Buttons", &own);
  EXPECT_EQ(save_language_file(), 0);
  const std::string written = read_text(texts);
  EXPECT_NE(written.find("Tag:  Start\nText:  Start\nHint:  Starts the line\n"), std::string::npos)
      << written;
}

TEST_F(LanguageChoice, MissingTextsFileLeavesTheTableEmpty) {
  Installation install({"English"});
  fs::remove(install.root / "Langs/English/texts.txt");
  // Tracing is on only around the change of language, so a growth of the line count shows that the
  // missing file was reported.
  ongo_trace_on = 1;
  const int lines_before = trace_line_count;
  set_language(0);
  ongo_trace_on = 0;
  EXPECT_EQ(lang(), "English");
  EXPECT_FALSE(is_text_known("Tab", "LogTab"));
  EXPECT_GT(trace_line_count, lines_before);
  // The result is 1 when a texts file was read and 0 when there was none, which includes an empty
  // language name.
  EXPECT_EQ(load_language_texts("English"), 0);
  EXPECT_EQ(lang_heads_used, 0);
  EXPECT_EQ(load_language_texts(""), 0);
  EXPECT_EQ(load_language_texts("Hebrew"), 1);
  EXPECT_EQ(lang_heads_used, 2) << "the two sections of the file";
}

TEST_F(LanguageChoice, FlagPictureOfTheLanguageIsShown) {
  Installation install({"English", "Hebrew"});
  // Only Hebrew has a flag file, a picture of 24 by 16 pixels, so these sizes prove that this file
  // was loaded.
  set_language(1);
  EXPECT_EQ(front->flag->Picture.Width(), 24);
  EXPECT_EQ(front->flag->Picture.Height(), 16);
  set_language(0);  // no flag file: the picture stays
  EXPECT_EQ(front->flag->Picture.Width(), 24);
}

TEST_F(LanguageChoice, RightToLeftMirrorsArrangedScreensAndNewControls) {
  Installation install({"English", "Hebrew"});
  set_language(0);
  ASSERT_GE(add_screen(&arranged), 0);
  // The screen has to be arranged before anything is measured, as the page width and the panel
  // boxes are read right after this.
  adjust_or_save_screens(0);
  const int page_w = arranged.tab_sheet->Width;
  struct Box {
    int left, width;
  };
  auto boxes = [] {
    std::vector<Box> b;
    for (const auto& p : panel_slots) b.push_back({p.panel->Left, p.panel->Width});
    return b;
  };
  // The left-to-right boxes are kept as the reference. A mirrored box keeps its width and has its
  // left edge at page width - left - width: on a page 1000 wide, a panel at 10 with width 300
  // moves to 1000 - 10 - 300 = 690.
  const std::vector<Box> ltr = boxes();
  ASSERT_LT(ltr[0].left, ltr[1].left) << "left to right: the first panel on the left";
  EXPECT_EQ(front->BiDiMode, bdLeftToRight);
  EXPECT_EQ(make_label(front)->BiDiMode, bdLeftToRight);

  set_language(1);
  EXPECT_EQ(front->BiDiMode, bdRightToLeft);
  EXPECT_EQ(front->widget()->layoutDirection(), Qt::RightToLeft);
  const std::vector<Box> rtl = boxes();
  for (size_t i = 0; i < ltr.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rtl[i].width, ltr[i].width);
    // Positions and sizes are cut to whole pixels each: up to 2 pixels apart.
    EXPECT_NEAR(rtl[i].left, page_w - ltr[i].left - ltr[i].width, 2);
  }
  EXPECT_GT(rtl[0].left, rtl[1].left) << "right to left: the first panel on the right";
  EXPECT_EQ(make_label(front)->BiDiMode, bdRightToLeft);
  EXPECT_EQ(make_edit(front)->widget()->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(front->Atabs->Pages(arranged.tab_sheet->PageIndex())->Caption.get().utf8(), "יומן")
      << "the screens' fresh texts ran";

  // Back in English the left edges must be equal to the pixel, without the tolerance used above,
  // so that repeated changes do not let the panels drift.
  set_language(0);
  const std::vector<Box> back = boxes();
  for (size_t i = 0; i < ltr.size(); ++i) EXPECT_EQ(back[i].left, ltr[i].left);
}

TEST_F(LanguageChoice, DevelopmentMenusSaveTheTextsAndListTheVariables) {
  Installation install({"English"});
  set_language(0);
  // The buffer may already hold entries, so the two new ones are found by counting from here:
  // "Save Langs" at before and "List" at before + 1.
  const int before = num_in_buffer(&buf_Integration_Functions);
  add_lang_menu();
  add_names_menu();
  ASSERT_EQ(num_in_buffer(&buf_Integration_Functions), before + 2);
  auto entry = [](int i) {
    return static_cast<sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, i));
  };
  sMenu_Function_Item* save = entry(before);
  sMenu_Function_Item* list = entry(before + 1);
  EXPECT_STREQ(save->caption, "Save Langs");
  EXPECT_STREQ(save->category, "MGRP_lang");
  EXPECT_STREQ(list->caption, "List");
  EXPECT_STREQ(list->category, "MGRP_Names");

  const fs::path texts = install.root / "Langs/English/texts.txt";
  // With the file gone, whatever is read from it below can only have been written by the menu
  // function.
  fs::remove(texts);
  toto("Tab", "LogTab");
  EXPECT_EQ(save->function(), 0);
  EXPECT_NE(read_text(texts).find("Tag:  LogTab\nText:  Logs\n"), std::string::npos);

  make_variable("Lang_Test_Var", 2, 1.5);
  if (!Win_Ongo) Application->CreateForm(Win_Ongo);
  Win_Ongo->Visible = true;
  ongo_trace_on = 1;
  // The function returns only after the list has been shown, so this test takes about five
  // seconds; the limit of 4900 ms leaves 100 ms for timer inaccuracy.
  const double started = program_ms();
  EXPECT_EQ(list->function(), 0);
  EXPECT_GE(program_ms() - started, 4900) << "the list stays 5 seconds";
  ongo_trace_on = 0;
  bool listed = false;
  // Other lines may be traced as well, so the variable's line may stand anywhere. Index 2 and
  // value 1.5 must appear as "Lang_Test_Var[2]   1.5".
  for (int i = 0; i < num_in_buffer(&ongo_lines); ++i) {
    auto* line = static_cast<sOngo_Line*>(position_in_buffer(&ongo_lines, i));
    listed = listed || std::string(line->text) == "Lang_Test_Var[2]   1.5";
  }
  EXPECT_TRUE(listed);
}

// What "Save Langs" writes is read back as it was: texts with words that end
// in a colon, hints and descriptions wrapped over several lines, inside a
// word and at blanks.
TEST_F(LanguageChoice, SavedTextsReadBackWhole) {
  Installation install({"English"});
  set_language(0);
  // With 200 characters and no blank, a wrapped line can only break inside the word. The other
  // description has six sentences of 34 characters, less the last blank, so 203 characters that
  // offer blanks to break at.
  const std::string no_blanks(200, 'x');
  std::string wrapped;
  for (int i = 0; i < 6; i++) wrapped += "Close the door: then press Reset. ";
  wrapped.pop_back();
  struct Case {
    const char *group, *tag, *text, *hint;
    std::string description;
  } cases[] = {
      {"WinForm_Test_Telegram", "Label1", "Line In:", "", ""},
      {"MSG_LINE", "Report NOT saved", "הדוח לא נשמר:", "Note: see the folder", ""},
      {"Buttons", "Start", "Start", "Starts the line", no_blanks},
      {"Alarms", "Door", "Door: open", "", wrapped},
  };
  init_langs();
  for (const Case& c : cases)
    ASSERT_EQ(lang_add_text(c.group, c.tag, c.text, c.hint, c.description.c_str(), true), 0);
  ASSERT_EQ(save_language_file(), 0);
  ASSERT_EQ(load_language_texts("English"), 1);
  // All entries are compared only after the whole file was written and read, so an entry that
  // spills into its neighbour shows up too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const sLangText t = toto(c.group, c.tag);
    EXPECT_STREQ(t.text, c.text);
    EXPECT_STREQ(t.hint, c.hint);
    // A description may be a null pointer, which counts here as an empty text.
    EXPECT_EQ(std::string(t.description ? t.description : ""), c.description);
  }
}

// A section whose end mark is missing (a file cut or edited by hand) ends
// where the next section begins, which keeps its own text.
TEST_F(LanguageChoice, ASectionWithoutItsEndMarkCostsTheNextNoText) {
  Installation install({"English"});
  std::string first = text_entry("Tab", "LogTab", "Logs");
  // This cuts from the end mark to the end of the string, so the next section's opening mark
  // directly follows the blank line after "Desc:".
  first.erase(first.rfind("-}-"));
  write_text(install.root / "Langs/English/texts.txt",
             first + text_entry("Languages", "Languages", "Languages"));
  set_language(0);
  EXPECT_STREQ(toto("Tab", "LogTab").text, "Logs");
  EXPECT_TRUE(is_text_known("Languages", "Languages"));
}
