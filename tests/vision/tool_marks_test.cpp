/*
 * Drives the three-value dialog, the option-list hooks and the list of graphic marks. The dialog
 * tests queue a user's typing and click first and then call ask_three_values, whose event loop
 * runs that queued part before the call returns. The results are then read from the return value
 * and the three doubles passed in. The hook test works on one grid shared by its cases, and the
 * marks test on a program of its own.
 */
#include "app/vision/tool_marks.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <string>
#include <vector>

#include "app/shell/dialog_forms.h"
#include "app/shell/trace.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// Runs the user's part once the dialog is up.
void when_shown(std::function<void()> user) {
  // The timer fires only once an event loop runs, so this must be called before ask_three_values.
  // The function is captured by copy because when_shown has returned by then; the test's locals it
  // refers to are still alive inside the dialog call. If the dialog never shows, the assertion
  // leaves the lambda and the user's part is not run.
  QTimer::singleShot(20, [user] {
    ASSERT_TRUE(run_until([] { return dlog_3n && dlog_3n->Visible; }));
    user();
  });
}

// Empties the edit first, so that the keys replace a text already shown instead of adding to it.
void type_into(TEdit* edit, const char* text) {
  edit->Text = String("");
  QTest::keyClicks(edit->widget(), QString(text));
}

TEST(ThreeValues, CountOneShowsOneEditAndOkChangesOnlyTheFirst) {
  ensure_application();
  double a = 1.5, b = 2.5, c = 3.5;
  bool second_visible = true, first_shown = false;
  std::string shown;
  when_shown([&] {
    first_shown = dlog_3n->Edit1->Visible && dlog_3n->Label1->Visible;
    second_visible = dlog_3n->Edit2->Visible || dlog_3n->Label2->Visible ||
                     dlog_3n->Edit3->Visible || dlog_3n->Label3->Visible;
    shown = static_cast<QLineEdit*>(dlog_3n->Edit1->widget())->text().toStdString();
    save_grab(dlog_3n->widget(), "ask_three_values_one");
    type_into(dlog_3n->Edit1, "42.25");
    // Edit2 is hidden at count 1; b staying 2.5 below shows that its text is not read back.
    type_into(dlog_3n->Edit2, "99");
    QTest::mouseClick(dlog_3n->but_ok->widget(), Qt::LeftButton);
  });
  // With 1 after the count the edit opens on the present value, "1.5"; the test that passes 0
  // there finds it empty.
  int result = ask_three_values("Offset", 1, 1, "X", "Y", "Z", a, b, c);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(first_shown);
  EXPECT_FALSE(second_visible);
  EXPECT_EQ(shown, "1.5");
  EXPECT_EQ(std::string(to_text(dlog_3n->Caption)), "Offset");
  EXPECT_DOUBLE_EQ(a, 42.25);
  EXPECT_DOUBLE_EQ(b, 2.5);
  EXPECT_DOUBLE_EQ(c, 3.5);
}

TEST(ThreeValues, CancelReturnsTwoAndChangesNothing) {
  ensure_application();
  double a = 1, b = 2, c = 3;
  when_shown([] {
    type_into(dlog_3n->Edit1, "7");
    QTest::mouseClick(dlog_3n->but_cancel->widget(), Qt::LeftButton);
  });
  // The 7 typed before the click is dropped: a is still 1.
  EXPECT_EQ(ask_three_values("Cal", 3, 0, "A", "B", "C", a, b, c), 2);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
}

TEST(ThreeValues, ThreeValuesReadBackAndTextThatIsNoNumberGivesZero) {
  ensure_application();
  double a = 1, b = 2, c = 3;
  std::string label;
  when_shown([&] {
    EXPECT_TRUE(static_cast<QLineEdit*>(dlog_3n->Edit1->widget())->text().isEmpty());
    type_into(dlog_3n->Edit1, "-4");
    type_into(dlog_3n->Edit2, "abc");
    type_into(dlog_3n->Edit3, "6e1");
    QTest::mouseClick(dlog_3n->but_ok->widget(), Qt::LeftButton);
  });
  // "-4" gives -4, "abc" gives 0 rather than keeping b's 2, and "6e1" is read with its exponent as
  // 60.
  EXPECT_EQ(ask_three_values("Cal", 3, 0, "A", "B", "C", a, b, c), 1);
  EXPECT_EQ(a, -4);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 60);
}

std::vector<std::string> combo_texts(TAdvStringGrid* grid) {
  std::vector<std::string> texts;
  for (const String& s : grid->combo_items()) texts.push_back(std::string(to_text(s)));
  return texts;
}

TEST(OptionLists, EachToolsOptionRowGetsItsThreeNumberedTexts) {
  ensure_application();
  using Hook = void (*)(TAdvStringGrid*, int, int, int&);
  struct Case {
    const char* tool;
    Hook hook;
    int row;
    std::vector<std::string> texts;
  } cases[] = {
      {"Find", find_option_list, 10, {"(0) Standard", "(1) Via Ends", "(2) Simple"}},
      {"Cracks_Loc", cracks_option_list, 8,
       {"(1) Vertical", "(2) Horizontal", "(4) Vertical+Horizontal"}},
      {"Filter", filter_option_list, 7,
       {"(1) Vertical", "(2) Horizontal", "(4) Vertical+Horizontal"}},
      {"Blob_Locate", blob_option_lists, 8, {"(0) Blob_Mid", "(1) Blob_Top", "(2) Blob_Bot"}},
      {"Blob_Locate", blob_option_lists, 9,
       {"(0) Sel_Biggest", "(1) Sel_Max_Y", "(2) Sel_Min_Y"}},
      {"Blob_Locate", blob_option_lists, 10,
       {"(0) As_Table", "(1) As_Bright", "(2) algo_Dark"}},
  };
  TAdvStringGrid grid(nullptr);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.tool << " row " << k.row);
    // An entry from before must be gone after the hook, which shows that it replaces the list
    // instead of appending.
    grid.AddComboString(String("left over"));
    int editor = 0;
    k.hook(&grid, k.row, 1, editor);
    EXPECT_EQ(editor, 2);
    EXPECT_EQ(combo_texts(&grid), k.texts);
    // Any other row leaves the editor and the list alone.
    editor = 5;
    // Row 3 is no option row in the table above, so the 5 must survive.
    k.hook(&grid, 3, 1, editor);
    EXPECT_EQ(editor, 5);
    EXPECT_EQ(combo_texts(&grid), k.texts);
  }
}

TEST(GraphicMarks, MarksKeepTheColoursOfTheirTimeAndTheListGrows) {
  mez_program program = make_mez_program();
  program.mark_template.mark_colour = 0xFF;
  program.mark_template.mark_fill_colour = 0x10;
  program.mark_template.spare = 9;
  add_graphic_point(&program, 2, 5, 6, 2, 2);
  // Changed after the first mark was added: that mark must keep 0xFF, so the template is copied at
  // each add, not looked up later.
  program.mark_template.mark_colour = 0xFF00;
  // Beyond the list's 2000 slots.
  for (int i = 0; i < 2100; i++) add_graphic_point(&program, 1, i, i, 3, 3);
  ASSERT_EQ(num_in_buffer(&program.graphic_items), 2101);
  auto* first = static_cast<graphic_mark*>(position_in_buffer(&program.graphic_items, 0));
  EXPECT_EQ(first->kind, 2);
  EXPECT_EQ(first->x1, 5);
  EXPECT_EQ(first->y1, 6);
  EXPECT_EQ(first->mark_colour, 0xFF);
  EXPECT_EQ(first->mark_fill_colour, 0x10);
  EXPECT_EQ(first->spare, 9);
  // Index 2100 holds the loop's last point, i = 2099, since the first mark takes index 0.
  auto* last = static_cast<graphic_mark*>(position_in_buffer(&program.graphic_items, 2100));
  EXPECT_EQ(last->mark_colour, 0xFF00);
  EXPECT_EQ(last->x1, 2099);
  release_buffer(&program.graphic_items);
}

}  // namespace
