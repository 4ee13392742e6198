// The measurement editor's find tree and grids offscreen, opened on a stored
// program of five finds over a drawn picture: what a selection shows, how
// edits reach the find, Add and Delete, every list the grids offer, and what
// OK writes into the item file (against rows written by hand), Cancel, and
// the refusals of OK and Add.
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/find_expressions.h"
#include "app/vision/fudge_tables.h"
#include "app/vision/editor/measurement_editor.h"
#include "app/vision/mezure_group.h"
#include "shared/host_callbacks.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/vision/mezure_text_tags.h"
#include "box_watch.h"
#include "tests/run_folder.h"

namespace {

namespace fs = std::filesystem;

// Cells are numbered 0 to 44 and the tests address them by number. Property k of a Locate or Find
// sits in cell 14 + k; a Decision starts its properties at cell 24, so the place of a property
// depends on the tool.
constexpr int COLUMNS = 45;
const char* const CAPTIONS =
    "Condition. name. Type. title. ideal. tolerance. display. display_offs_x. display_offs_y. "
    "Input_Pane. Input_Byte. Output_Pane. fudge. Pol. xx. yy. nx. ny. angle. end_plus. "
    "end_minus. polarity. weight. contrast. v0. v1. v2. v3. v4. v5. v6. v7. v8. v9. rez0. rez1. "
    "rez2. rez3. rez4. rez5. rez6. rez7. rez8. rez9. rez10. ";
const char* const RULE = "----------------------------------------------------\n";

using Cells = std::map<int, std::string>;

// One "Mez_Table:" row of the item file: every one of the 45 cells followed
// by " | ".
std::string table_row(const Cells& cells) {
  std::string line;
  for (int c = 0; c < COLUMNS; c++) {
    auto at = cells.find(c);
    line += (at != cells.end() ? at->second : "") + " | ";
  }
  return line + "\n";
}

// A table block; a table without rows is its key line alone.
std::string block(const char* key, const char* captions, const std::vector<std::string>& rows) {
  // An empty table has no captions and no rule lines: block("Panes", "name. ", {}) is "Panes: "
  // and a line end. The expected files for empty tables depend on this form.
  if (rows.empty()) return std::string(key) + ": \n";
  std::string text = std::string(key) + ": \n" + RULE + key + "; " + captions + "\n" + RULE;
  for (const std::string& r : rows) text += r;
  return text + RULE;
}

// The names repeat the two entries of the Things table. In the colour grid, whose row 0 holds
// captions, Box lands in row 1 and Background in row 2.
const std::vector<std::string> default_colours = {"Box | 0.9 | 0.7 | 0.5 | 0.8 | \n",
                                                  "Background | 0.5 | 0.3 | 0.1 | 0.3 | \n"};

// The item file as stored; as the store writes it back (written), without
// the set-up lines and with a blank line at its end.
std::string item_file(const char* name, const std::vector<std::string>& rows,
                      const std::vector<std::string>& colours = default_colours,
                      bool panes_and_things = true, bool written = false) {
  std::string text = std::string("-{-----------------------------------------------------\n") +
                     "Name:  " + name + "\n" +
                     (written ? "" : "Setup_Version:  3.3484\nSetup_By:  Test\n") + "Obj_ID:  1\n" +
                     "Notes: \ndisplay_color: 65280\nCalibration: \n";
  text += block("Mez_Table", CAPTIONS, rows);
  const std::vector<std::string> panes = {"Main | \n", "Second | \n"};
  const std::vector<std::string> things = {"Box | \n", "Background | \n"};
  text += block("Panes", "name. ", panes_and_things ? panes : std::vector<std::string>{});
  text += block("Things", "name. ", panes_and_things ? things : std::vector<std::string>{});
  text += block("Colors", "name. HR. HY. S. I. ", colours);
  return text + "-}-----------------------------------------------------\n" + (written ? "\n" : "");
}

std::string written_file(const char* name, const std::vector<std::string>& rows,
                         const std::vector<std::string>& colours = default_colours) {
  return item_file(name, rows, colours, true, true);
}

// The five finds as stored: a Locate (property 2 in cell 16), a Find
// (cells 14..33), a Decision whose first condition names no find (the run
// stops there), a Blob_Locate (cells 14..17 and 24..37) and a find whose type
// names no tool (its cells from 24 on).
Cells locate_cells() {
  return {{1, "Edge"}, {2, "Locate"}, {3, "Edge title"}, {4, "Box"}, {5, "7"}, {10, "Main"},
          {11, "0"}, {14, "20"}, {15, "60"}, {16, "280"}, {17, "100"}, {18, "0"}, {19, "10"},
          {20, "10"}, {21, "0"}, {22, "0"}, {23, "60"}};
}
Cells find_cells() {
  return {{1, "Line"}, {2, "Find"}, {3, "Line title"}, {4, "Box"}, {5, "7"}, {10, "Second"},
          {11, "1"}, {14, "20"}, {15, "10"}, {16, "60"}, {17, "80"}, {18, "0"}, {19, "10"},
          {20, "10"}, {21, "0"}, {22, "0"}, {23, "30"}, {24, "(0) Standard"}};
}
Cells decision_cells() {
  // Cell 14 is the polarity here and not a property, unlike in a Locate or Find row. The
  // expression in cell 24 is property 0, and it fails at run time because no find is called Nope.
  Cells c = {{1, "Judge"}, {2, "Decision"}, {3, "Judge title"}, {14, "(2) Light Object"},
             {24, "{Nope.fi_xx}+1"}};
  // Fills cells 25 to 32 with "2" to "9", plain numbers that differ from one another, so a shifted
  // cell would show up in a comparison.
  for (int k = 1; k < 9; k++) c[24 + k] = std::to_string(k + 1);
  return c;
}
Cells blob_cells() {
  Cells c = {{1, "Blob"}, {2, "Blob_Locate"}, {3, "Blob title"}, {4, "Box"}, {5, "8, V+"},
             {14, "5"}, {15, "6"}, {16, "50"}, {17, "40"}};
  // Properties 0 to 3 stand in cells 14 to 17, and from property 4 on the offset changes to 20:
  // "b4" is in cell 24 and "b17" in cell 37. Each text carries its property number, which exposes
  // a mistake in the split.
  for (int k = 4; k < 18; k++) c[20 + k] = "b" + std::to_string(k);
  return c;
}
Cells gone_cells() {
  Cells c = {{1, "Gone"}, {2, "Gone_Tool"}, {3, "Gone title"}, {14, "(1) Dark Object"}};
  // Writes "g0" to "g19" into cells 24 to 43. The texts must survive opening and OK although no
  // tool describes them.
  for (int k = 0; k < 20; k++) c[24 + k] = "g" + std::to_string(k);
  return c;
}

// Reads in binary so that comparisons see the exact line ends. A file that cannot be opened gives
// an empty string, not an error.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes the column before the row, as Cells does, and converts the text to UTF-8 for comparison
// with plain strings.
std::string cell(TStringGrid* grid, int column, int row) {
  return static_cast<String>(grid->Cells[column][row]).utf8();
}


// Drives the one editor form through the real handlers. A test calls open or open_five first, then
// select_node, then edits grid cells or fires a button's OnClick. The form, the store group and
// the editor's globals outlive a test, so SetUp puts back what the tests depend on and a test that
// changes another global must restore it.
class MeasurementGrids : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    // The folder carries the test's name and is emptied first, so files left by an earlier run
    // cannot satisfy a check on what OK wrote.
    root = run_folder() / "vision" / "grids" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root / "mezures");
    register_mezure_group();
    group = store_group(GRP_MEZURE);
    str_set(group->folder, (root / "mezures").c_str(), sizeof group->folder);
    // The form is created once and reused by later tests in the same process; opening an item
    // brings it back to a known state.
    if (form_mez == nullptr) new Tform_mez(Application);
    for (int& s : display_switches) s = 0;
    // These two variables give the variable lists known entries, and "Gap" is the one the tests
    // bind to a property. EveryGridCellOffersItsList needs at least two.
    make_variable("Gap", 0, 0);
    make_variable("Offset", 0, 0);
    init_fudge_things();
    // Item files as the library writes them without a host's start: no
    // program version and no user stamped on them.
    vKey_Base.program_version = nullptr;
    vKey_Base.user_name = nullptr;
    show_mezure_tags();
  }
  void TearDown() override {
    // Tests of a refused OK end with the window still open, so it is hidden here before the next
    // test starts.
    if (form_mez != nullptr) form_mez->Hide();
  }

  // Stores the item file and its picture (dark above row 50, bright from
  // it), loads the group and opens the editor on the stored item.
  void open(const char* name, const std::string& text) {
    // The steps must keep this order: text and picture on disk, then the group load, then the
    // lookup by name, then the editor. An ASSERT that fails in here leaves open but not the
    // calling test, which then goes on with whatever item the editor held before.
    file = root / "mezures" / (std::string(name) + ".txt");
    // The unnamed stream closes at the end of this statement, so the text is complete on disk
    // before the group is loaded.
    std::ofstream(file, std::ios::binary) << text;
    QImage picture(120, 100, QImage::Format_RGB32);
    // The brightness step between rows 49 and 50 is the one edge in the picture.
    for (int y = 0; y < 100; y++)
      for (int x = 0; x < 120; x++)
        picture.setPixel(x, y, y < 50 ? qRgb(30, 30, 30) : qRgb(220, 220, 220));
    ASSERT_TRUE(picture.save(QString::fromStdString((root / "mezures" / (std::string(name) + ".bmp")).string()), "BMP"));
    load_group_items(group, GRP_MEZURE);
    sUser* item = get_item_by_name(GRP_MEZURE, name);
    ASSERT_NE(item, nullptr);
    open_measurement_editor(item);
  }
  void open_five() {
    open("Prog", item_file("Prog", {table_row(locate_cells()), table_row(find_cells()),
                                    table_row(decision_cells()), table_row(blob_cells()),
                                    table_row(gone_cells())}));
  }
  // Selects the tree node as a click would.
  void select_node(int node) {
    // Node 0 is the root and node n + 1 is find n, so select_node(2) shows find 1. The event loop
    // then gets a turn, so that work queued by the selection is finished before the test reads the
    // grids.
    form_mez->TreeList->SelectNode(node);
    run_for(0);
  }

  fs::path root, file;
  sAny_Group* group = nullptr;
  BoxWatch box;
};

TEST_F(MeasurementGrids, TheTreeHasTheRootAndOneChildPerFindAndHidesTheHeaderGrid) {
  open_five();
  Tform_mez* f = form_mez;
  TcxTreeList* tree = f->TreeList;
  ASSERT_EQ(tree->NodeCount(), 6);
  EXPECT_EQ(tree->NodeText(0, 0).utf8(), "Prog");
  // The node data holds the find's index as a number rather than a pointer, and -1 marks the root.
  // The selection handler can tell the two apart without looking at the text.
  EXPECT_EQ(reinterpret_cast<intptr_t>(tree->NodeData(0)), -1);
  const char* names[5] = {"Edge", "Line", "Judge", "Blob", "Gone"};
  for (int n = 0; n < 5; n++) {
    SCOPED_TRACE(n);
    EXPECT_EQ(tree->NodeParent(n + 1), 0);
    EXPECT_EQ(tree->NodeText(n + 1, 0).utf8(), names[n]);
    EXPECT_EQ(reinterpret_cast<intptr_t>(tree->NodeData(n + 1)), n);
  }
  auto* view = qobject_cast<QTreeWidget*>(tree->widget());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->topLevelItem(0)->isExpanded());
  EXPECT_FALSE(f->hed_grid->Visible);
  // Two globals describe different things: grid_find_num is the find whose texts fill the grids,
  // -1 while there is none, whereas amez_shown_num is already 0 right after opening.
  EXPECT_EQ(grid_find_num, -1);
  EXPECT_EQ(amez_shown_num, 0);
  EXPECT_EQ(tree->Columns(0)->Width, tree->Width / 2);
}

TEST_F(MeasurementGrids, ASelectionRunsTheProgramAndShowsTheFindInTheThreeGrids) {
  open_five();
  Tform_mez* f = form_mez;
  // A stale result that only a run replaces.
  editor_find_at(1)->run_ms = -5;
  // The time was set to -5, a value no run yields, so a result of zero or more shows that
  // selecting the node ran the program.
  select_node(2);
  EXPECT_EQ(selected_find_num, 1);
  EXPECT_EQ(amez_shown_num, 1);
  EXPECT_EQ(grid_find_num, 1);
  const mez_find* line = editor_find_at(1);
  EXPECT_GE(line->run_ms, 0) << "the selection ran the program";
  EXPECT_TRUE(f->hed_grid->Visible);
  for (TAdvStringGrid* grid : {f->hed_grid, f->props_grid, f->rez_grid}) {
    EXPECT_EQ(grid->ColCount, 4);
    EXPECT_EQ(grid->RowCount, 30);
    // The four columns take 2 + 2 + 1 + 1 = 6 shares of the width left after 30 pixels. At a grid
    // width of 630, for example, a share is 100 and the columns are 200, 200, 100 and 100 wide.
    const int width = (grid->Width - 30) / 6;
    EXPECT_EQ(grid->DefaultColWidth, width);
    const int widths[4] = {2 * width, 2 * width, width, width};
    for (int c = 0; c < 4; c++) EXPECT_EQ(grid->ColWidths[c], widths[c]) << c;
  }
  // Fifteen header rows, the label tags with their blanks.
  const char* tags[15] = {"hd_condition", "hd_name  ", "hd_type  ", "hd_title ", "hd_ideal  ",
                          "hd_ctype  ", "hd_sensitivity  ", "hd_display ", "hd_display_ofs_x",
                          "hd_display_ofs_y", "hd_Pane_In  ", "hd_In_Byte  ", "hd_Pane_Out ",
                          "hd_fudge ", "hd_Polarity"};
  for (int r = 0; r < 15; r++) {
    SCOPED_TRACE(r);
    EXPECT_EQ(cell(f->hed_grid, 0, r), tags[r]);
    // Name, type and title are compared with the find's own fields and the other rows with its
    // cell texts. The difference matters after an edit, since a name is cut to its field while the
    // cell text keeps more.
    const std::string expected = r == 1 ? line->name : r == 2 ? line->type_name : r == 3 ? line->title : line->cell_texts[r];
    EXPECT_EQ(cell(f->hed_grid, 1, r), expected);
  }
  EXPECT_EQ(cell(f->hed_grid, 1, 10), "Second");
  EXPECT_EQ(cell(f->hed_grid, 0, 15), "");
  // One property row each; a value only beside an expression.
  char value[40];
  const mezure_tool* tool = tool_named("Find");
  for (int k = 0; k < tool->n_props; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(cell(f->props_grid, 0, k), tool->prop_labels[k].text);
    EXPECT_EQ(cell(f->props_grid, 1, k), line->prop_texts[k]);
    std::snprintf(value, sizeof value, "%.15g", line->prop_values[k]);
    // The value column stays blank for plain numbers, which would just repeat the text. "%.15g" is
    // the format the grid uses, so the comparison is on the exact text.
    EXPECT_EQ(cell(f->props_grid, 2, k), is_find_expression(line->prop_texts[k]) ? value : "");
  }
  EXPECT_EQ(cell(f->props_grid, 2, 10), "0") << "\"(0) Standard\" counts as an expression";
  EXPECT_EQ(cell(f->props_grid, 2, 0), "");
  // The grid has 30 rows whatever the tool, so the first row past the tool's properties must be
  // blank and hold nothing from a longer tool shown before.
  EXPECT_EQ(cell(f->props_grid, 0, tool->n_props), "");
  // Five result rows.
  const char* results[5] = {"tl_time", "tl_errors", "tl_score", "tl_result", "tl_adj"};
  for (int r = 0; r < 5; r++) EXPECT_EQ(cell(f->rez_grid, 0, r), results[r]);
  std::snprintf(value, sizeof value, "%.15g", line->result);
  EXPECT_EQ(cell(f->rez_grid, 2, 3), value);
  std::snprintf(value, sizeof value, "%.15g", line->run_ms);
  EXPECT_EQ(cell(f->rez_grid, 2, 0), value);

  // The Decision find failed: its message in row 1, its expression's value
  // beside the expression.
  select_node(3);
  const mez_find* judge = editor_find_at(2);
  // Checked first because two empty texts would also compare equal and prove nothing about the
  // message row.
  ASSERT_NE(judge->error_text[0], 0);
  EXPECT_EQ(cell(f->rez_grid, 1, 1), judge->error_text);
  EXPECT_EQ(cell(f->props_grid, 1, 0), "{Nope.fi_xx}+1");
  std::snprintf(value, sizeof value, "%.15g", judge->prop_values[0]);
  EXPECT_EQ(cell(f->props_grid, 2, 0), value);
  EXPECT_EQ(cell(f->props_grid, 2, 1), "") << "a plain number shows no value";
  run_for(50);
  save_grab(f->widget(), "measurement_editor_grids");
}

TEST_F(MeasurementGrids, LabelCellsAreFixedAndEveryCellIsBlueOnTheWindowColour) {
  open_five();
  select_node(1);
  Tform_mez* f = form_mez;
  for (TAdvStringGrid* grid : {f->hed_grid, f->props_grid, f->rez_grid})
    for (int column = 0; column < 4; column++) {
      SCOPED_TRACE(column);
      // Label columns repeat with a period of four, so 0, 4, 8 and 12 are fixed, although these
      // grids show just columns 0 to 3. The loop below checks the numbers past the visible ones.
      EXPECT_EQ(is_fixed_cell(grid, column, 3), column % 4 == 0);
      TBrush brush;
      // Red is a starting colour that the handler must replace; with clWindow here, a handler that
      // did nothing would pass.
      brush.Color = clRed;
      TFont font;
      // The row, here 3, comes before the column in this call, the other way round from
      // is_fixed_cell above.
      grid->OnGetCellColor(grid, 3, column, 0, &brush, &font);
      EXPECT_EQ(brush.Color, clWindow);
      EXPECT_EQ(font.Color, clBlue);
    }
  for (int kind = 1; kind <= 3; kind++) {
    // The query answers by kind: 1 gives the text colour, 2 the background and 3 gives 0. The
    // three grids must agree.
    const int expected = kind == 1 ? clBlue : kind == 2 ? clWindow : 0;
    EXPECT_EQ(header_grid_cell_query(f->hed_grid, 1, 0, kind), expected);
    EXPECT_EQ(colour_grid_cell_query(f->cgrid, 0, 1, kind), expected);
    EXPECT_EQ(property_grid_cell_query(f->props_grid, 3, 1, kind), expected);
  }
  for (int c : {4, 8, 12}) EXPECT_TRUE(is_fixed_cell(f->props_grid, c, 0)) << c;
  // A label cell opens no editor.
  auto* view = qobject_cast<QTableWidget*>(f->props_grid->widget());
  ASSERT_NE(view, nullptr);
  // Qt opens an in-place editor as a child of the viewport, so the search for a line edit there
  // tells whether the cell accepted editing.
  view->editItem(view->item(0, 0));
  EXPECT_EQ(view->viewport()->findChild<QLineEdit*>(), nullptr);
  view->editItem(view->item(0, 1));
  EXPECT_NE(view->viewport()->findChild<QLineEdit*>(), nullptr) << "a value cell opens its editor";
}

TEST_F(MeasurementGrids, TheRootAppliesAndRunsNothingAndANotReadyEditorIgnoresSelections) {
  open_five();
  Tform_mez* f = form_mez;
  select_node(2);
  f->hed_grid->Cells[1][3] = String("Renamed title");
  editor_find_at(1)->run_ms = -5;
  // Selecting the root first moves pending grid edits into find 1 and then clears the selection.
  // Nothing replaces the grids' contents, which is why grid_find_num stays 1 and the grids stay
  // tied to that find.
  select_node(0);
  EXPECT_STREQ(editor_find_at(1)->title, "Renamed title") << "pending edits applied";
  EXPECT_EQ(selected_find_num, -1);
  EXPECT_EQ(amez_shown_num, -1);
  EXPECT_EQ(grid_find_num, 1);
  EXPECT_EQ(editor_find_at(1)->run_ms, -5) << "the root does not run";
  EXPECT_EQ(cell(f->hed_grid, 1, 1), "Line") << "the grids keep the former find";

  // With the flag at 0 a selection must not even apply edits: "Not yet" stays in the grid and the
  // find keeps "Renamed title".
  mez_editor_ready = 0;
  f->hed_grid->Cells[1][3] = String("Not yet");
  select_node(4);
  EXPECT_EQ(selected_find_num, -1);
  EXPECT_EQ(grid_find_num, 1);
  EXPECT_STREQ(editor_find_at(1)->title, "Renamed title");
  // The flag is a global, so it is set back for the tests that run after this one in the same
  // process.
  mez_editor_ready = 1;
}

TEST_F(MeasurementGrids, EditsReachTheFindOnApplySelectionAndAreCutToTheirFields) {
  open_five();
  Tform_mez* f = form_mez;
  select_node(1);
  // A hundred characters exceed the find's name field, which holds 79, but fit a cell text, which
  // holds 899. One edit therefore checks both limits.
  const std::string hundred(100, 'n');
  f->hed_grid->Cells[1][1] = String(hundred);
  f->hed_grid->Cells[1][5] = String("8, V+");
  f->hed_grid->Cells[1][14] = String("(1) Dark Object");
  f->hed_grid->Cells[1][10] = String("Second");
  f->hed_grid->Cells[1][11] = String("2");
  f->props_grid->Cells[1][0] = String("33");
  f->props_grid->Cells[3][2] = String("Gap");
  // This cell and the value column beside an expression are output. Apply fills them again from
  // the find, so what is typed there is lost.
  f->rez_grid->Cells[1][0] = String("typed into the results");
  f->props_grid->Cells[2][0] = String("typed beside");
  f->Button1->OnClick(f->Button1);
  const mez_find* edge = editor_find_at(0);
  EXPECT_EQ(std::string(edge->name), hundred.substr(0, 79));
  EXPECT_EQ(std::string(edge->cell_texts[1]), hundred) << "the cell keeps 899";
  EXPECT_STREQ(edge->cell_texts[5], "8, V+");
  // The number of a choice text is the one it begins with, so "8, V+" gives 8. "(1) Dark Object"
  // begins with a parenthesis and gives 0 below, so the polarity has to be taken from its text.
  EXPECT_EQ(edge->cell_values[5], 8);
  EXPECT_STREQ(edge->cell_texts[14], "(1) Dark Object");
  EXPECT_EQ(edge->cell_values[14], 0);
  // The input pane is chosen by name and kept as its place in the Panes table: "Second" is entry
  // 1, counted from 0. The output pane is typed as a number.
  EXPECT_EQ(edge->input_pane, 1);
  EXPECT_EQ(edge->output_pane, 2);
  EXPECT_STREQ(edge->prop_texts[0], "33");
  EXPECT_STREQ(edge->prop_vars[2], "Gap");
  EXPECT_EQ(cell(f->hed_grid, 1, 1), hundred.substr(0, 79)) << "Apply shows the find again";
  EXPECT_EQ(cell(f->rez_grid, 1, 0), "") << "the result grid is never read";
  EXPECT_EQ(cell(f->props_grid, 2, 0), "");
  EXPECT_EQ(f->TreeList->NodeText(1, 0).utf8(), "Edge") << "the node keeps its text until a refill";

  // A type changed and applied reads the new tool's rows.
  f->hed_grid->Cells[1][2] = String("Decision");
  f->props_grid->Cells[1][8] = String("{Edge.loc_xx}");
  select_node(2);
  EXPECT_STREQ(editor_find_at(0)->type_name, "Decision");
  EXPECT_STREQ(editor_find_at(0)->prop_texts[8], "{Edge.loc_xx}");
}

TEST_F(MeasurementGrids, AddAndDeleteWorkAtTheShownFindOnly) {
  open_five();
  Tform_mez* f = form_mez;
  // Both buttons work on grid_find_num, which is -1 until a node is selected, so neither may
  // change the program here.
  f->But_Add->OnClick(f->But_Add);
  f->But_Del->OnClick(f->But_Del);
  EXPECT_EQ(editor_find_count(), 5) << "nothing before a find is shown";

  select_node(3);
  f->hed_grid->Cells[1][3] = String("Judged");
  // Add inserts an empty find before the shown one: Judge moves from index 2 to 3. Pending edits
  // must be applied before the move, or "Judged" would end up in the wrong find or be lost.
  f->But_Add->OnClick(f->But_Add);
  ASSERT_EQ(editor_find_count(), 6);
  const mez_find* added = editor_find_at(2);
  EXPECT_STREQ(added->name, "");
  EXPECT_STREQ(added->type_name, "");
  EXPECT_EQ(added->prop_values[0], 0);
  EXPECT_STREQ(editor_find_at(3)->name, "Judge");
  EXPECT_STREQ(editor_find_at(3)->title, "Judged") << "edits kept before the insert";
  EXPECT_EQ(f->TreeList->NodeCount(), 7);
  EXPECT_EQ(f->TreeList->NodeText(3, 0).utf8(), "");
  EXPECT_FALSE(f->hed_grid->Visible);
  // Add refills the tree and shows no find, so the grids cannot write their old texts into a find
  // whose index has shifted. A node has to be selected again before the next Add or Delete.
  EXPECT_EQ(grid_find_num, -1);
  EXPECT_EQ(selected_find_num, 2);

  select_node(3);
  f->hed_grid->Cells[1][1] = String("lost with it");
  // Delete removes the shown find together with its unapplied edits; the text typed above must not
  // land in the find that moves into its place.
  f->But_Del->OnClick(f->But_Del);
  ASSERT_EQ(editor_find_count(), 5);
  EXPECT_STREQ(editor_find_at(2)->name, "Judge") << "the former find 3 is find 2";
  EXPECT_EQ(f->TreeList->NodeCount(), 6);
  EXPECT_EQ(grid_find_num, -1);
}

TEST_F(MeasurementGrids, DeletingTheOnlyFindLeavesTheRootAlone) {
  open("One", item_file("One", {table_row(locate_cells())}));
  select_node(1);
  form_mez->But_Del->OnClick(form_mez->But_Del);
  EXPECT_EQ(editor_find_count(), 0);
  ASSERT_EQ(form_mez->TreeList->NodeCount(), 1);
  EXPECT_EQ(form_mez->TreeList->NodeText(0, 0).utf8(), "One");
}

TEST_F(MeasurementGrids, EveryGridCellOffersItsList) {
  open_five();
  Tform_mez* f = form_mez;
  std::vector<std::string> variables;
  for (int i = 0; i < num_in_buffer(&buf_Vars); i++) variables.emplace_back(nth_variable(i)->name);
  // An empty list in a case below means a plain editor, so an empty variable list would silently
  // turn those cases into the opposite check.
  ASSERT_GE(variables.size(), 2u);
  std::vector<std::string> tools;
  for (const mezure_tool* t : mezure_tools) tools.emplace_back(t->name);
  using List = std::vector<std::string>;
  const List things = {"Box", "Background"}, panes = {"Main", "Second"};
  const List classes = {"4, V", "8, V+", "7, HSV", "23, HS2V", "3, HS", "128, R", "256, G", "512, B"};
  const List polarity = {"(1) Dark Object", "(2) Light Object", "(4) Any Object"};
  const List edges = {"Dark_To_Light", "Light_To_Dark", "Any"};
  const List weights = {"(0) Strongest", "(1) Earliest"};
  const List none;
  // One stored anchor and one list of anchors.
  const struct {
    int group;
    const char* name;
  } stored[] = {{45, "Cap_Anchor"}, {46, "Cap_Anchors"}};
  for (const auto& a : stored) {
    sAny_Group* g = store_group(a.group);
    const fs::path folder = root / std::to_string(a.group);
    fs::create_directories(folder);
    str_set(g->folder, folder.c_str(), sizeof g->folder);
    std::ofstream(folder / (std::string(a.name) + ".txt"))
        << "-{-----------------------------------------------------\nName:  " << a.name
        << "\nSetup_Version:  3.3484\nSetup_By:  Test\nObj_ID:  1\nNotes: \n"
        << "-}-----------------------------------------------------\n";
    load_group_items(g, a.group);
  }
  const List anchors = {"Cap_Anchor"}, anchor_lists = {"Cap_Anchors"};
  // The table gives the row before the column, while OnGetEditorType takes the column first. The
  // cases also fix how tool names match: "Find  " with trailing blanks counts as Find, "find" in
  // lower case does not. Column 3 of the property grid offers variables even where column 1 has a
  // plain editor, as in row 7 of a Decision.
  struct Case {
    const char* grid;
    const char* tool;
    int row, column;
    List entries;  // empty: a plain editor
  } cases[] = {
      {"hed", "Find", 0, 1, variables}, {"hed", "Find", 2, 1, tools}, {"hed", "Find", 4, 1, things},
      {"hed", "Find", 5, 1, classes}, {"hed", "Find", 10, 1, panes},
      {"hed", "Find", 13, 1, {"TIP", "BTNK"}}, {"hed", "Find", 14, 1, polarity},
      {"hed", "Find", 1, 1, none}, {"hed", "Find", 3, 1, none}, {"hed", "Find", 6, 1, none},
      {"hed", "Find", 0, 2, none}, {"hed", "Find", 15, 1, none},
      {"rez", "Find", 0, 1, variables}, {"rez", "Find", 14, 1, polarity}, {"rez", "Find", 1, 2, none},
      {"props", "Find", 7, 1, edges}, {"props", "Find", 7, 2, edges}, {"props", "Find", 7, 3, variables},
      {"props", "Find", 8, 1, weights}, {"props", "Find", 10, 1, {"(0) Standard", "(1) Via Ends", "(2) Simple"}},
      {"props", "Find", 9, 1, none}, {"props", "Find", 0, 3, variables},
      {"props", "Locate", 7, 1, edges}, {"props", "Find_3rds", 8, 1, weights},
      {"props", "Decision", 7, 1, none}, {"props", "Decision", 7, 3, variables},
      {"props", "Gross_Locate", 9, 1, {"Later", "Earlier"}},
      {"props", "Gross_Locate", 7, 1, edges},
      {"props", "Teach_Anchor", 10, 1, anchors}, {"props", "Find_Anchor", 11, 1, anchor_lists},
      {"props", "Teach_Anchor", 11, 1, none}, {"props", "Find_Anchor", 10, 1, none},
      {"props", "Blob_Locate", 8, 1, {"(0) Blob_Mid", "(1) Blob_Top", "(2) Blob_Bot"}},
      {"props", "Blob_Locate", 9, 1, {"(0) Sel_Biggest", "(1) Sel_Max_Y", "(2) Sel_Min_Y"}},
      {"props", "Blob_Locate", 10, 1, {"(0) As_Table", "(1) As_Bright", "(2) algo_Dark"}},
      {"props", "Blob_Locate", 7, 1, none},
      {"props", "Cracks_Loc", 8, 1, {"(1) Vertical", "(2) Horizontal", "(4) Vertical+Horizontal"}},
      {"props", "Filter", 7, 1, {"(1) Vertical", "(2) Horizontal", "(4) Vertical+Horizontal"}},
      {"props", "Filter", 8, 1, none},
      {"props", "Find  ", 10, 1, {"(0) Standard", "(1) Via Ends", "(2) Simple"}},
      {"props", "find", 10, 1, none},
      {"cgrid", "Find", 1, 0, things}, {"cgrid", "Find", 1, 1, none},
  };
  select_node(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.grid) + " " + c.tool + " row " + std::to_string(c.row) +
                 " column " + std::to_string(c.column));
    // The type as typed into the header, not applied.
    f->hed_grid->Cells[1][2] = String(c.tool);
    TAdvStringGrid* grid = std::string(c.grid) == "hed"     ? f->hed_grid
                           : std::string(c.grid) == "rez"   ? f->rez_grid
                           : std::string(c.grid) == "props" ? f->props_grid
                                                            : f->cgrid;
    grid->ClearComboString();
    // The leftover entry proves that the handler empties the list before filling it; otherwise
    // "stale" would head the offered entries.
    grid->AddComboString(String("stale"));
    // Starts from a kind that no case expects, so the handler must set it for plain cells as well.
    TEditorType kind = edNumeric;
    grid->OnGetEditorType(grid, c.column, c.row, kind);
    if (c.entries.empty()) {
      EXPECT_EQ(kind, edNormal);
      continue;
    }
    EXPECT_EQ(kind, edComboEdit);
    List offered;
    for (const String& s : grid->combo_items()) offered.push_back(s.utf8());
    EXPECT_EQ(offered, c.entries);
  }
  // The type typed but not applied: the rows still show the Find's labels.
  EXPECT_EQ(cell(f->props_grid, 0, 0), "fi_xx");
}

TEST_F(MeasurementGrids, AnItemWithoutThingsOrPanesOffersEmptyLists) {
  open("Bare", item_file("Bare", {table_row(locate_cells())}, {}, false));
  select_node(1);
  Tform_mez* f = form_mez;
  struct Case {
    TAdvStringGrid* grid;
    int row, column;
  } cases[] = {{f->hed_grid, 4, 1}, {f->hed_grid, 10, 1}, {f->cgrid, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Having nothing to offer still gives a combo editor, with an empty list. That differs from a
    // cell without a list, which gets a plain editor, and the leftover entry must be gone here
    // too.
    c.grid->AddComboString(String("stale"));
    TEditorType kind = edNormal;
    c.grid->OnGetEditorType(c.grid, c.column, c.row, kind);
    EXPECT_EQ(kind, edComboEdit);
    EXPECT_TRUE(c.grid->combo_items().empty());
  }
}

TEST_F(MeasurementGrids, OkWritesTheRowsAndColoursAsLaidOut) {
  open_five();
  Tform_mez* f = form_mez;
  const std::string before = file_text(file);
  // Property 2 of the Locate find gets a variable.
  select_node(1);
  // Column 3 holds the variable and column 1 the text. On writing they are joined in one cell, so
  // property 2, stored as "280", becomes "Gap=280" in cell 16.
  f->props_grid->Cells[3][2] = String("Gap");
  // The colour grid with an empty row between two classes.
  ASSERT_EQ(f->cgrid->RowCount, MEZ_COLOUR_GRID_ROWS);
  EXPECT_EQ(cell(f->cgrid, 0, 0), "name.");
  EXPECT_EQ(cell(f->cgrid, 0, 2), "Background");
  // Blanking the Background row leaves a gap before Wood in row 3. The written Colors table must
  // skip the gap and list Wood straight after Box.
  for (int c = 0; c < 5; c++) f->cgrid->Cells[c][2] = String("");
  const char* wood[5] = {"Wood", "1", "2", "3", "4"};
  for (int c = 0; c < 5; c++) f->cgrid->Cells[c][3] = String(wood[c]);
  f->but_ok->OnClick(f->but_ok);
  EXPECT_FALSE(f->Visible);

  Cells locate = locate_cells();
  locate[16] = "Gap=280";
  // The Find's results as the run wrote them, "%8.05f".
  Cells line = find_cells();
  const mez_find* found = editor_find_at(1);
  // Properties 11 to 19 of a Find are results, so they are missing from the stored row and appear
  // in cells 25 to 33 after a run. They are taken from the find because they depend on the
  // picture; a result of 0 is written as " 0.00000", padded to eight characters.
  for (int k = 11; k < 20; k++) {
    char text[40];
    std::snprintf(text, sizeof text, "%8.05f", found->prop_values[k]);
    line[14 + k] = text;
  }
  const std::string expected =
      written_file("Prog", {table_row(locate), table_row(line), table_row(decision_cells()),
                         table_row(blob_cells()), table_row(gone_cells())},
                {"Box | 0.9 | 0.7 | 0.5 | 0.8 | \n", "Wood | 1 | 2 | 3 | 4 | \n"});
  EXPECT_EQ(file_text(file), expected);
  EXPECT_NE(file_text(file), before);

  // A new opening builds the same finds.
  std::vector<mez_find> kept(5);
  // Whole copies are kept because the second opening builds the editor's finds anew, and pointers
  // from editor_find_at would then show the new contents on both sides.
  for (int i = 0; i < 5; i++) kept[i] = *editor_find_at(i);
  load_group_items(group, GRP_MEZURE);
  open_measurement_editor(get_item_by_name(GRP_MEZURE, "Prog"));
  ASSERT_EQ(editor_find_count(), 5);
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    const mez_find* again = editor_find_at(i);
    EXPECT_STREQ(again->name, kept[i].name);
    EXPECT_STREQ(again->type_name, kept[i].type_name);
    EXPECT_STREQ(again->title, kept[i].title);
    for (int c = 0; c < MEZ_FIXED_CELLS; c++) EXPECT_STREQ(again->cell_texts[c], kept[i].cell_texts[c]) << c;
    // The loop also covers the Gone_Tool find, so find_tool_by_type must return a usable tool for
    // a type that names none.
    for (int k = 0; k < find_tool_by_type(again)->n_props; k++) {
      EXPECT_STREQ(again->prop_texts[k], kept[i].prop_texts[k]) << k;
      EXPECT_STREQ(again->prop_vars[k], kept[i].prop_vars[k]) << k;
    }
  }
}

TEST_F(MeasurementGrids, AProgramWithoutFindsWritesAnEmptyTableAndTheColours) {
  open("Empty", item_file("Empty", {table_row(locate_cells())}));
  select_node(1);
  form_mez->But_Del->OnClick(form_mez->But_Del);
  form_mez->but_ok->OnClick(form_mez->but_ok);
  // Without finds the Mez_Table block is its key line alone, while panes, things and colours are
  // written as before.
  EXPECT_EQ(file_text(file), written_file("Empty", {}));
}

TEST_F(MeasurementGrids, CancelLeavesTheFileByteForByte) {
  open_five();
  const std::string before = file_text(file);
  select_node(2);
  form_mez->hed_grid->Cells[1][1] = String("Changed");
  // Apply changes the editor's copy of the find, not the stored item. Doing it before Cancel shows
  // that edits already applied are dropped as well.
  form_mez->Button1->OnClick(form_mez->Button1);
  form_mez->but_cancel->OnClick(form_mez->but_cancel);
  EXPECT_FALSE(form_mez->Visible);
  EXPECT_EQ(file_text(file), before);
}

// 42 stored rows: the program holds the first 40.
std::string long_program() {
  std::vector<std::string> rows;
  // The name and cell 24 both carry the row number, so a row that is lost, doubled or out of order
  // shows in the comparison.
  for (int r = 0; r < 42; r++) {
    Cells c = decision_cells();
    c[1] = "R" + std::to_string(r);
    c[24] = std::to_string(r);
    rows.push_back(table_row(c));
  }
  return item_file("Long", rows);
}

TEST_F(MeasurementGrids, AddToAFullProgramIsRefusedWithAMessage) {
  open("Long", long_program());
  ASSERT_EQ(editor_find_count(), 40);
  select_node(3);
  // Armed before the click because the message appears while the handler is running; its text is
  // read right afterwards.
  box.arm();
  form_mez->But_Add->OnClick(form_mez->But_Add);
  EXPECT_NE(box.text.find("40"), std::string::npos) << box.text;
  EXPECT_EQ(editor_find_count(), 40);
  // The first and last finds around the insertion point are checked because a refused Add must not
  // have shifted anything before it noticed that the program was full.
  EXPECT_STREQ(editor_find_at(2)->name, "R2");
  EXPECT_STREQ(editor_find_at(39)->name, "R39");
  EXPECT_EQ(grid_find_num, 2) << "the find stays shown";
}

TEST_F(MeasurementGrids, OkKeepsTheRowsAfterTheFortiethBehindTheRowsItWrites) {
  open("Long", long_program());
  select_node(1);
  // Deletes R0, leaving 39 finds in the editor. OK must write R1 to R39 and then the stored rows
  // R40 and R41, which the editor did not hold: 41 rows in all.
  form_mez->But_Del->OnClick(form_mez->But_Del);
  form_mez->but_ok->OnClick(form_mez->but_ok);
  std::vector<std::string> rows;
  for (int r = 1; r < 42; r++) {
    Cells c = decision_cells();
    c[1] = "R" + std::to_string(r);
    c[24] = std::to_string(r);
    rows.push_back(table_row(c));
  }
  EXPECT_EQ(file_text(file), written_file("Long", rows));
}

TEST_F(MeasurementGrids, OkRefusesARowThatDoesNotFitAndNamesTheFind) {
  open_five();
  const std::string before = file_text(file);
  select_node(2);
  // Each text fits its own property field, but the two together put 1200 characters into one row,
  // more than a row can take. The refusal thus comes from the length of the row and not from a
  // single cell.
  form_mez->props_grid->Cells[1][0] = String(std::string(600, '1'));
  form_mez->props_grid->Cells[1][1] = String(std::string(600, '2'));
  box.arm();
  form_mez->but_ok->OnClick(form_mez->but_ok);
  EXPECT_NE(box.text.find("Line"), std::string::npos) << box.text;
  EXPECT_TRUE(form_mez->Visible);
  EXPECT_EQ(file_text(file), before);
  // The table in memory is checked as well as the file, since a row refused halfway could leave
  // the stored item partly overwritten. Find 1 still has its first property, "20", in cell 14.
  EXPECT_EQ(table_rows(item_table(get_item_by_name(GRP_MEZURE, "Prog"), "Mez_Table:")), 5)
      << "the stored rows are untouched";
  EXPECT_STREQ(bline_cell(table_row_at(item_table(get_item_by_name(GRP_MEZURE, "Prog"), "Mez_Table:"), 1), 14),
               "20");
}

TEST_F(MeasurementGrids, OkWithoutAStoredItemSaysSoAndKeepsTheWindow) {
  open_five();
  // OK looks up the stored item by this name, so changing it makes the lookup fail. The item must
  // be reported by that name, and no new file may be created for it.
  str_set(mezure_item.Name, "Renamed_Away", sizeof mezure_item.Name);
  box.arm();
  form_mez->but_ok->OnClick(form_mez->but_ok);
  EXPECT_NE(box.text.find("Renamed_Away"), std::string::npos) << box.text;
  EXPECT_TRUE(form_mez->Visible);
  EXPECT_FALSE(fs::exists(root / "mezures" / "Renamed_Away.txt"));
}

TEST_F(MeasurementGrids, AFormattedPropertyCellHoldsTheVariableAndTheText) {
  // Static storage starts zeroed and keeps this large struct off the stack.
  static mez_find f{};
  // The equals sign is written when there is a variable, even with an empty text, which gives
  // "v=". Without a variable the text goes out unchanged, including an equals sign of its own, as
  // in "a=b".
  struct Case {
    const char* var;
    const char* text;
    const char* cell;
  } cases[] = {{"Gap", "280", "Gap=280"}, {"", "280", "280"}, {"", "a=b", "a=b"}, {"v", "", "v="}};
  char out[MEZ_TEXT_SIZE];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    std::strcpy(f.prop_vars[3], c.var);
    std::strcpy(f.prop_texts[3], c.text);
    EXPECT_TRUE(format_property_cell(out, 3, &f));
    EXPECT_STREQ(out, c.cell);
  }
  // 500 characters, the equals sign and another 500 make 1001. The function must report the misfit
  // by returning false and still leave a terminated text, cut to the 899 characters that out can
  // hold.
  std::memset(f.prop_vars[3], 'v', 500);
  f.prop_vars[3][500] = 0;
  std::memset(f.prop_texts[3], 't', 500);
  f.prop_texts[3][500] = 0;
  EXPECT_FALSE(format_property_cell(out, 3, &f)) << "1001 characters do not fit 899";
  EXPECT_EQ(std::strlen(out), 899u);
}

}  // namespace
