// Colours a person must be able to read on the demo, measured on the drawn
// pixels: the History graph's bars and scale for a day of production whose
// products have no colour of their own, and the I/O tab's texts on yellow.
#include <gtest/gtest.h>

#include <QImage>
#include <QTableWidget>
#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/pallet_design/history_tab.h"
#include "app/pallet_design/production_records.h"
#include "app/pallet_design/production_stats.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_front_page.h"
#include "app/plant_io/io_display.h"
#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

// The contrast of two colours as the web's accessibility rules count it:
// 1 for equal colours, 21 for black on white; text wants 4.5, shapes 3.
double contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours of the part of the picture, by how many pixels show them.
std::map<QRgb, int> colours_in(const QImage& picture, const QRect& part) {
  std::map<QRgb, int> counts;
  for (int y = part.top(); y <= part.bottom(); y++)
    for (int x = part.left(); x <= part.right(); x++)
      if (picture.valid(x, y)) counts[picture.pixel(x, y) & 0xFFFFFF]++;
  return counts;
}

// A day file of the demo's two products, ten minutes ago, neither with a
// colour of its own (their patterns have the colours).
void write_production(const fs::path& demo) {
  const double at = local_date_time(std::time(nullptr)) - 10.0 / 1440;
  fs::create_directories(demo / "production");
  char line[400];
  std::snprintf(line, sizeof line,
                "[%.6f,2][Cartons_White,Standard_Boxes][%.5f,%.5f,120,1][0,0,1,0,0,0,0,0,0,0]"
                "[Cartons_Brown,Standard_Boxes][%.5f,%.5f,80,1][1,1,1,0,0,0,0,0,0,0]\n",
                at, at, at, at, at);
  std::ofstream(demo / "production" / (std::to_string(static_cast<int>(at)) + ".DAY")) << line;
}

TEST(ReadableColours, TheHistoryGraphsBarsStandOutAndItsScaleIsRound) {
  start_demo_cell(false, write_production);
  TRChart* chart = history_chart();
  ASSERT_NE(chart, nullptr);
  for (int i = 0; i < front->Atabs->PageCount(); i++)
    if (front->Atabs->Pages(i)->widget()->isAncestorOf(chart->widget())) front->Atabs->ActivePageIndex = i;
  // The last hour, as the "Hour" button shows it.
  set_stats_window_start(local_date_time(std::time(nullptr)), 0);
  show_production_stats();
  run_for(100);
  ASSERT_TRUE(chart->widget()->isVisible());
  const QImage drawn = chart->widget()->grab().toImage();
  save_grab(chart->widget(), "history_graph");
  const QRect data(chart->LRim + 2, chart->TRim + 2, drawn.width() - chart->LRim - chart->RRim - 4,
                   drawn.height() - chart->TRim - chart->BRim - 4);
  const QColor grey(128, 128, 128);
  std::vector<QColor> bars;
  for (const auto& [rgb, count] : colours_in(drawn, data))
    if (count > data.width() * data.height() / 200 && QColor(rgb) != grey) bars.push_back(QColor(rgb));
  ASSERT_EQ(bars.size(), 2u) << "one bar colour for each product";
  for (const QColor& bar : bars) {
    SCOPED_TRACE(bar.name().toStdString());
    EXPECT_GE(contrast(bar, grey), 2.5) << "the bar stands out from the chart";
    EXPECT_GE(contrast(bar, Qt::black), 4.5) << "the product's name reads on its bar";
  }
  // The names are drawn on the bars.
  EXPECT_GT(colours_in(drawn, data)[QColor(Qt::black).rgb() & 0xFFFFFF], 20);
  // The scale's tick marks, just left of the data area: evenly spaced at
  // 1, 2 or 5 times a power of ten.
  std::vector<int> ticks;
  for (int y = chart->TRim - 1; y <= drawn.height() - chart->BRim + 1; y++)
    if (contrast(drawn.pixelColor(chart->LRim - 2, y), Qt::white) > 3) ticks.push_back(y);
  ASSERT_GE(ticks.size(), 3u);
  const double pixels = drawn.height() - chart->TRim - chart->BRim;
  const double per_pixel = (chart->Scale1Y.RangeHigh - chart->Scale1Y.RangeLow) / pixels;
  const double step = (ticks[1] - ticks[0]) * per_pixel;
  const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  bool round = false;
  for (double m : {1.0, 2.0, 5.0, 10.0}) round = round || std::abs(step - m * power) <= 1.5 * per_pixel;
  EXPECT_TRUE(round) << "a step of " << step;
  for (size_t i = 1; i + 1 < ticks.size(); i++) EXPECT_NEAR(ticks[i + 1] - ticks[i], ticks[1] - ticks[0], 1);
}

// The best contrast of a colour drawn in the picture against the colour
// most of it shows, with both colours.
struct DrawnContrast {
  double best = 1;
  QColor text, background;
};
DrawnContrast text_contrast(const QImage& drawn) {
  const auto counts = colours_in(drawn, drawn.rect());
  DrawnContrast c;
  int most = 0;
  for (const auto& [rgb, count] : counts)
    if (count > most) most = count, c.background = QColor(rgb);
  for (const auto& [rgb, count] : counts)
    if (count >= 3 && contrast(QColor(rgb), c.background) > c.best)
      c.best = contrast(QColor(rgb), c.background), c.text = QColor(rgb);
  return c;
}

// The line's status button in each state, as drawn on the front page: its
// caption reads on its colour; and the function buttons of the pages after
// it, drawn on the same button, too.
TEST(ReadableColours, TheLinesStateCaptionsReadOnTheirColours) {
  start_demo_cell();
  ASSERT_GE(front_screen_count, 1);
  front->Atabs->ActivePageIndex = front_screens[0].page;
  run_for(100);
  sLine_Column* column = line_column(0);
  ASSERT_NE(column, nullptr);
  ASSERT_GT(column->button_count, 0);
  TAdvGlowButton* button = column->buttons[0];
  for (int state = 0; state < LINE_MODES; state++) {
    show_line_status_button(0, state, 0);
    run_until([button] { return button->widget()->isVisible(); }, 2000);
    const DrawnContrast c = text_contrast(button->widget()->grab().toImage());
    EXPECT_GE(c.best, 4.5) << to_text(button->Caption) << ": " << c.text.name().toStdString() << " on "
                           << c.background.name().toStdString();
  }
  for (int first : {pall_function_button_count > 3 ? 3 : 0, 0}) {
    show_line_function_buttons(0, first);
    run_for(50);
    for (int i = 0; i < column->button_count; i++) {
      if (!column->buttons[i]->widget()->isVisible()) continue;
      const DrawnContrast c = text_contrast(column->buttons[i]->widget()->grab().toImage());
      EXPECT_GE(c.best, 4.5) << to_text(column->buttons[i]->Caption) << ": " << c.text.name().toStdString()
                             << " on " << c.background.name().toStdString();
    }
  }
}

TEST(ReadableColours, TheIoTabsTextsReadOnTheirYellow) {
  start_demo_cell();
  ASSERT_NE(show_io_tab(), nullptr);
  front->Atabs->ActivePageIndex = show_io_tab()->PageIndex();
  run_for(100);
  auto* grid = static_cast<QTableWidget*>(show_io_grid(0)->widget());
  ASSERT_GT(grid->rowCount(), 1);
  // The label of the first input, as the grid draws it.
  const QRect cell = grid->visualRect(grid->model()->index(1, 1)).adjusted(1, 1, -2, -2);
  const QImage drawn = grid->viewport()->grab(cell).toImage();
  const auto counts = colours_in(drawn, drawn.rect());
  QColor background, text;
  int most = 0;
  for (const auto& [rgb, count] : counts)
    if (count > most) most = count, background = QColor(rgb);
  double best = 1;
  for (const auto& [rgb, count] : counts)
    if (contrast(QColor(rgb), background) > best) best = contrast(QColor(rgb), background), text = QColor(rgb);
  EXPECT_GE(best, 4.5) << text.name().toStdString() << " on " << background.name().toStdString();
}

}  // namespace
