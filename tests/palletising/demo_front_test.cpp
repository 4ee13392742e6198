// The demo as run-demo starts it: a copy of the demo installation whose
// palletising set-up goes online to the simulated robot controller over UDP.
// The whole start-up runs; the robot watchdog connects the demo robot and the
// front page shows the demo's lines.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/cell/cell_layout.h"
#include "app/palletising/cell_map.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/product_selection.h"
#include "app/pallet_design/pallet_plan.h"
#include "app/pallet_design/stage_times.h"
#include "app/shell/lang_choice.h"
#include "shared/lang_text.h"
#include "app/palletising/robot_monitor.h"
#include "app/palletising/show_map_tab.h"
#include "app/shell/message_boxes.h"
#include "tests/palletising/line_product_choice.h"
#include "tests/plant_io/plant_demo.h"
#include "tests/robot_link/link_fixture.h"

namespace {

namespace fs = std::filesystem;

// Replaces the text in the file of the installation; false when it is not there.
bool edit(const fs::path& file, const std::string& from, const std::string& to) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  std::ofstream(file) << text;
  return true;
}

TEST(DemoFrontPage, TheDemoGoesOnlineToTheSimulatedControllerAndShowsItsLines) {
  link_test::Link link{link_test::Transport::udp};
  ASSERT_TRUE(link.start());
  plant_test::PlantDemo demo;
  // What run-demo does to its copy.
  ASSERT_TRUE(edit(demo.root / "APP_DATA" / "Setups" / "Default.txt", "Online: Simulate", "Online: On"));
  ASSERT_TRUE(edit(demo.app() / "Robots" / "Robot_1.txt", "Ethernet_IP: 127.0.0.1", "Ethernet_IP: " + link.address));
  demo.start(true);
  EXPECT_EQ(form_msg, nullptr) << "the demo loads without a warning";
  ASSERT_GE(front_screen_count, 1);
  for (int line = 0; line < 2; line++) {
    sLine_Column* column = line_column(line);
    ASSERT_NE(column, nullptr) << line;
    EXPECT_EQ(to_text(column->title->Caption), "Line " + std::to_string(line + 1));
  }
  for (int tick = 0; tick < 4 && traced_with(" COM OK").empty(); tick++) robot_monitor_step(&robot_monitor_dog);
  EXPECT_EQ(traced_with(" COM OK"), std::vector<std::string>{" COM OK =0"});
  EXPECT_TRUE(traced_with(" COM ERR").empty());
  front->Atabs->ActivePageIndex = front_screens[0].page;
  run_for(200);
  fs::create_directories(fs::path(TEST_BUILD_DIR) / "screens");
  EXPECT_TRUE(front->widget()->grab().toImage().save(
      QString::fromStdString((fs::path(TEST_BUILD_DIR) / "screens" / "demo_front_page.png").string())));
}

QComboBox* product_box(int line) { return static_cast<QComboBox*>(line_column(line)->boxes[LINE_BOX_PRODUCT]->widget()); }

// The products the two lines' boxes show, and their labels once the lines'
// panels are shown with the choices hidden (a stopped line's look).
std::vector<std::string> shown_products() {
  std::vector<std::string> shown;
  for (int line = 0; line < 2; line++) shown.push_back(product_box(line)->currentText().toStdString());
  for (int line = 0; line < 2; line++) {
    refresh_line_display(line, 0);
    shown.push_back(to_text(line_column(line)->box_labels[LINE_BOX_PRODUCT]->Caption));
    refresh_line_display(line, 1);
  }
  return shown;
}

// Each line's product box shows the product the line runs whatever list is
// opened and however it is closed: with Escape, by a click elsewhere, or
// with the same product chosen again.
TEST(DemoFrontPage, EachLinesProductBoxKeepsItsProductWhenAnyListOpensAndCloses) {
  plant_test::PlantDemo demo;
  demo.start(true);
  ASSERT_GE(front_screen_count, 1);
  front->Atabs->ActivePageIndex = front_screens[0].page;
  run_for(100);
  pall_test::choose_line_product(0, "Cartons_Brown");
  pall_test::choose_line_product(1, "Cartons_White");
  const std::vector<std::string> running = {"Cartons_Brown", "Cartons_White", "Cartons_Brown", "Cartons_White"};
  ASSERT_EQ(shown_products(), running);
  const struct {
    const char* how;
    std::function<void(QComboBox*)> close;
  } closings[] = {
      {"Escape", [](QComboBox* box) { QTest::keyClick(box->view(), Qt::Key_Escape); }},
      {"closed", [](QComboBox* box) { box->hidePopup(); }},
      {"same chosen", [](QComboBox* box) {
         const int i = box->currentIndex();
         box->hidePopup();
         emit box->activated(i);
       }},
  };
  for (int line = 0; line < 2; line++)
    for (const auto& closing : closings) {
      SCOPED_TRACE(std::string("line ") + std::to_string(line + 1) + " " + closing.how);
      // The line's tab in front, then its list opened from the keyboard.
      const sFront_Screen& f = front_screens[0];
      if (f.process_tabs) f.process_tabs->ActivePageIndex = f.first_line_tab + line;
      run_for(30);
      QComboBox* box = product_box(line);
      ASSERT_TRUE(box->isVisible());
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
      run_until([box] { return box->view()->isVisible(); }, 2000);
      EXPECT_TRUE(box->view()->isVisible()) << "the list opened";
      closing.close(box);
      run_for(50);
      EXPECT_EQ(shown_products(), running);
      EXPECT_EQ(line_column(line)->boxes[LINE_BOX_PRODUCT]->ItemIndex.get(), box->currentIndex());
    }
}

// The demo set to choose patterns, not products, started on lines whose
// Selected.txt name a pattern each: the Show_Map tab's "Product" field of
// each line names the line's pattern from the start, as after a choice.
TEST(DemoFrontPage, InPatternModeTheShowMapNamesEachLinesRestoredPattern) {
  plant_test::PlantDemo demo;
  demo.edit_application("Use_Products_Selection: Yes", "Use_Products_Selection: No");
  const std::string patterns[2] = {"Cartons_Paper", "Cartons_Plain"};
  for (int line = 0; line < 2; line++)
    std::ofstream(demo.root / "bin" / ("Line " + std::to_string(line) + " - Run Time Info") / "Selected.txt",
                  std::ios::binary)
        << patterns[line] << "\r\n3\r\n0\r\n";
  demo.start(true);
  for (int line = 0; line < 2; line++) ASSERT_STREQ(pall_line_dogs[line].pattern_name, patterns[line].c_str());
  ASSERT_NE(show_map_screen.tab_sheet, nullptr);
  front->Atabs->ActivePageIndex = show_map_screen.tab_sheet->PageIndex();
  // The tab's first run fills it, each later run (its task's, a second on
  // the main loop's clock) shows the lines' fields.
  const int shown = std::max(show_map_runs + 1, 2);
  for (int tick = 0; tick < 10 && show_map_runs < shown; tick++) {
    front->Timer1->Interval = 1000;
    front->Timer1Timer(front->Timer1);
  }
  ASSERT_GE(show_map_runs, shown) << "the tab's task ran";
  // The demo's "Line_Information:" has two rows a line, "Product" first.
  for (int line = 0; line < 2; line++) {
    TControl* product = show_map_control(MAP_ROW_INFOS, 2 * line);
    ASSERT_NE(product, nullptr) << line;
    EXPECT_EQ(to_text(product->Caption), patterns[line]) << "line " << line + 1;
  }
  front->Atabs->ActivePageIndex = front_screens[0].page;
}

// A chart drawn at one scale across and up: as many pixels to a unit of its
// X scale as of its Y scale, within the share given.
void expect_one_scale(TRChart* chart, double within) {
  const double rx = std::abs(chart->Scale1X.RangeHigh - chart->Scale1X.RangeLow);
  const double ry = std::abs(chart->Scale1Y.RangeHigh - chart->Scale1Y.RangeLow);
  ASSERT_GT(rx, 0);
  ASSERT_GT(ry, 0);
  const QSize drawn = chart->widget()->size();
  const double px = (drawn.width() - chart->LRim - chart->RRim) / rx;
  const double py = (drawn.height() - chart->TRim - chart->BRim) / ry;
  EXPECT_NEAR(px / py, 1.0, within) << drawn.width() << " x " << drawn.height() << " for " << rx << " x " << ry;
}

// Each line's pattern is drawn in the pallet's proportions, as many pixels
// to the millimetre across as up, at both screen sizes and after the
// window's size changed.
TEST(DemoFrontPage, TheLinesPatternsKeepThePalletsProportions) {
  plant_test::PlantDemo demo;
  demo.start(true);
  ASSERT_GE(front_screen_count, 1);
  front->Atabs->ActivePageIndex = front_screens[0].page;
  pall_test::choose_line_product(0, "Cartons_Brown");
  pall_test::choose_line_product(1, "Cartons_White");
  for (const QSize size : {QSize(1400, 1000), QSize(1024, 768), QSize(1400, 1000)}) {
    front->SetBounds(0, 0, size.width(), size.height());
    run_for(100);
    for (int line = 0; line < 2; line++) {
      SCOPED_TRACE(std::to_string(size.width()) + " line " + std::to_string(line + 1));
      TRChart* chart = line_column(line)->chart;
      ASSERT_NE(chart, nullptr);
      expect_one_scale(chart, 0.05);
    }
  }
}

// The demo started with its front page in front: the first area's cell map
// (none when the program made no front page).
TRChart* started_cell_map(plant_test::PlantDemo* demo) {
  demo->start(true);
  if (front_screen_count < 1) return nullptr;
  front->Atabs->ActivePageIndex = front_screens[0].page;
  run_for(100);
  return cell_map_charts[0];
}

// The cell map is drawn to the cell's proportions, as many pixels to the
// millimetre across as up: as the program starts, after the window's size
// changed and after the language changed and back.
TEST(DemoFrontPage, TheCellMapKeepsTheCellsProportions) {
  plant_test::PlantDemo demo;
  TRChart* chart = started_cell_map(&demo);
  ASSERT_NE(chart, nullptr);
  auto check = [chart](const std::string& when) {
    SCOPED_TRACE(when);
    expect_one_scale(chart, 0.02);
    EXPECT_GT(chart->widget()->width(), 100) << "the map keeps a useful size";
  };
  check("as started");
  for (const QSize size : {QSize(1400, 1000), QSize(1024, 768), QSize(1400, 1000)}) {
    front->SetBounds(0, 0, size.width(), size.height());
    run_for(100);
    check(std::to_string(size.width()) + " x " + std::to_string(size.height()));
  }
  const std::string started_in = Plint_Lang.Name;
  do {
    next_language();
    run_for(50);
    check(std::string("in ") + Plint_Lang.Name);
  } while (started_in != Plint_Lang.Name);
}

// The cell map's overview of the incoming lines lies on no other item of
// the map: no conveyor, robot, pallet or station is drawn under its box.
TEST(DemoFrontPage, TheCellMapsLinesOverviewCoversNoOtherItem) {
  plant_test::PlantDemo demo;
  TRChart* chart = started_cell_map(&demo);
  ASSERT_NE(chart, nullptr);
  // The overview's box: the light grey rectangle.
  QRectF overview;
  for (int i = 0; i < chart->ItemCount(); i++) {
    const TRChart::TDrawn d = chart->ItemAt(i);
    if (d.kind == 1 && d.fill == 14540253)
      overview = QRectF(QPointF(d.x1, d.y1), QPointF(d.x2, d.y2)).normalized();
  }
  ASSERT_FALSE(overview.isEmpty()) << "the demo's map has its \"Lines\" item";
  int others = 0;
  for (int i = 0; i < chart->ItemCount(); i++) {
    const TRChart::TDrawn d = chart->ItemAt(i);
    // The overview's own texts and arrows are green, inside its box (the
    // conveyors are green too, but drawn as rectangles and lines).
    if ((d.kind == 1 && d.fill == 14540253) || ((d.kind == 3 || d.kind == 4) && d.data == LAYOUT_GREEN)) continue;
    others++;
    // A text stands at its point.
    const QRectF item = d.kind == 3 ? QRectF(d.x1, d.y1, 0, 0)
                                    : QRectF(QPointF(d.x1, d.y1), QPointF(d.x2, d.y2)).normalized();
    const bool apart = item.right() <= overview.left() || item.left() >= overview.right() ||
                       item.top() >= overview.bottom() || item.bottom() <= overview.top();
    EXPECT_TRUE(apart) << "item " << i << " of kind " << d.kind << " at " << d.x1 << "," << d.y1 << " - " << d.x2
                       << "," << d.y2 << " under the overview";
  }
  EXPECT_GT(others, 5) << "the map's robot, conveyors and pallets";
  save_grab(front->widget(), "demo_cell_map");
}

// The lines' labels on the cell map (the demo's two lines share one pallet
// place) cover neither each other nor a pallet, at both screen sizes.
TEST(DemoFrontPage, TheCellMapsLabelsCoverNoOtherLabelAndNoPallet) {
  plant_test::PlantDemo demo;
  demo.start(true);
  ASSERT_GE(front_screen_count, 1);
  front->Atabs->ActivePageIndex = front_screens[0].page;
  TRChart* chart = cell_map_charts[0];
  ASSERT_NE(chart, nullptr);
  for (const QSize size : {QSize(1400, 1000), QSize(1024, 768)}) {
    SCOPED_TRACE(size.width());
    front->SetBounds(0, 0, size.width(), size.height());
    run_for(100);
    std::vector<QRect> labels;
    for (int n = 1; n <= TRChart::TEXT_LABELS; n++) {
      int x, y, w, h;
      if (chart->TextLabelBox(n, &x, &y, &w, &h)) labels.emplace_back(x, y, w, h);
    }
    ASSERT_EQ(labels.size(), 2u) << "a label for each line";
    EXPECT_FALSE(labels[0].intersects(labels[1])) << labels[0].y() << " " << labels[1].y();
    for (const QRect& label : labels) EXPECT_TRUE(chart->widget()->rect().contains(label)) << label.y();
    // The pallets' boxes: the places of the lines' bottom layers, green.
    int pallets = 0;
    for (int i = 0; i < chart->ItemCount(); i++) {
      const TRChart::TDrawn d = chart->ItemAt(i);
      if (d.kind != 1 || d.fill != 0x8000) continue;
      pallets++;
      int x1, y1, x2, y2;
      chart->to_pixels(d.x1, d.y1, &x1, &y1);
      chart->to_pixels(d.x2, d.y2, &x2, &y2);
      const QRect place = QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized().adjusted(1, 1, -1, -1);
      for (const QRect& label : labels) EXPECT_FALSE(label.intersects(place)) << "the box of item " << i;
    }
    EXPECT_GT(pallets, 0);
    save_grab(chart->widget(), ("demo_cell_map_labels_" + std::to_string(size.width())).c_str());
  }
}

// The line panel's meters name what they count, in the language chosen.
TEST(DemoFrontPage, TheLinesMetersNameWhatTheyCountInTheLanguage) {
  plant_test::PlantDemo demo;
  demo.start(true);
  ASSERT_GE(front_screen_count, 1);
  auto units = [] {
    std::vector<std::string> shown;
    sLine_Column* c = line_column(0);
    for (int r = 0; c && r < c->meter_count; r++) shown.push_back(to_text(c->meters[r]->UnitLabel));
    return shown;
  };
  // As the program starts, then after language changes.
  const std::vector<std::string> english = {"Boxes", "Layers done", "Pallet"};
  if (std::string(Plint_Lang.Name) == "English") {
    EXPECT_EQ(units(), english);
  }
  while (std::string(Plint_Lang.Name) != "English") next_language();
  EXPECT_EQ(units(), english);
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  EXPECT_EQ(units(), (std::vector<std::string>{"ארגזים", "שכבות שהושלמו", "משטח"}));
  next_language();
}

// The demo's second line with Cartons_Brown runs Cartons_Paper: 540 boxes in
// 32 places, 16.875 boxes a place. One place sample of 10 s (the span raised
// to 30 s) is 16.875 boxes in half a minute: the line's "Products Per Minute"
// shows twice that.
TEST(DemoFrontPage, ALinesProductsPerMinuteCountsTheBoxesOfAPlaceWhole) {
  plant_test::PlantDemo demo;
  demo.start(true);
  pall_test::choose_line_product(1, "Cartons_Brown");
  const sPall_Plan* plan = line_pall_plan(1);
  ASSERT_NE(plan, nullptr);
  ASSERT_STREQ(plan->name, "Cartons_Paper");
  ASSERT_DOUBLE_EQ(plan->boxes_per_place, 540.0 / 32);
  static double now = 0;
  now = 1000000;
  stage_clock = [] { return now; };
  init_stage_time_rings();
  add_stage_time_sample(1, {2, 10000, 0});
  now += 10000;
  update_stage_time_stats(1);
  stage_clock = nullptr;
  EXPECT_DOUBLE_EQ(line_productivity_value(1, "Products Per Minute"), 2 * 540.0 / 32);
  EXPECT_DOUBLE_EQ(line_productivity_value(1, "Palletes_Per_Hour"), 2 * 540.0 / 32 * 60 / 540);
}

}  // namespace

namespace {

// A line restored running shows its choices as labels from the start, as
// its watchdog shows them after the first robot data (which, with the
// periodic read off, come only after 20 s): its product cannot be changed
// under the running robot. A line restored waiting for its initialisation
// offers its choices.
TEST(DemoFrontPage, ALineRestoredRunningShowsItsChoicesOnlyAsLabels) {
  plant_test::PlantDemo demo;
  demo.edit_application("Monitor_Times: 4", "Monitor_Times: 0");
  const struct {
    const char* mode;
    bool offered;
  } lines[] = {{"1", false}, {"3", true}};
  for (int line = 0; line < 2; line++)
    std::ofstream(demo.root / "bin" / ("Line " + std::to_string(line) + " - Run Time Info") / "Selected.txt",
                  std::ios::binary)
        << "Cartons_Brown\r\n" << lines[line].mode << "\r\n0\r\n";
  demo.start(true);
  ASSERT_GE(front_screen_count, 1);
  front->Atabs->ActivePageIndex = front_screens[0].page;
  run_for(100);
  for (int line = 0; line < 2; line++) {
    SCOPED_TRACE(line + 1);
    ASSERT_NE(line_column(line), nullptr);
    EXPECT_EQ(line_button_state[line], atoi(lines[line].mode));
    EXPECT_EQ(line_column(line)->boxes[LINE_BOX_PRODUCT]->Visible.get(), lines[line].offered);
    TPanel* label = line_column(line)->box_labels[LINE_BOX_PRODUCT];
    EXPECT_EQ(label->Visible.get(), !lines[line].offered);
    EXPECT_EQ(to_text(label->Caption), std::string("Cartons_Brown"));
  }
}

}  // namespace
