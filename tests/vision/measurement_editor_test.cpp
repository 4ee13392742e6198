// The measurement editor window offscreen: its layout, each event reaching
// the function it forwards to, the Next button's numbering over a picture
// folder, and the fixed look of every fourth column of the find grids.
#include "app/vision/editor/measurement_editor.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/tools/measurement_tools.h"
#include "app/vision/picture_lists.h"
#include "shared/text_utils.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/vision/mezure_text_tags.h"
#include "tests/run_folder.h"

namespace {

namespace fs = std::filesystem;

// Writes a picture of one colour. The widths differ from picture to picture, and the tests tell by
// the width which one was loaded.
void write_bitmap(const fs::path& p, QRgb colour, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(p.string()), "BMP")) << p;
}

// A pics item "Shots" with the pictures 1.bmp (red, 30 wide), 2.bmp (green,
// 40 wide) and 3.bmp (blue, 50 wide), and the editor window.
class MeasurementEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    // A folder for each test, named after it and emptied first, so that no picture or item of an
    // earlier run is counted.
    root = run_folder() / "vision" / "editor" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root / "pics" / "Shots");
    register_pics_group();
    sAny_Group* group = store_group(GRP_PICS);
    // The group must point at the test's folder before it is loaded, or the items of another
    // folder would be read.
    str_set(group->folder, (root / "pics").c_str(), sizeof group->folder);
    std::ofstream(root / "pics" / "Shots.txt")
        << "-{-----------------------------------------------------\nName:  Shots\n"
        << "Setup_Version:  3.3484\nSetup_By:  Test\nObj_ID:  1\nNotes: \n"
        << "-}-----------------------------------------------------\n";
    load_group_items(group, GRP_PICS);
    write_bitmap(root / "pics" / "Shots" / "1.bmp", qRgb(255, 0, 0), 30, 20);
    write_bitmap(root / "pics" / "Shots" / "2.bmp", qRgb(0, 255, 0), 40, 20);
    write_bitmap(root / "pics" / "Shots" / "3.bmp", qRgb(0, 0, 255), 50, 20);
    // An editor window of its own: a start before or the opener may have
    // laid out and filled the one there is.
    if (form_mez != nullptr) form_mez->Hide();
    // The new window gets Application as its owner, so the test does not delete it. The tests then
    // reach it through form_mez.
    new Tform_mez(Application);
    // The picture number and the display switches are globals that outlive a window, so a test
    // before would otherwise decide where this one starts.
    editor_picture_number = 0;
    for (int& s : display_switches) s = 0;
    show_mezure_tags();
  }
  fs::path root;
};

// Pins the sizes, the grid dimensions and the first state of the window; the three find grids
// share one shape of 20 columns by 6 rows.
TEST_F(MeasurementEditor, TheLayoutHoldsItsControls) {
  Tform_mez* f = form_mez;
  EXPECT_EQ(f->pan_apic->Width, 591);
  EXPECT_EQ(f->pan_props->Width, 369);
  EXPECT_EQ(f->hed_grid->Height, 138);
  EXPECT_EQ(f->rez_grid->Height, 144);
  EXPECT_EQ(f->pan_bot->Height, 237);
  for (TAdvStringGrid* grid : {f->hed_grid, f->props_grid, f->rez_grid}) {
    EXPECT_EQ(grid->ColCount, 20);
    EXPECT_EQ(grid->RowCount, 6);
  }
  EXPECT_EQ(f->MouseGrid->ColCount, 2);
  EXPECT_EQ(f->MouseGrid->RowCount, 5);
  EXPECT_EQ(f->Select_Pic_List->Text().utf8(), "List");
  EXPECT_FALSE(f->rchart1->Visible) << "hidden until a picture is shown";
  EXPECT_EQ(f->ListPages->PageCount(), 2);
  EXPECT_EQ(f->Pages->PageCount(), 2);
  EXPECT_EQ(f->PopupMenu1->Items.size(), 2u);
  EXPECT_EQ(f->Single_Button->Hint.get().utf8(), "Display - Up = Multiple , Down = Single");
}

TEST_F(MeasurementEditor, NextShowsPictureOneFirstAndWraps) {
  Tform_mez* f = form_mez;
  f->Show();
  // The list is filled by its drop-down handler, not when the window is shown, so the handler is
  // called before the items are counted.
  f->Select_Pic_List->OnDropDown(f->Select_Pic_List);
  ASSERT_EQ(f->Select_Pic_List->Items->Count(), 1);
  f->Select_Pic_List->SetText(String("Shots"));
  // The names in the folder's search order; Next counts along it from 1.
  str_set(pics_item.Name, "Shots", sizeof pics_item.Name);
  load_picture_list();
  ASSERT_EQ(num_in_buffer(&picture_files), 3);
  // The order in which the folder lists its files is not fixed, so the expected width is looked up
  // by file name instead of assuming that 1.bmp comes first.
  auto width_of = [](int i) {
    const std::string name = picture_file_name(i);
    return name == "1.bmp" ? 30 : name == "2.bmp" ? 40 : 50;
  };
  // With three pictures, presses one to four show indexes 1, 2, 0 and 1. The picture number itself
  // goes on counting to 4; only the index taken from it wraps.
  const int expected[] = {width_of(1), width_of(2), width_of(0), width_of(1)};
  for (int press = 0; press < 4; press++) {
    SCOPED_TRACE(press);
    f->but_next->OnClick(f->but_next);
    EXPECT_EQ(editor_picture_number, press + 1);
    EXPECT_EQ(editor_bitmap.Width(), expected[press]);
  }
  EXPECT_TRUE(f->rchart1->Visible);
  run_for(50);
  save_grab(f->widget(), "measurement_editor");
  f->Hide();
}

// The cases run in order on one window and build on each other: the display buttons switch their
// flags on one after the other until all three are set, and the second click on Single_Button
// takes only its own flag away. The mouse position is shown without its fraction, 7.5 as 7.
TEST_F(MeasurementEditor, EventsReachTheirFunctions) {
  Tform_mez* f = form_mez;
  f->Select_Pic_List->SetText(String("Shots"));
  select_measurement_picture(0);
  ASSERT_GT(editor_bitmap.Width(), 0);
  struct Case {
    const char* event;
    // The event is fired through the control's handler, and the effect is read afterwards from the
    // state the function behind it changes.
    std::function<void()> fire;
    std::function<bool()> effect;
  } cases[] = {
      {"Single_Button click", [f] { f->Single_Button->OnClick(f->Single_Button); },
       [] { return editor_display_flags() == MEZ_DISPLAY_SINGLE; }},
      {"Edge_Dots_Button click", [f] { f->Edge_Dots_Button->OnClick(f->Edge_Dots_Button); },
       [] { return editor_display_flags() == (MEZ_DISPLAY_SINGLE | MEZ_DISPLAY_EDGE_DOTS); }},
      {"DifPic click", [f] { f->DifPic->OnClick(f->DifPic); },
       [] { return editor_display_flags() == 7; }},
      {"Single_Button click again", [f] { f->Single_Button->OnClick(f->Single_Button); },
       [] { return editor_display_flags() == (MEZ_DISPLAY_EDGE_DOTS | MEZ_DISPLAY_DIFFERENCE); }},
      {"cgrid click cell", [f] { f->cgrid->OnClickCell(f->cgrid, 3, 1); },
       [] { return colour_grid_row == 3; }},
      {"rchart1 mouse move", [f] { f->rchart1->OnMouseMoveInChart(f->rchart1, true, 0, 5, 7.5); },
       [f] { return f->MouseGrid->Cells[1][4].operator String().utf8() == "5,7"; }},
      {"Select_Pic_List drop down", [f] { f->Select_Pic_List->Items->Clear(); f->Select_Pic_List->OnDropDown(f->Select_Pic_List); },
       [f] { return f->Select_Pic_List->Items->Count() == 1; }},
      {"but_cancel click", [f] { f->Show(); f->but_cancel->OnClick(f->but_cancel); },
       [f] { return !f->Visible; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    c.fire();
    EXPECT_TRUE(c.effect());
  }
}

TEST_F(MeasurementEditor, EveryFourthColumnIsFixed) {
  for (TAdvStringGrid* grid : {form_mez->hed_grid, form_mez->props_grid, form_mez->rez_grid})
    for (int column = 0; column < 20; column++) {
      SCOPED_TRACE(column);
      // Fixed are columns 0, 4, 8, 12 and 16, which leaves three open columns after each; row 1
      // stands for the rows.
      EXPECT_EQ(is_fixed_cell(grid, column, 1), column % 4 == 0);
    }
}

// A program of two finds on the loaded picture: a Circle_Loc around a disc
// and a Filter.
void two_finds() {
  // Sets up the finds directly in the program being edited, without an item file. Both records are
  // added blank and then filled in place, so the count is checked before they are reached by
  // index.
  S0buffer* finds = &edit_mez_program.finds;
  if (finds->data == nullptr) allocate_buffer(finds);
  quick_allocate_buffer(finds);
  static const mez_find zero{};
  ASSERT_EQ(add_to_buffer(finds, &zero), 0);
  ASSERT_EQ(add_to_buffer(finds, &zero), 0);
  ASSERT_EQ(editor_find_count(), 2);
  mez_find* disc = editor_find_at(0);
  std::strcpy(disc->type_name, "Circle_Loc");
  std::strcpy(disc->title, "Disc");
  const double circle[12] = {0, 0, 120, 100, 0, 0, 50, 2000, 25, 4, 2, 5};
  for (int k = 0; k < 12; k++) set_prop_real(disc, k, circle[k]);
  std::strcpy(disc->cell_texts[14], "(2) Dark Object");  // the run reads the option
  mez_find* edges = editor_find_at(1);
  std::strcpy(edges->type_name, "Filter");
  std::strcpy(edges->title, "Edges");
  const double filter[6] = {90, 60, 20, 20, 2, 0.5};
  for (int k = 0; k < 6; k++) set_prop_real(edges, k, filter[k]);
  // The first find, the disc, is the one shown, so edits in the grids go to it until another is
  // selected.
  amez_shown_num = 0;
}

// Runs the program on a drawn disc, then goes through the editing events. The cases depend on
// their order: each starts from the finds, the selection and the page the one before left.
TEST_F(MeasurementEditor, TheFindEventsRunTheProgramThroughTheToolTable) {
  // A bright disc of radius 25 around (60, 50) on dark.
  QImage disc(120, 100, QImage::Format_RGB32);
  // 625 is the square of the radius 25, so a pixel belongs to the disc when it is at most 25 from
  // (60, 50).
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 120; x++)
      disc.setPixel(x, y, (x - 60) * (x - 60) + (y - 50) * (y - 50) <= 625 ? qRgb(220, 220, 220) : qRgb(30, 30, 30));
  const fs::path file = root / "pics" / "Shots" / "disc.bmp";
  ASSERT_TRUE(disc.save(QString::fromStdString(file.string()), "BMP"));
  Tform_mez* f = form_mez;
  ASSERT_EQ(load_picture_file(f->rchart1, file.c_str()), 0);
  two_finds();
  // Set by hand because this test does not go through open_measurement_editor.
  mez_editor_ready = 1;
  // What the opener does with the window once the program is built.
  ASSERT_EQ(mez_editor_hooks.chart(), f->rchart1);
  // The run comes before the tree is filled, as the checks below read both the measured values and
  // the nodes.
  mez_editor_hooks.run(1, &edit_picture, &edit_mez_program);
  mez_editor_hooks.fill_find_tree();
  ASSERT_EQ(f->TreeList->NodeCount(), 3) << "the root and the two finds";
  // Properties 0 to 11 were given as input; 12 and 13 are filled by the run with the centre found,
  // which may be off by up to 2 pixels.
  EXPECT_NEAR(editor_find_at(0)->prop_values[12], 60, 2);
  EXPECT_NEAR(editor_find_at(0)->prop_values[13], 50, 2);
  EXPECT_GT(f->rchart1->ItemCount(), 0) << "the marks drawn over the picture";
  // Node 0 is the root, so node k shows find k - 1: node 1 is the disc and node 2 the filter.
  f->TreeList->SelectNode(1);
  EXPECT_EQ(static_cast<String>(f->props_grid->Cells[0][0]).utf8(), "fci_xx");
  EXPECT_EQ(static_cast<String>(f->hed_grid->Cells[1][2]).utf8(), "Circle_Loc");
  run_for(50);
  save_grab(f->widget(), "measurement_editor_finds");

  // But_Add puts a blank find at the place of the one shown and moves that one back, so the Filter
  // goes from index 1 to 2. But_Del later takes the blank one out again, and the count returns
  // from 3 to 2.
  struct Case {
    const char* event;
    std::function<void()> fire;
    std::function<bool()> effect;
  } cases[] = {
      {"TreeList selection", [f] { f->TreeList->SelectNode(2); },
       [f] { return amez_shown_num == 1 && static_cast<String>(f->hed_grid->Cells[1][2]).utf8() == "Filter"; }},
      {"props_grid edit, then Apply", [f] { f->props_grid->Cells[1][0] = String("40"); f->Button1->OnClick(f->Button1); },
       [] { return std::string(editor_find_at(1)->prop_texts[0]) == "40" && editor_find_at(1)->prop_values[0] == 40; }},
      {"props_grid editor type", [] {},
       [f] { TEditorType kind = edNumeric; f->props_grid->OnGetEditorType(f->props_grid, 1, 1, kind);
             return kind == edNormal; }},
      {"But_Add click", [f] { f->But_Add->OnClick(f->But_Add); },
       [f] { return editor_find_count() == 3 && f->TreeList->NodeCount() == 4 &&
                    std::string(editor_find_at(1)->type_name).empty() &&
                    std::string(editor_find_at(2)->type_name) == "Filter"; }},
      {"props_grid editor type of a Find's algorithm", [f] { f->TreeList->SelectNode(2); f->hed_grid->Cells[1][2] = String("Find"); },
       [f] { TEditorType kind = edNormal; f->props_grid->OnGetEditorType(f->props_grid, 1, 10, kind);
             return kind == edComboEdit && f->props_grid->combo_items().size() == 3; }},
      {"But_Del click", [f] { f->But_Del->OnClick(f->But_Del); },
       [f] { return editor_find_count() == 2 && f->TreeList->NodeCount() == 3; }},
      {"rchart1 click on the find page", [f] {
         f->ListPages->ActivePageIndex = 0;
         // The click carries no position of its own: it uses the one from the last mouse move, so
         // the move has to come first.
         f->rchart1->OnMouseMoveInChart(f->rchart1, true, 0, 3, 4.5);
         f->rchart1->OnClick(f->rchart1); },
       [] { return amez_shown_num == 0; }},
      {"rchart1 click on the colour page", [f] {
         // On this page the click reads the picture's colour into the row picked in cgrid. The
         // point lies in the disc of grey 220, and 220 / 255 gives 0.863.
         f->ListPages->ActivePageIndex = 1;
         f->cgrid->OnClickCell(f->cgrid, 2, 0);
         f->rchart1->OnMouseMoveInChart(f->rchart1, true, 0, 60, 50.5);
         f->rchart1->OnClick(f->rchart1);
         f->ListPages->ActivePageIndex = 0; },
       [f] { return static_cast<String>(f->cgrid->Cells[4][2]).utf8() == "0.863"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    c.fire();
    EXPECT_TRUE(c.effect());
  }
  f->Hide();
}

// Cancel must leave the file as it was, character for character, even after an edit in the grid;
// OK must write it.
TEST_F(MeasurementEditor, CancelLeavesTheItemFileAndOkSavesIt) {
  sAny_Group* group = store_group(42);
  ASSERT_NE(group, nullptr);
  fs::create_directories(root / "mezures");
  str_set(group->folder, (root / "mezures").c_str(), sizeof group->folder);
  const std::string text =
      "-{-----------------------------------------------------\nName:  Prog\nSetup_Version:  3.3484\n"
      "Setup_By:  Test\nObj_ID:  1\nNotes: \n-}-----------------------------------------------------\n";
  const fs::path file = root / "mezures" / "Prog.txt";
  std::ofstream(file) << text;
  load_group_items(group, 42);
  sUser* item = get_item_by_name(42, "Prog");
  ASSERT_NE(item, nullptr);
  open_measurement_editor(item);
  ASSERT_TRUE(form_mez->Visible);
  // The item has no find rows: edits go into finds of the editor's own.
  two_finds();
  fill_find_tree();
  // Typed into the grid but not applied, so cancelling has an edit to throw away.
  form_mez->props_grid->Cells[1][0] = String("33");
  form_mez->but_cancel->OnClick(form_mez->but_cancel);
  EXPECT_FALSE(form_mez->Visible);
  std::ifstream in(file);
  const std::string after((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(after, text);
  open_measurement_editor(item);
  // The file is deleted first, so finding it again afterwards proves that OK wrote it and not that
  // it was still there.
  fs::remove(file);
  form_mez->but_ok->OnClick(form_mez->but_ok);
  EXPECT_FALSE(form_mez->Visible);
  EXPECT_TRUE(fs::exists(file)) << "OK saves the item";
}

}  // namespace
