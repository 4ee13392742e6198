// The screen engine on a front page of 20 panels with 200 controls: making
// and building it (at start-up), re-arranging and re-placing every screen
// ("Adjust", after the window changed its size, so that every panel and
// control moves), and the arrangement of the page's panels alone. Runs on
// Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"

namespace {

long on_event(const char*, long, sUser*) { return 0; }

sLangText keys[5] = {{"A", "A", "", "", 0, {}}, {"B", "B", "", "", 0, {}},
                     {"C", "C", "", "", 0, {}}, {"D", "D", "", "", 0, {}},
                     {"E", "E", "", "", 0, {}}};

// Each panel: a row of 5 glow buttons and a row of 5 labels.
struct Front_Page {
  sRow_Def rows[20][2];
  sPanel_Def defs[20];
  sScreen_Panel panels[20];
  sScreen screen;
};

Front_Page* make_front_page() {
  auto* f = new Front_Page{};
  for (int k = 0; k < 20; ++k) {
    f->rows[k][0] = {"buttons", CTL_GLOW_BUTTON, 5, LAY_PCT_AREA | LAY_NEW_ROW, 40, 19, nullptr,
                     keys, 0};
    f->rows[k][1] = {"labels", CTL_LABEL, 5, LAY_PCT_AREA | LAY_NEW_ROW, 40, 19, nullptr,
                     nullptr, 0};
    snprintf(f->defs[k].title, sizeof f->defs[k].title, "Line %d", k + 1);
    f->defs[k].height_percent = 25;
    f->defs[k].width_percent = 20;
    f->defs[k].rows = f->rows[k];
    f->defs[k].row_count = 2;
    f->defs[k].callback = on_event;
    f->panels[k].definition = &f->defs[k];
    f->panels[k].flags = LAY_PCT_AREA;
  }
  f->screen.name = "Front";
  f->screen.panels = f->panels;
  f->screen.panel_count = 20;
  f->screen.height_percent = 1;
  return f;
}

void start_window() {
  static bool started = false;
  if (started) return;
  started = true;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application = new TApplication;
  static char name[] = "screen_build";
  char* argv[] = {name, nullptr};
  Application->Initialize(1, argv);
  new Tfront(nullptr);
  front->SetBounds(0, 0, 1280, 900);
  front->Visible = true;
  QApplication::processEvents();
}

// Screens are never removed, so the start-up build is measured a limited
// number of times (the screen table has 50 slots).
void BM_BuildFrontPage(benchmark::State& state) {
  start_window();
  for (auto _ : state) {
    Front_Page* page = make_front_page();
    benchmark::DoNotOptimize(add_screen(&page->screen));
  }
}
BENCHMARK(BM_BuildFrontPage)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AdjustFrontPage(benchmark::State& state) {
  start_window();
  static Front_Page* page = nullptr;
  if (!page) {
    page = make_front_page();
    add_screen(&page->screen);
  }
  // The window alternates between two sizes, so each adjustment re-arranges.
  bool large = false;
  for (auto _ : state) {
    large = !large;
    front->SetBounds(0, 0, large ? 1280 : 1024, large ? 900 : 720);
    build_screen(2, &page->screen);
    build_screen(BUILD_PLACE, &page->screen);
  }
  front->SetBounds(0, 0, 1280, 900);
}
BENCHMARK(BM_AdjustFrontPage)->Unit(benchmark::kMillisecond);

void BM_ArrangeRowsOf200Cells(benchmark::State& state) {
  sMatrix area{};
  area.elements[0][0] = 1280;
  area.elements[1][0] = 860;
  std::vector<sMatrix> cells(200);
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      cells[i] = sMatrix{};
      cells[i].elements[0][0] = 9;
      cells[i].elements[1][0] = 5;
      cells[i].layout_flags = LAY_PCT_AREA | (i % 10 == 0 ? LAY_NEW_ROW : 0);
    }
    space_optimse_by_expansion(&area, 2, cells.data(), 200, 8);
    benchmark::DoNotOptimize(cells.data());
  }
}
BENCHMARK(BM_ArrangeRowsOf200Cells)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
