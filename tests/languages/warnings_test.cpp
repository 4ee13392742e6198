// The warning dialog and the "Please Check" dialogs offscreen, filled from
// real files of a language in a temporary installation and answered as an
// operator answers them: a button, OK, Cancel or the window's close box.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/shell/dialog_forms.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/lang_warnings.h"
#include "app/shell/trace.h"
#include "tests/languages/install_support.h"
#include "tests/vcl/offscreen_app.h"

using namespace lang_test;

namespace {

// Runs the operator's part once the modal form is up; the form pointer is
// read then, since the dialogs are made on first use.
void when_shown(TForm* const* form, std::function<void()> user) {
  // The ask functions return only once the dialog is answered, so this must be called before them:
  // the timer fires inside the dialog's own event loop. The user part is copied into the timer,
  // but what it captures by reference must live until the ask function returns.
  QTimer::singleShot(20, [form, user] {
    ASSERT_TRUE(run_until([form] { return *form && (*form)->Visible; }));
    user();
  });
}

// The address of the global pointer is handed out, not its value, which may still be null before
// the dialog's first use. The cast does not adjust the pointer, so TForm has to stand at the start
// of the dialog's class.
TForm* const* warning_form() { return reinterpret_cast<TForm* const*>(&dlog_multi); }
TForm* const* check_form() { return reinterpret_cast<TForm* const*>(&dlog_op_qn); }

void click(TControl* c) { QTest::mouseClick(c->widget(), Qt::LeftButton); }
// Closing the widget takes the path of the window's close box and presses no button.
void close_box(TForm* const* form) { (*form)->widget()->close(); }

// An operator's answer to a modal dialog and what the dialog gives back.
struct Answer {
  const char* what;
  std::function<void()> answer;
  int expected;
};

std::vector<std::string> lines_of(TStrings* lines) {
  std::vector<std::string> out;
  for (int i = 0; i < lines->Count(); ++i) out.push_back(to_text(lines->Strings(i)));
  return out;
}

class Warnings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ensure_application();
    // One main window serves all the tests of the suite and is not deleted between them. The
    // dialogs are globals too, so what one test leaves in them can be seen by the next.
    new Tfront(nullptr);
  }
  void SetUp() override {
    warning_missing_seconds = 0.05;
    ongo_trace_on = 0;
    // The installation's folder is "Langs"; the warnings are looked for in "langs".
    write_text(install.root / "Langs/English/warnings/Line Clear.txt",
               "Line {f1} must be empty.   \nCheck line {f1} at {place}.\n");
    write_text(install.root / "Langs/Hebrew/warnings/Line Clear.txt", "קו {f1} ריק\n");
    set_language(0);
    placeholders = heap_buffer("warn texts", sizeof(sWarning_Text), 10);
    // The list has room for 10 pairs and is allocated before the first pair is added. It is built
    // anew for every test, with {f1} standing for "3" and {place} for "the exit".
    quick_allocate_buffer(&placeholders);
    add_warning_text(&placeholders, "{f1}", "3");
    add_warning_text(&placeholders, "{place}", "the exit");
  }
  // Caption i goes to button i, and buttons without a caption stay zeroed by the initialiser.
  // There must be no more captions than the warning has buttons. The result points to the
  // fixture's placeholders, so it must not outlive the test.
  sLang_Warning line_clear(std::vector<const char*> captions) {
    sLang_Warning w{};
    str_set(w.title, "Line Clear?", sizeof w.title);
    str_set(w.file_name, "Line Clear", sizeof w.file_name);
    for (size_t i = 0; i < captions.size(); ++i) w.buttons[i].caption = captions[i];
    w.substitutions = &placeholders;
    return w;
  }
  // Being a member, the installation is written and loaded before SetUp runs, which then adds the
  // warning files to its folders.
  Installation install{{"English", "Hebrew"}};
  S0buffer placeholders{};
};

}  // namespace

TEST_F(Warnings, PlaceholdersAreReplacedAndButtonsFollowTheCaptions) {
  // An empty and a null caption both hide their button, and the gaps do not move the others:
  // "Later" stays the fifth button and answers 4. The blanks at the end of the file's first line
  // must be gone in the memo.
  sLang_Warning w = line_clear({"CANCEL", "DO", "", nullptr, "Later"});
  std::vector<std::string> memo;
  std::vector<bool> visible;
  when_shown(warning_form(), [&] {
    memo = lines_of(dlog_multi->memo->Lines);
    for (TButton* b : {dlog_multi->Button1, dlog_multi->Button2, dlog_multi->Button3,
                       dlog_multi->Button4, dlog_multi->Button5})
      visible.push_back(b->Visible);
    EXPECT_EQ(dlog_multi->Title->Caption.get().utf8(), "Line Clear?");
    EXPECT_EQ(dlog_multi->Button5->Caption.get().utf8(), "Later");
    click(dlog_multi->Button5);
  });
  EXPECT_EQ(ask_warning(&w), 4);
  EXPECT_EQ(memo, (std::vector<std::string>{"Line 3 must be empty.", "Check line 3 at the exit."}));
  EXPECT_EQ(visible, (std::vector<bool>{true, true, false, false, true}));
}

TEST_F(Warnings, EachButtonAnswersItsIndexAndTheCloseBoxAnswersNothing) {
  // The order of the cases matters: the last one shows that the -1 of the closed dialog is not
  // still there when the next dialog is answered.
  const Answer cases[] = {
      {"first button", [] { click(dlog_multi->Button1); }, 0},
      {"second button", [] { click(dlog_multi->Button2); }, 1},
      {"close box", [] { close_box(warning_form()); }, -1},
      {"second button after a close", [] { click(dlog_multi->Button2); }, 1},
  };
  for (const Answer& c : cases) {
    SCOPED_TRACE(c.what);
    sLang_Warning w = line_clear({"CANCEL", "DO"});
    when_shown(warning_form(), c.answer);
    EXPECT_EQ(ask_warning(&w), c.expected);
    EXPECT_FALSE(dlog_multi->Visible);
  }
}

TEST_F(Warnings, TheWarningComesFromTheCurrentLanguagesFolder) {
  // The same file name now leads to the Hebrew folder, whose text has one line and uses only {f1}.
  set_language(1);
  sLang_Warning w = line_clear({"CANCEL", "DO"});
  std::vector<std::string> memo;
  when_shown(warning_form(), [&] {
    memo = lines_of(dlog_multi->memo->Lines);
    click(dlog_multi->Button1);
  });
  EXPECT_EQ(ask_warning(&w), 0);
  EXPECT_EQ(memo, (std::vector<std::string>{"קו 3 ריק"}));
}

TEST_F(Warnings, MissingWarningFileAnswersMinusOneWithoutTheDialog) {
  sLang_Warning w = line_clear({"CANCEL", "DO"});
  str_set(w.file_name, "No Such Warning", sizeof w.file_name);
  // No answer is prepared, since the call must return by itself; -1 is also what the close box
  // gives. The form may still be null below if no earlier test has shown it.
  EXPECT_EQ(ask_warning(&w), -1);
  EXPECT_TRUE(!dlog_multi || !dlog_multi->Visible);
}

TEST_F(Warnings, PlaceholderPairsAreCutAndAFullListLosesItsOldest) {
  // With room for two pairs, the third one pushes out the long first one, which leaves {f2} and
  // {f3}.
  S0buffer list = heap_buffer("warn texts", sizeof(sWarning_Text), 2);
  quick_allocate_buffer(&list);
  const std::string long_key(40, 'k'), long_text(150, 't');
  add_warning_text(&list, long_key.c_str(), long_text.c_str());
  add_warning_text(&list, "{f2}", "two");
  add_warning_text(&list, "{f3}", "three");
  ASSERT_EQ(num_in_buffer(&list), 2);
  auto* first = static_cast<sWarning_Text*>(position_in_buffer(&list, 0));
  auto* second = static_cast<sWarning_Text*>(position_in_buffer(&list, 1));
  EXPECT_STREQ(first->key, "{f2}");
  EXPECT_STREQ(second->key, "{f3}");
  // Adding the long pair again drops {f2} and puts the new pair in row 1. Its key of 40 characters
  // is cut to 29 and its text of 150 to 99.
  add_warning_text(&list, long_key.c_str(), long_text.c_str());
  auto* cut = static_cast<sWarning_Text*>(position_in_buffer(&list, 1));
  EXPECT_EQ(std::string(cut->key), long_key.substr(0, 29));
  EXPECT_EQ(std::string(cut->text), long_text.substr(0, 99));
  add_warning_text(nullptr, "{f1}", "x");  // no list: nothing happens
}

TEST_F(Warnings, LinesFromAMissingFileStayAsTheyWere) {
  TStrings lines;
  lines.Add(String("kept"));
  // A file that is not there must not clear the lines, so "kept" remains; the next call, with a
  // real file, replaces it.
  fill_lines_from_file(&lines, (install.root / "none.txt").c_str(), &placeholders);
  EXPECT_EQ(lines_of(&lines), (std::vector<std::string>{"kept"}));
  write_text(install.root / "two.txt", "a {f1}  \n\n{f1}, {f1} b\n");
  fill_lines_from_file(&lines, (install.root / "two.txt").c_str(), &placeholders);
  EXPECT_EQ(lines_of(&lines), (std::vector<std::string>{"a 3", "", "3, 3 b"}));
  // Without a list the placeholders stay as written, but blanks at the line ends are still cut and
  // the empty line in the middle is kept.
  fill_lines_from_file(&lines, (install.root / "two.txt").c_str(), nullptr);
  EXPECT_EQ(lines_of(&lines), (std::vector<std::string>{"a {f1}", "", "{f1}, {f1} b"}));
}

TEST_F(Warnings, CheckFileGivesCaptionAndMemoAndAnswersOkOrNot) {
  const fs::path file = install.root / "checks/init.txt";
  // The line starting with // is skipped, the first line after it becomes the caption and the rest
  // fills the memo. Only OK answers 0; Cancel and the close box both answer 1.
  write_text(file, "// checked before every start\nClamp open?\nThe clamp must be open.   \n");
  const Answer cases[] = {
      {"OK", [] { click(dlog_op_qn->but_ok); }, 0},
      {"Cancel", [] { click(dlog_op_qn->BitBtn2); }, 1},
      {"close box", [] { close_box(check_form()); }, 1},
  };
  for (const Answer& c : cases) {
    SCOPED_TRACE(c.what);
    std::string caption;
    std::vector<std::string> memo;
    when_shown(check_form(), [&] {
      caption = dlog_op_qn->Caption.get().utf8();
      memo = lines_of(dlog_op_qn->memo->Lines);
      c.answer();
    });
    EXPECT_EQ(ask_check_file(file.c_str()), c.expected);
    EXPECT_EQ(caption, "Clamp open?");
    EXPECT_EQ(memo, (std::vector<std::string>{"The clamp must be open."}));
  }
}

TEST_F(Warnings, MissingCheckFileShowsNoEarlierCheck) {
  const fs::path file = install.root / "checks/init.txt";
  write_text(file, "Clamp open?\nThe clamp must be open.\n");
  // The first check fills the dialog on purpose. The second has no file, so its caption must fall
  // back to "Please Check" and its memo must be empty, with nothing left from the first.
  when_shown(check_form(), [] { click(dlog_op_qn->but_ok); });
  ASSERT_EQ(ask_check_file(file.c_str()), 0);
  std::string caption;
  std::vector<std::string> memo;
  when_shown(check_form(), [&] {
    caption = dlog_op_qn->Caption.get().utf8();
    memo = lines_of(dlog_op_qn->memo->Lines);
    click(dlog_op_qn->BitBtn2);
  });
  EXPECT_EQ(ask_check_file((install.root / "checks/none.txt").c_str()), 1);
  EXPECT_EQ(caption, "Please Check");
  EXPECT_TRUE(memo.empty());
}

TEST_F(Warnings, CheckDialogsFollowTheLanguagesDirection) {
  const fs::path file = install.root / "checks/init.txt";
  write_text(file, "Check\nline\n");
  struct Case {
    int language;
    TBiDiMode mode;
    TAlignment alignment;
  };
  // Hebrew comes first so that the English case also proves the way back to left to right.
  for (const Case& c : {Case{1, bdRightToLeft, taCenter}, Case{0, bdLeftToRight, taLeftJustify}}) {
    SCOPED_TRACE(c.language);
    set_language(c.language);
    TBiDiMode form = bdLeftToRight, memo = bdLeftToRight;
    // Neither case expects this starting value, so the comparison fails if the dialog never came
    // up to be read.
    TAlignment alignment = taRightJustify;
    when_shown(check_form(), [&] {
      form = dlog_op_qn->BiDiMode;
      memo = dlog_op_qn->memo->BiDiMode;
      alignment = dlog_op_qn->memo->Alignment;
      click(dlog_op_qn->but_ok);
    });
    ASSERT_EQ(ask_check_file(file.c_str()), 0);
    EXPECT_EQ(form, c.mode);
    EXPECT_EQ(memo, c.mode);
    EXPECT_EQ(alignment, c.alignment);
    EXPECT_EQ(dlog_op_qn->memo->widget()->layoutDirection(),
              c.mode == bdRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  }
}

TEST_F(Warnings, CheckListShowsTheFilledFirstCells) {
  // The set-up's language table stands in for any item's table field.
  sUser* setup = &Plint_Setup;
  std::vector<std::string> memo;
  when_shown(check_form(), [&] {
    memo = lines_of(dlog_op_qn->memo->Lines);
    click(dlog_op_qn->BitBtn2);
  });
  // Cancel answers 1, as for a check file. The memo holds one line for each language of the
  // fixture's installation.
  EXPECT_EQ(ask_check_list(setup, SETUP_FIELD_AVAILABLE_LANGS), 1);
  EXPECT_EQ(memo, (std::vector<std::string>{"English", "Hebrew"}));
}

TEST_F(Warnings, CheckListWithoutTextsIsNotShown) {
  // This second installation loads over the fixture's one, so the set-up now has two language
  // rows, one empty and one blank. Both count as rows but give no text to show.
  Installation empty({"", " "});
  sUser* setup = &Plint_Setup;
  ASSERT_EQ(item_slot(setup, SETUP_FIELD_AVAILABLE_LANGS)->blines.count, 2);
  bool shown = false;
  // The timer only looks and clicks nothing. It fires at the latest during the 50 ms run below, or
  // inside the dialog's loop if one were opened.
  QTimer::singleShot(0, [&] { shown = dlog_op_qn && dlog_op_qn->Visible; });
  EXPECT_EQ(ask_check_list(setup, SETUP_FIELD_AVAILABLE_LANGS), 0);
  run_for(50);
  EXPECT_FALSE(shown);
  // A field that does not exist and a null item answer 0, the same as OK, so there is nothing to
  // stop for.
  EXPECT_EQ(ask_check_list(setup, 400), 0) << "no such field";
  EXPECT_EQ(ask_check_list(nullptr, 0), 0);
}
