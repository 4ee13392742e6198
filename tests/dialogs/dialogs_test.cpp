// The dialogs offscreen, driven as a user drives them: clicks on the buttons,
// the list and the keypad, typing into the edit, the close box.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QFileDialog>
#include <QListWidget>
#include <QTableWidget>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/shell/dialog_forms.h"
#include "app/shell/dialogs.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"
#include "tests/run_folder.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// Runs the user's part once the modal dialog is up.
void when_shown(TForm* const* form, std::function<void()> user) {
  // The timer is armed before the caller enters the modal call, so this part runs inside that
  // dialog's own event loop. The form is reached through a pointer to the global pointer and read
  // again at each check, because a dialog may be built only once the call has begun. A wait that
  // fails returns from the lambda here, so the user's part is skipped.
  QTimer::singleShot(20, [form, user] {
    ASSERT_TRUE(run_until([form] { return *form && (*form)->Visible; }));
    user();
  });
}

void click(TControl* c) { QTest::mouseClick(c->widget(), Qt::LeftButton); }

// Empties the edit first, so the typed text replaces what stood there. The text then arrives as
// single key presses, as from a user, and not as one assignment.
void type_into(TEdit* edit, const std::string& text) {
  edit->Text = String("");
  QTest::keyClicks(edit->widget(), QString::fromStdString(text));
}

// Takes the column first, as the grid does, while the model index wants the row first. The click
// goes to the viewport, since a Qt item view gets its mouse events there and not on its frame.
void click_cell(TStringGrid* grid, int col, int row) {
  auto* t = static_cast<QTableWidget*>(grid->widget());
  QRect r = t->visualRect(t->model()->index(row, col));
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
}

// The cast gives the address of the global pointer itself, so when_shown sees a form made later.
// It makes no pointer adjustment, so TForm has to stay at the very start of the derived form.
TForm* const* number_form() { return reinterpret_cast<TForm* const*>(&dlog_number); }
TForm* const* select_form() { return reinterpret_cast<TForm* const*>(&dlog_sel_any); }

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    // The options dialog is built once and kept for the tests that follow; everything here reaches
    // it through the global pointer.
    if (!dlog_options) new Tdlog_options(Application);
  }
};

}  // namespace

TEST_F(Dialogs, PagerWrapsAndAnswersOkOrCancel) {
  char a0[] = "Line A", a1[] = "first of B", b1[] = "second of B", c0[] = "Line C";
  char* l0[] = {a0, nullptr};
  char* l1[] = {a1, b1};
  char* l2[] = {c0, nullptr};
  sText_Line lines[] = {{l0, nullptr}, {l1, nullptr}, {l2, nullptr}};
  sText_Table table{3, 2, lines};

  // This call returns while the window is still open, so the clicks follow directly without
  // when_shown. The outcome is read from options_done and options_choice.
  open_options_dialog("Pick a line", &table);
  EXPECT_TRUE(dlog_options->Visible);
  EXPECT_FALSE(options_done);
  EXPECT_EQ(to_text(dlog_options->Caption), std::string("Pick a line"));
  click(dlog_options->Image2);  // left of line 0 wraps to the last line
  EXPECT_EQ(options_line, 2);
  EXPECT_EQ(dlog_options->Memo->Lines->Count(), 1);
  click(dlog_options->Image1);  // right of the last line wraps to 0
  EXPECT_EQ(options_line, 0);
  click(dlog_options->Image1);
  EXPECT_EQ(dlog_options->Memo->Lines->Count(), 2);
  EXPECT_EQ(to_text(dlog_options->Memo->Lines->Strings(1)), std::string("second of B"));
  // Confirming hands over the line now shown, which is 1 after the wrap to 0 and one step right.
  click(dlog_options->BitBtn2);
  EXPECT_TRUE(options_done);
  EXPECT_EQ(options_choice, 1);
  EXPECT_FALSE(dlog_options->Visible);

  open_options_dialog("Again", &table);
  EXPECT_EQ(options_line, 0);
  click(dlog_options->BitBtn1);
  EXPECT_TRUE(options_done);
  EXPECT_EQ(options_choice, -1);
}

TEST_F(Dialogs, SelectFromListMatchesTheConfirmedText) {
  const char* texts[] = {"A1", "B2", ""};
  struct Case {
    const char* typed;  // null: click the list entry 0
    bool close_box;
    // The index starts at 9, a value no entry has, so 9 afterwards shows that the call left it
    // alone.
    int result, index;
  } cases[] = {
      {"B2 ", false, 1, 1},   // trailing blank still equal
      {"b2", false, 0, 9},    // case matters
      {nullptr, false, 1, 0}, // a click on the list fills the edit
      {"A1", true, 0, 9},     // the close box is no OK
  };
  for (const Case& c : cases) {
    int32_t index = 9;
    when_shown(select_form(), [&] {
      // With index 9 nothing is preselected, and OK stays hidden until the edit is filled by
      // typing or by a click on the list.
      EXPECT_FALSE(dlog_sel_any->but_ok->Visible);
      if (c.typed) {
        click(dlog_sel_any->Button1);
        type_into(dlog_sel_any->Selection, c.typed);
      } else {
        auto* l = static_cast<QListWidget*>(dlog_sel_any->any_list->widget());
        QRect r = l->visualItemRect(l->item(0));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(to_text(dlog_sel_any->Selection->Text), std::string("A1"));
      }
      EXPECT_TRUE(dlog_sel_any->but_ok->Visible);
      if (c.close_box)
        dlog_sel_any->widget()->close();
      else
        click(dlog_sel_any->but_ok);
    });
    // Only the first two texts are offered, so the empty third one cannot match.
    EXPECT_EQ(select_from_list("Trays", nullptr, texts, 2, &index), c.result) << c.typed;
    EXPECT_EQ(index, c.index) << c.typed;
  }
}

// A preselected entry stands in the edit with OK shown, so OK confirms it at
// once; the empty button empties the edit. The window is kept between
// choices: a later choice shows its own entry, never the one before.
TEST_F(Dialogs, PreselectedEntryIsConfirmedWithOnePress) {
  const char* texts[] = {"A1", "", "B2"};
  const char* others[] = {"every thing", "Users"};
  struct Case {
    const char* const* texts;
    int count, preselected;
    bool empty_first;
    // In the second case "B2" is shown at first, then the edit is emptied, and the empty text
    // matches the empty entry at index 1.
    const char* shown;
    int index;
  } cases[] = {
      {texts, 3, 2, false, "B2", 2},
      {texts, 3, 2, true, "B2", 1},
      {others, 2, 0, false, "every thing", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // The index works both ways: going in it names the preselected entry, coming out the confirmed
    // one.
    int32_t index = c.preselected;
    when_shown(select_form(), [&] {
      EXPECT_EQ(dlog_sel_any->any_list->ItemIndex, c.preselected);
      EXPECT_EQ(to_text(dlog_sel_any->Selection->Text), std::string(c.shown));
      EXPECT_TRUE(dlog_sel_any->but_ok->widget()->isVisible());
      if (c.empty_first) click(dlog_sel_any->Button1);
      click(dlog_sel_any->but_ok);
    });
    EXPECT_EQ(select_from_list("Trays", nullptr, c.texts, c.count, &index), 1);
    EXPECT_EQ(index, c.index);
  }
}

TEST_F(Dialogs, AskTextLimitKeypadAndCancel) {
  char text[400] = "old";
  // 150 characters refused with the limit 150, then 149 accepted.
  int round = 0;
  // Held in a named std::function so that it can arm itself again for the second showing. It
  // refers to locals of the test, which outlive both rounds because ask_text returns only after
  // the last one.
  std::function<void()> answer = [&] {
    if (round == 0) {
      EXPECT_EQ(to_text(dlog_number->Edit->Text), std::string("old"));
      type_into(dlog_number->Edit, std::string(150, 'x'));
    } else {
      EXPECT_EQ(to_text(dlog_number->lab_3->Caption), std::string("Enter Shorter Text"));
      // After a refusal the edit starts again from the caller's text, not from the 150 characters
      // just typed.
      EXPECT_EQ(to_text(dlog_number->Edit->Text), std::string("old"));
      type_into(dlog_number->Edit, std::string(149, 'y'));
    }
    click(dlog_number->but_ok);
    if (++round < 2) when_shown(number_form(), answer);
  };
  when_shown(number_form(), answer);
  EXPECT_EQ(ask_text("Name", nullptr, "hint", text, 150, 0), 1);
  EXPECT_EQ(std::string(text), std::string(149, 'y'));
  EXPECT_TRUE(dlog_number->lab_2->Visible);

  // The keypad appends, "BS" removes, and nothing goes past 898 characters.
  when_shown(number_form(), [] {
    // Starting from "kept", the keys give "keptA", "keptA-", then "keptA" after the removal, and
    // at last "keptA3".
    click_cell(dlog_number->grid_abc, 0, 1);  // A
    click_cell(dlog_number->grid_abc, 9, 3);  // -
    click(dlog_number->BitBtn1);
    click_cell(dlog_number->grid_abc, 2, 0);  // 3
    EXPECT_EQ(to_text(dlog_number->Edit->Text), std::string("keptA3"));
    dlog_number->Edit->Text = String(std::string(898, 'k').c_str());
    keypad_key(0, 0);
    EXPECT_EQ(std::strlen(to_text(dlog_number->Edit->Text)), 898u);
    dlog_number->Edit->Text = String("");
    // A cell outside the grid adds nothing.
    keypad_key(-1, -1);
    EXPECT_EQ(to_text(dlog_number->Edit->Text), std::string(""));
    dlog_number->widget()->close();  // the close box cancels
  });
  std::strcpy(text, "kept");
  // Closing the box returns 0 and leaves the caller's text as it was, although the edit had been
  // changed several times.
  EXPECT_EQ(ask_text("Keys", nullptr, nullptr, text, 150, 0), 0);
  EXPECT_STREQ(text, "kept");
  EXPECT_FALSE(dlog_number->lab_2->Visible);

  // Any entry keeps at most 398 characters.
  char big[900] = "";
  when_shown(number_form(), [] {
    type_into(dlog_number->Edit, std::string(500, 'z'));
    click(dlog_number->but_ok);
  });
  // The limit of 900 would let all 500 characters through, so the cut to 398 does not come from
  // the caller's limit.
  EXPECT_EQ(ask_text("Long", nullptr, nullptr, big, 900, 0), 1);
  EXPECT_EQ(std::strlen(big), 398u);
}

TEST_F(Dialogs, PasswordKeysAreNotTraced) {
  ensure_application();
  Win_Ongo = nullptr;
  ongo_trace_on = 1;
  int traced_keys = 0;
  char code[20] = "";
  when_shown(number_form(), [&] {
    // Counted right around the key click, so lines traced while the dialog opens or closes stay
    // out of the number.
    const int before = trace_line_count;
    click_cell(dlog_number->grid_abc, 3, 0);
    traced_keys = trace_line_count - before;
    click(dlog_number->but_ok);
  });
  EXPECT_EQ(ask_text("Code", nullptr, nullptr, code, 20, L'*'), 1);
  EXPECT_STREQ(code, "4");
  EXPECT_EQ(traced_keys, 0);

  when_shown(number_form(), [&] {
    const int before = trace_line_count;
    click_cell(dlog_number->grid_abc, 3, 0);
    traced_keys = trace_line_count - before;
    click(dlog_number->but_ok);
  });
  EXPECT_EQ(ask_text("Plain", nullptr, nullptr, code, 20, 0), 1);
  EXPECT_EQ(traced_keys, 2);  // "rr" and "cc"
  // The switch is global and would otherwise stay on for later tests.
  ongo_trace_on = 0;
}

TEST_F(Dialogs, AskNumberRepeatsOutsideTheLimits) {
  int32_t value = -5;
  int round = 0;
  std::function<void()> answer = [&] {
    if (round == 0) {
      EXPECT_EQ(to_text(dlog_number->lab_2->Caption), std::string("[Min 1 , Max 10]"));
      type_into(dlog_number->Edit, "12");
    } else {
      // Unlike ask_text, a refused number stays in the edit for correction.
      EXPECT_EQ(to_text(dlog_number->Edit->Text), std::string("12"));
      type_into(dlog_number->Edit, "7abc");
    }
    click(dlog_number->but_ok);
    if (++round < 2) when_shown(number_form(), answer);
  };
  when_shown(number_form(), answer);
  // The result runs opposite to ask_text: 0 means a number was accepted, 1 means cancelled. "7abc"
  // is read as 7, its leading digits.
  EXPECT_EQ(ask_number("Count", &value, 1, 10), 0);
  EXPECT_EQ(value, 7);

  when_shown(number_form(), [] { click(dlog_number->BitBtn2); });
  EXPECT_EQ(ask_number("Count", &value, 1, 10), 1);
  EXPECT_EQ(value, 7);
}

TEST_F(Dialogs, TextDirectionFollowsOnlyLtr) {
  struct Case {
    const char* direction;
    TBiDiMode mode;
  } cases[] = {{"LTR", bdLeftToRight}, {"RTL", bdRightToLeft}, {"", bdRightToLeft}};
  for (const Case& c : cases) {
    fillin_empty_obj(store_group(GRP_LANGUAGES), GRP_LANGUAGES, &Plint_Lang, "Lang");
    // Slot 0 of the language record holds the direction; the record is filled afresh for each
    // case, so nothing carries over.
    str_set(item_slot(&Plint_Lang, 0)->value, c.direction, SLOT_VALUE_SIZE);
    char text[20] = "";
    TBiDiMode seen = bdLeftToRight;
    when_shown(number_form(), [&] {
      // Read while the dialog is up; the dialog is then cancelled, as only the direction matters
      // here.
      seen = dlog_number->Edit->BiDiMode;
      click(dlog_number->BitBtn2);
    });
    ask_text("Dir", nullptr, nullptr, text, 20, 0);
    EXPECT_EQ(seen, c.mode) << c.direction;
  }
}

TEST_F(Dialogs, YesNoBoxCutsLongTexts) {
  struct Case {
    QMessageBox::StandardButton button;
    int result;
  } cases[] = {{QMessageBox::Yes, 1}, {QMessageBox::No, 0}};
  for (const Case& c : cases) {
    std::string shown;
    // The message box has no global form pointer to wait on, so it is found as the active modal
    // widget.
    QTimer::singleShot(20, [&] {
      ASSERT_TRUE(run_until([] { return QApplication::activeModalWidget() != nullptr; }));
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // Copied before the click, because the comparison comes after the box has closed.
      shown = box->text().toStdString();
      EXPECT_EQ(box->windowTitle().toStdString(), "Info to user");
      box->button(c.button)->click();
    });
    EXPECT_EQ(ask_yes_no(std::string(300, 'q').c_str()), c.result);
    EXPECT_EQ(shown, std::string(199, 'q'));
  }
}

TEST_F(Dialogs, TextWindowOpensAFileKeepsTheFolderAndSavesBack) {
  namespace fs = std::filesystem;
  const fs::path dir = run_folder() / "text_window";
  fs::create_directories(dir / "texts");
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "texts" / "note.txt") << "line one\nline two\n";
  // The working folder is set to bin while the note lies in texts beside it, so the later check
  // shows that opening a file elsewhere leaves the working folder unchanged.
  ASSERT_EQ(chdir((dir / "bin").c_str()), 0);
  if (!form_texts) new Tform_texts(Application);
  form_texts->Show();

  // The answer has to be in place before the click that opens the file dialog.
  answer_file_dialog((dir / "texts" / "note.txt").string());
  click(form_texts->BitBtn2);
  ++answer_generation;
  EXPECT_EQ(std::string(texts_file_name), (dir / "texts" / "note.txt").string());
  ASSERT_EQ(form_texts->Memo1->Lines->Count(), 2);
  EXPECT_EQ(to_text(form_texts->Memo1->Lines->Strings(1)), std::string("line two"));
  EXPECT_EQ(fs::current_path(), dir / "bin");

  form_texts->Memo1->Lines->Add(String("line three"));
  click(form_texts->BitBtn3);
  EXPECT_FALSE(form_texts->Visible);
  std::ifstream in(dir / "texts" / "note.txt");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The added line is written with its own line end, and the two older lines come back unchanged.
  EXPECT_EQ(text, "line one\nline two\nline three\n");

  // Cancelled: the memo and the file name stay.
  form_texts->Show();
  // An empty path stands for a cancelled file dialog.
  answer_file_dialog("");
  click(form_texts->BitBtn2);
  ++answer_generation;
  EXPECT_EQ(form_texts->Memo1->Lines->Count(), 3);
  click(form_texts->BitBtn1);
  EXPECT_FALSE(form_texts->Visible);
}
