// The paths group's store events over item files of older versions: the
// contour line of a six-axis and of a four-axis robot migrated into rows
// that evaluate to the contour's own steps, the conditional paths turned
// into "Ifs:" rows; the drop-down choices, "Relative_To" among them; the
// path drawn on a chart, with a picture under build/.
#include "app/cell/path_screen.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "app/shell/basics.h"
#include "app/shell/dialogs.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/store_item.h"
#include "shared/variables.h"
#include "tests/app_setup/app_setup_support.h"
#include "tests/cell_map/cell_installation.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace cell_map_test;

const char* const rule = "----------------------------------------------------";
// Twelve columns, counted from 0: Step_Label 0, Relative_To 1, X, Y and Z 2 to 4, RX, RY and RZ 5
// to 7, Speed 8, Precision 9, Type_Movement 10, Tool 11. The bare numbers 5 and 8 in the tests
// below are RX and Speed.
const char* const path_heading =
    "Path; Step_Label. Relative_To. X. Y. Z. RX. RY. RZ. Speed. Precision. Type_Movement. Tool. ";

// Each test writes path files, calls load() and compares the items in memory with the files on
// disk. Two globals steer the outcome, robot_degf and path_grid_row, and both are put back after
// each test.
class PathScreen : public Cell_Installation {
 protected:
  void SetUp() override {
    Cell_Installation::SetUp();
    application({});
  }
  void TearDown() override {
    // -1 stands for a robot whose axes are not known yet. A 4 or 6 left behind would let a later
    // test convert its contour without the question being asked.
    robot_degf = -1;
    // The replacement reader follows shown_path, which points into the items of one test, so it
    // must not stay installed after that test.
    path_grid_row = saved_reader;
    Cell_Installation::TearDown();
  }
  // The version decides what loading does to the file: 1.9 here leads to the contour conversion,
  // 1.9774 to the conditional paths, while 1.98 leaves the latter alone.
  void old_path(const std::string& name, const std::string& version,
                const std::vector<std::string>& lines) {
    app_setup_test::write_item(root, "Applications/Cell/paths", name, version, lines);
  }
  // Reads the file from disk, so a test can tell whether load() wrote the item back or left it
  // untouched.
  std::string saved(const std::string& name) const {
    return app_setup_test::read_file(root / "APP_DATA/Applications/Cell/paths" / (name + ".txt"));
  }
  // Copies a table field into strings, one vector per row. A missing slot gives no rows, the same
  // as an empty table. Each row gets PATH_STEP_COLUMNS cells whatever the field, so for "Ifs:"
  // only the first four are compared.
  static std::vector<std::vector<std::string>> rows(sUser* path, int field) {
    std::vector<std::vector<std::string>> out;
    s1P* table = item_slot(path, field);
    for (int r = 0; table && r < num_in_buffer(&table->blines); r++) {
      const auto* row = static_cast<const sBLine*>(position_in_buffer(&table->blines, r));
      std::vector<std::string> cells;
      for (int c = 0; c < PATH_STEP_COLUMNS; c++) cells.emplace_back(bline_cell(row, c));
      out.push_back(cells);
    }
    return out;
  }
  // Taken when the fixture is constructed, before a test body can install its own reader.
  int (*saved_reader)(int, sBLine*) = path_grid_row;
};

// Two routes must agree: the contour text parsed directly, and the rows made by the migration and
// evaluated by make_path_steps. In the first bracket of a step, -1 is the position, 7 the number,
// 0 the relative step and 100, -200, 300 the location; six axes then have 10, 20, 30 as rotations,
// four axes only 30 as RZ, before speed 50, precision 2 and movement 1.
TEST_F(PathScreen, AContourMigratesIntoRowsThatEvaluateToItsOwnSteps) {
  struct Case {
    int degf;
    const char* contour;
  } cases[] = {
      // position, then columns 0 .. 10 (six axes): number, relative to, X, Y,
      // Z, RX, RY, RZ, speed, precision, movement type.
      {6, "[1,1][-1,7,0,100,-200,300,10,20,30,50,2,1][0,7,0,0,0,0,0,0,0,40,1,0]"
          "[1,7,0,-50,60,70,5,6,90,30,3,0]"},
      // Four axes: no RX and RY.
      {4, "[1,1][-1,7,0,100,-200,300,30,50,2,1][0,7,0,0,0,0,0,40,1,0][1,7,0,-50,60,70,90,30,3,0]"},
  };
  for (const Case& c : cases) {
    // Set before load(), since the migration needs the axis count to know the layout and would
    // otherwise ask for it.
    robot_degf = c.degf;
    const std::string name = "Old" + std::to_string(c.degf);
    old_path(name, "1.9", {std::string("Contour: ") + c.contour, "Type: Place"});
    load();
    sUser* path = item(GRP_PATHS, name.c_str());
    ASSERT_NE(path, nullptr);
    const auto table = rows(path, PATH_FIELD_PATH);
    ASSERT_EQ(table.size(), 3u) << c.degf;
    // The labels are the positions -1, 0 and 1, not the number 7 that each bracket carries.
    EXPECT_EQ(table[0][PATH_COL_LABEL], "-1");
    EXPECT_EQ(table[1][PATH_COL_LABEL], "0");
    EXPECT_EQ(table[2][PATH_COL_LABEL], "1");
    // The anchor keeps no location, only speed, precision and movement.
    for (int col = PATH_COL_RELATIVE_TO; col < 8; col++) EXPECT_EQ(table[1][col], "") << col;
    EXPECT_EQ(table[1][8], "40");
    // The contour's movement number 1 becomes the text that the Type_Movement drop-down offers.
    EXPECT_EQ(table[0][PATH_COL_MOVEMENT], "(1) Joint");
    EXPECT_EQ(table[0][PATH_COL_TOOL], "");
    EXPECT_EQ(table[0][PATH_COL_X], "100");
    sPath_Steps contour = parse_contour_text(c.contour);
    sPath_Steps steps = make_path_steps(path, 0);
    ASSERT_EQ(steps.status, 0);
    // The anchor counts on neither side, so three rows give one step before and one after.
    EXPECT_EQ(steps.before_count, 1);
    EXPECT_EQ(steps.after_count, 1);
    for (int position = -1; position <= 1; position++) {
      const sPath_Step* want = path_step_at(&contour, position);
      const sPath_Step* got = path_step_at(&steps, position);
      // The label column is left out: the contour has 7 there and the rows have the position.
      for (int col = PATH_COL_RELATIVE_TO; col <= PATH_COL_MOVEMENT; col++)
        EXPECT_EQ(got->values[col], want->values[col]) << c.degf << " " << position << " " << col;
      for (int row = 0; row < 3; row++)
        for (int col = 0; col < 4; col++)
          EXPECT_NEAR(got->matrix.elements[row][col], want->matrix.elements[row][col], 1e-9);
    }
    // Checked against a literal because both routes could misread the layout alike. With four axes
    // the value after Z is RZ, 90, and RX must stay 0.
    EXPECT_EQ(path_step_at(&steps, 1)->values[5], c.degf == 6 ? 5 : 0);
    // Saved once with the current version: the next load leaves it alone.
    EXPECT_NE(saved(name).find("Setup_Version:  3.5"), std::string::npos);
    EXPECT_TRUE(store_test::traced("Robot DEGF =" + std::to_string(c.degf)));
  }
}

// Answers the degrees-of-freedom question with the text, or cancels it
// (null), once it is on screen.
void answer_degf(const char* answer) {
  // Call this before load(): it returns at once and the timer answers while load() waits in the
  // dialog. The timer is on the heap because it outlives this call, and the lambda keeps only the
  // pointer to the answer, so pass a literal.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    // Try again at the next tick until the dialog exists, is showing and has no result yet.
    if (dlog_number == nullptr || !dlog_number->Visible || dlog_number->ModalResult != mrNone) return;
    if (answer == nullptr) {
      dlog_number->widget()->close();
    } else {
      dlog_number->Edit->Text = String(answer);
      QTest::mouseClick(dlog_number->but_ok->widget(), Qt::LeftButton);
    }
    poll->stop();
    // Deleted later, not here, because the timer is still emitting the signal that runs this
    // lambda.
    poll->deleteLater();
  });
  poll->start(20);
}

// The question cancelled: the contour is not read with a guessed layout
// (a six-axis text read as three axes loses its rotations and puts them in
// speed, precision and movement); the item stays as its file has it, and
// the next load asks again and converts it.
TEST_F(PathScreen, AContourIsNotConvertedWhenTheDegreesOfFreedomQuestionIsCancelled) {
  const std::string contour = "[1,1][-1,7,0,100,-200,300,10,20,30,50,2,1][0,7,0,0,0,0,0,0,0,40,1,0]"
                              "[1,7,0,-50,60,70,5,6,90,30,3,0]";
  old_path("Asked", "1.9", {"Contour: " + contour, "Type: Place"});
  const std::string before = saved("Asked");
  answer_degf(nullptr);
  load();
  EXPECT_EQ(robot_degf, -1);
  EXPECT_TRUE(rows(item(GRP_PATHS, "Asked"), PATH_FIELD_PATH).empty());
  EXPECT_EQ(saved("Asked"), before);
  EXPECT_TRUE(store_test::traced("Flashing Path Asked: old contour not converted without the robot's DegF"));

  // Each call answers one question, so the second load needs its own.
  answer_degf("6");
  load();
  EXPECT_EQ(robot_degf, 6);
  const auto table = rows(item(GRP_PATHS, "Asked"), PATH_FIELD_PATH);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0][PATH_COL_X], "100");
  EXPECT_EQ(table[0][5], "10");
  EXPECT_EQ(table[0][8], "50");
  EXPECT_NE(saved("Asked").find("Setup_Version:  3.5"), std::string::npos);
}

TEST_F(PathScreen, NumberedConditionalPathsBecomeIfsRowsOnce) {
  // Three cases in one file: entry 1 has a path and a condition, entry 2 only a path, entry 3 only
  // a condition that lacks its right side. Each keeps its row, with empty cells for what is
  // absent.
  old_path("Cond", "1.9774",
           {"Type: Place", "Num_Conditional_Paths: 3", "Conditional_Path[1]: Alt",
            "Condition[1]: level == 3", "Conditional_Path[2]: Other", "Condition[3]: step >"});
  old_path("Newer", "1.98", {"Type: Place", "Num_Conditional_Paths: 1", "Conditional_Path[1]: Alt"});
  old_path("None", "1.5", {"Type: Place", "Num_Conditional_Paths: 0"});
  load();
  const auto ifs = rows(item(GRP_PATHS, "Cond"), PATH_FIELD_IFS);
  ASSERT_EQ(ifs.size(), 3u);
  const std::vector<std::string> want[] = {{"level", "==", "3", "Alt"},
                                           {"", "", "", "Other"},
                                           {"step", ">", "", ""}};
  for (size_t r = 0; r < 3; r++)
    for (size_t col = 0; col < 4; col++) EXPECT_EQ(ifs[r][col], want[r][col]) << r << " " << col;
  EXPECT_TRUE(store_test::traced("Cond =3"));
  EXPECT_NE(saved("Cond").find("Setup_Version:  3.5"), std::string::npos);
  EXPECT_EQ(rows(item(GRP_PATHS, "Newer"), PATH_FIELD_IFS).size(), 0u);
  // The old version number shows that the file was not saved again.
  EXPECT_NE(saved("Newer").find("Setup_Version:  1.98"), std::string::npos);
  EXPECT_NE(saved("None").find("Setup_Version:  1.5"), std::string::npos) << "nothing to add, not saved";
}

// The object tab's grid as the path's own table.
sUser* shown_path = nullptr;
// Stands in for path_grid_row: copies the row and returns 0, or returns -4 and leaves the output
// alone when there is no such row.
int table_row(int row, sBLine* out) {
  s1P* table = item_slot(shown_path, PATH_FIELD_PATH);
  const auto* r = table ? static_cast<const sBLine*>(position_in_buffer(&table->blines, row)) : nullptr;
  if (r == nullptr) return -4;
  *out = *r;
  return 0;
}

// Collects a drop-down list the way it is served, one entry per call: Dynamic_Combo_Num asks for
// an entry, Dynamic_Combo_Item holds its text and a return of 0 ends the list. The limit of 50
// stops a list that would not end.
std::vector<std::string> choices(const char* key, int edited_row) {
  std::vector<std::string> out;
  Dynamic_Combo_rr = edited_row;
  for (Dynamic_Combo_Num = 0; Dynamic_Combo_Num < 50; Dynamic_Combo_Num++) {
    if (paths_Gui_FN(key, GUI_COMBO_ITEM, nullptr) == 0) break;
    out.emplace_back(Dynamic_Combo_Item);
  }
  return out;
}

TEST_F(PathScreen, RelativeToOffersTheAnchorAndTheRowsBetweenItAndTheEditedRow) {
  std::vector<std::string> lines = {"Type: Place", "Path: ", rule, path_heading, rule};
  // The anchor is row 3. Editing row 1 (B) offers 0 and C, the row between them; editing row 6 (F)
  // offers 0, D and E.
  for (const char* label : {"A", "B", "C", "0", "D", "E", "F"}) lines.push_back(std::string(label) + " | ");
  lines.push_back(rule);
  old_path("Near", "3.3484", lines);
  std::vector<std::string> far = {"Type: Place", "Path: ", rule, path_heading, rule};
  for (int r = 0; r < 11; r++) far.push_back((r == 10 ? std::string("0") : "S" + std::to_string(r)) + " | ");
  far.push_back(rule);
  old_path("Far", "3.3484", far);
  load();
  path_grid_row = table_row;
  shown_path = item(GRP_PATHS, "Near");
  EXPECT_EQ(choices("Relative_To", 1), (std::vector<std::string>{"0", "C"}));
  EXPECT_EQ(choices("Relative_To", 5), (std::vector<std::string>{"0", "D"}));
  EXPECT_EQ(choices("Relative_To", 6), (std::vector<std::string>{"0", "D", "E"}));
  shown_path = item(GRP_PATHS, "Far");
  // The anchor is row 10, eight below the edited row, and here not even 0 is offered.
  EXPECT_EQ(choices("Relative_To", 2), std::vector<std::string>{});
  // The other lists.
  EXPECT_EQ(choices("Var.", 0), (std::vector<std::string>{"level", "step", "line", "obstruction"}));
  EXPECT_EQ(choices("Type_Movement", 0), (std::vector<std::string>{"(0) Linear", "(1) Joint"}));
  make_variable("Path_Lift", 0, 5);
  make_variable("Speed_Slow", 0, 5);
  // Both variables exist, yet each column offers only the one that suits it.
  EXPECT_EQ(choices("Z", 0), std::vector<std::string>{"Path_Lift"});
  EXPECT_EQ(choices("Speed", 0), std::vector<std::string>{"Speed_Slow"});
  EXPECT_EQ(choices("Tool", 0), std::vector<std::string>{});
}

TEST_F(PathScreen, TheChartShowsTheAnchorSquareAndTheStepsJoinedTowardIt) {
  std::vector<std::string> lines = {"Type: Place", "Path: ", rule, path_heading, rule,
                                    "-2 | 0 | 300 | 200 | 0 | ",
                                    "-1 | 0 | 150 | -100 | 0 | ",
                                    "0 | ",
                                    "1 | 0 | -250 | 120 | 40 | ",
                                    rule};
  old_path("Drawn", "3.3484", lines);
  old_path("Small", "3.3484", {"Type: Place", "Path: ", rule, path_heading, rule,
                               "0 | ", "1 | 0 | 20 | -30 | 40 | ", rule});
  load();
  paths_Gui_FN("Drawn", GUI_SELECTED, item(GRP_PATHS, "Drawn"));  // no object tab: nothing drawn
  chart->SetBounds(0, 0, 500, 500);
  sPath_Steps steps = make_path_steps(item(GRP_PATHS, "Drawn"), 0);
  draw_path_chart(chart, &steps);
  // The largest X or Y is 300 and the range goes 10 beyond it. Y uses the same range though it
  // only goes down to -100, so both axes keep one scale.
  EXPECT_DOUBLE_EQ(chart->Scale1X.RangeHigh, 310);
  EXPECT_DOUBLE_EQ(chart->Scale1Y.RangeLow, -310);
  EXPECT_EQ(chart->LRim, 0);
  int lines_drawn = 0, circles = 0, squares = 0;
  std::vector<std::wstring> labels;
  for (int i = 0; i < chart->ItemCount(); i++) {
    const auto it = chart->ItemAt(i);
    // Kinds are 0 line, 1 rectangle, 2 circle and 3 text; a true comparison adds one.
    lines_drawn += it.kind == 0;
    circles += it.kind == 2;
    squares += it.kind == 1;
    if (it.kind == 3) labels.push_back(it.text);
  }
  EXPECT_EQ(squares, 1);
  EXPECT_EQ(circles, 3);
  EXPECT_EQ(lines_drawn, 3);
  // Labels run outward from the anchor, first the steps before it and then those after; the anchor
  // has none.
  EXPECT_EQ(labels, (std::vector<std::wstring>{L"-1", L"-2", L"1"}));
  // Step -2 joins step -1, step -1 the anchor.
  EXPECT_DOUBLE_EQ(chart->ItemAt(2).x2, 150);
  EXPECT_DOUBLE_EQ(chart->ItemAt(1).x2, 0);
  EXPECT_EQ(chart->ItemAt(1).data, 0x00FFFF);
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(chart->widget(), "path_chart"))).isNull());
  steps = make_path_steps(item(GRP_PATHS, "Small"), 0);
  draw_path_chart(chart, &steps);
  // The largest X or Y is 30, and 10 more would give 40, but the range expected is 50.
  EXPECT_DOUBLE_EQ(chart->Scale1X.RangeHigh, 50);
  EXPECT_DOUBLE_EQ(chart->ItemAt(0).x1, 3);
}

}  // namespace
