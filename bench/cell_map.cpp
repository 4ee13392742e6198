// The cell map of a work area of 50 rows (lists nested two deep, two
// conveyors of 10 m) with 30 palletising lines on one robot, drawn onto a
// chart of the offscreen platform, beside replaying the primitives that
// drawing recorded onto the same chart in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cell/app_setup.h"
#include "app/cell/cell_groups.h"
#include "app/cell/cell_layout.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/pallet_plan.h"
#include "app/palletising/cell_map.h"
#include "app/palletising/pall_hooks.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_work.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/basics.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"

namespace {

namespace fs = std::filesystem;

constexpr int LINES = 30;
// Table border in the item files: it stands above and below the column header and after the last
// row.
const char* const rule = "----------------------------------------------------";

// Writes one item as folder/name.txt, the given lines between a fixed head and the closing mark.
// The folder is made if absent and an existing file of that name is overwritten. Other items refer
// to this one by the same name.
void item_file(const fs::path& folder, const std::string& name, const std::vector<std::string>& lines) {
  fs::create_directories(folder);
  std::ofstream out(folder / (name + ".txt"));
  out << "-{-----------------------------------------------------\nName:  " << name
      << "\nSetup_Version:  3.3484\nSetup_By:  Bench\nObj_ID:  1\nNotes: \n";
  for (const std::string& l : lines) out << l << "\n";
  out << "-}-----------------------------------------------------\n\n";
}

// One row of the Items table, its cells in the order of the header in work_area: Variable, Value
// and Color stay empty and Unit is 0. The call row("(5) Sense", "S", 600, 0, 0, 0, 0) gives Pos_X
// 600 and an empty List cell. A new column must be added in both places.
std::string row(const char* id, const std::string& caption, int x, int y, int rz, int dx, int dy,
                const char* list = "") {
  return " |  |  | " + caption + " | " + id + " | 0 | " + std::to_string(x) + " | " +
         std::to_string(y) + " | " + std::to_string(rz) + " | " + std::to_string(dx) + " | " +
         std::to_string(dy) + " | " + list + " | ";
}

std::vector<std::string> work_area(const std::vector<std::string>& rows) {
  std::vector<std::string> lines = {"Y_Min: -8000", "Y_Max: 8000", "X_Min: -8000", "X_Max: 12000",
                                    "title_offset: 50,50", "Items: ", rule,
                                    "Items; Variable. Value. Color. Caption. ID. Unit. Pos_X. Pos_Y. "
                                    "Pos_RZ. Pos_D_X. Pos_D_Y. List. ",
                                    rule};
  lines.insert(lines.end(), rows.begin(), rows.end());
  lines.push_back(rule);
  return lines;
}

// A short field table for the box cycles, two links into the conveyor group. make_cell puts it in
// place of the registered one. The group keeps the pointer, so the array has to outlive the
// loading and the drawing.
sTitles cycle_fields[] = {
    {"ConvSrc:", "ConvSrc:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_CONVEYORS},
    {"ConvDst:", "ConvDst:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_CONVEYORS},
};

// Static because the bottom_layer hook hands out a pointer into it for as long as the map is
// drawn.
sPall_Plan plan;

// The cell: robot R1 serving 30 lines, each with its pallet station.
sUser* make_cell() {
  const fs::path root = fs::temp_directory_path() / "cell_map_bench";
  // Items left by an earlier run would otherwise still lie in the folders that are loaded below.
  fs::remove_all(root);
  item_file(root / "Robots", "R1", {"Rob_Max_Reach: 2500"});
  item_file(root / "frames", "F1", {"Frame: 0, 0, 0, 0, 0, 0"});
  item_file(root / "Pall_Bases", "B", {"Side_X: 1200", "Side_Y: 800", "Pall_Orient: 0 Degrees"});
  // One layer of 4 x 4 boxes of 300 x 200 covers the 1200 x 800 base exactly, so each pallet has
  // 16 boxes.
  item_file(root / "Pallettes", "P",
            {"Base: B", "Box_Side_X: 300", "Box_Side_Y: 200", "Box_Side_Z: 250", "Pall_Layers: 1",
             "Layers: ", rule, "Layers; Step_Label. Same_As. Extra_x. Extra_y. Extra_Z. ", rule,
             "1 | 1 | 0 | 0 | 0 | ", rule, "Layout[1]: ", rule,
             "Layout[1]; ID_Cycle. cycle_type. Y_Align. boxs_x. boxs_y. rot. sheka. con_pnt. "
             "plus_x_mm. plus_y_mm. plus_z_mm. dplace. y_placed. index. ",
             rule, "1 | (2) Place | Straight | 4 | 4 | 0 Deg | PAL--0 | 0 | 0 | 0 | 0 |  | 0 |  | ", rule});
  std::vector<std::string> app = {"Graphics: G", "Lines: " + std::to_string(LINES)};
  // Each line gets its own chain of names: Line n names Box n, which names Pal n, which names F1
  // and L n. The stations stand six to a row: i = 29 lies at x = 3000 + 5 * 1400 = 10000 and y =
  // -7000 + 4 * 2800 = 4200, inside the work area's limits.
  for (int i = 0; i < LINES; i++) {
    const std::string n = std::to_string(i + 1);
    item_file(root / "locations", "L" + n,
              {"Location: " + std::to_string(3000 + (i % 6) * 1400) + ", " +
               std::to_string(-7000 + (i / 6) * 2800) + ", 0, 0, 0, 0"});
    item_file(root / "conveyors", "Pal" + n, {"Title: Pallet " + n, "Frame: F1", "Loc: L" + n});
    item_file(root / "Cycle", "Box" + n, {"ConvSrc: ", "ConvDst: Pal" + n});
    item_file(root / "One_Pall_Lines", "Line" + n,
              {"Line_Title: Line " + n, "input_segment_title: In " + n, "Robot: R1",
               "Box_Cycle: Box" + n, "Num_Extra_Wood: 0"});
    app.push_back("Line[" + n + "]: Line" + n);
  }
  item_file(root / "One_Pall_Apps", "App", app);
  item_file(root / "One_Pall_Graphics", "G", {});
  // Nested lists: a group of a camera, a sensor, a box and a text, and a
  // cell of two such groups and a robot.
  item_file(root / "Work_Areas", "Group",
            work_area({row("(1) Camera", "Cam", 0, 0, 0, 0, 0), row("(5) Sense", "S", 600, 0, 0, 0, 0),
                       row("(6) Box", "Box", 0, 600, 0, 200, 150), row("(7) Text", "T", 300, 300, 0, 0, 0)}));
  item_file(root / "Work_Areas", "Cell",
            work_area({row("(8) List", "", 0, 0, 0, 0, 0, "Group"), row("(8) List", "", 0, 1500, 90, 0, 0, "Group"),
                       row("(0) Robot", "R", 800, 800, 0, 0, 0)}));
  std::vector<std::string> rows = {row("(0) Robot", "Robot_1", 0, 0, 0, 0, 0),
                                   row("(2) Conveyor", "In A", -6000, -5000, 0, 800, 10000),
                                   row("(9) Conveyor+Direction", "In B", -4000, -5000, 0, 800, 10000),
                                   row("(4) Lines", "", -7000, 7000, 0, 0, 3000)};
  // Fills up from 4 rows to 50, so i runs from 0 to 45: 16 lists, 15 boxes and 15 texts. A Cell
  // list holds two Groups of four items and a robot, nine items in all, so the lists add 144. Each
  // list is turned by i * 15 degrees, which brings varied angles into the drawing.
  for (int i = 0; (int)rows.size() < 50; i++) {
    if (i % 3 == 0)
      rows.push_back(row("(8) List", "", -7000 + i * 300, 4000, i * 15, 0, 0, "Cell"));
    else
      rows.push_back(row(i % 3 == 1 ? "(6) Box" : "(7) Text", "R" + std::to_string(i), -7000 + i * 300,
                         -7000, 0, 100, 100));
  }
  item_file(root / "Work_Areas", "Main", work_area(rows));

  // Registration comes first, as the code below writes through the Any_Groups entries.
  register_cell_groups();
  register_pall_groups();
  register_pallet_design_groups();
  // The fields are exchanged after registration, which would set its own, and before the cycle
  // files are loaded by them.
  Any_Groups[GRP_LOC_CYCLE]->fields = cycle_fields;
  Any_Groups[GRP_LOC_CYCLE]->field_count = 2;
  const struct {
    int group;
    const char* folder;
  } groups[] = {{GRP_ROBOTS, "Robots"},      {GRP_FRAMES, "frames"},     {GRP_LOCATIONS, "locations"},
                {GRP_CONVEYORS, "conveyors"}, {GRP_LOC_CYCLE, "Cycle"},  {GRP_PALL_BASE, "Pall_Bases"},
                {GRP_PALLETTE, "Pallettes"}, {GRP_ONE_PALL_LINE, "One_Pall_Lines"},
                {GRP_ONE_PALL_GRAPHICS, "One_Pall_Graphics"}, {GRP_ONE_PALL_APP, "One_Pall_Apps"},
                {GRP_WORK_AREAS, "Work_Areas"}};
  // The folder has to be set before load_group_items, which is given only the group and its
  // number.
  for (const auto& g : groups) {
    fs::create_directories(root / g.folder);
    str_set(Any_Groups[g.group]->folder, (root / g.folder).c_str(), GROUP_FOLDER_SIZE);
    load_group_items(Any_Groups[g.group], g.group);
  }
  // Copies a stored item into one of the program's working items. repoint_item follows the
  // assignment, since that overwrites all the target held. A name that was not found arrives as
  // null and gives false; make_cell then returns null and both benchmarks are skipped.
  auto copy = [](sUser* to, sUser* from) {
    if (!from) return false;
    *to = *from;
    repoint_item(to);
    return true;
  };
  if (!copy(&robot_items[0], get_item_by_name(GRP_ROBOTS, "R1"))) return nullptr;
  num_robot_items = 1;
  if (!copy(&pall_app_item, get_item_by_name(GRP_ONE_PALL_APP, "App"))) return nullptr;
  for (int i = 0; i < LINES; i++) str_set(pall_line_dogs[i].pattern_name, "P", 900);
  sUser* pattern = get_line_pallette(0);
  if (pattern == nullptr) return nullptr;
  compute_pall_plan(pattern, &plan, 0);
  // Every line's pallet is the one plan; the other slots are the program's
  // (the line's box cycle finds its pallet station).
  cell_map_hooks.bottom_layer = [](int) { return &plan.layers[0]; };
  hook_cell_map_to_lines();
  if (!copy(&work_area_items[0], get_item_by_name(GRP_WORK_AREAS, "Main"))) return nullptr;
  return &work_area_items[0];
}

// The window, chart and cell both benchmarks share. area is null when the cell could not be made;
// the form and chart stay alive until the program ends.
struct Bench_Chart {
  TForm* host = nullptr;
  TRChart* chart = nullptr;
  sUser* area = nullptr;
};

// Builds everything at the first call and returns the same object afterwards. The test is on host,
// not area, so a cell that failed is not tried again.
Bench_Chart& bench_chart() {
  static Bench_Chart b;
  if (b.host) return b;
  // QApplication keeps references to argc and argv, so these must live as long as it does.
  static int argc = 1;
  static char name[] = "cell_map";
  static char* argv[] = {name, nullptr};
  // Must precede QApplication, which picks its platform when constructed. The final 0 leaves a
  // platform already set in the environment as it is.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  new QApplication(argc, argv);
  b.host = new TForm(nullptr);
  b.host->SetBounds(0, 0, 1000, 800);
  b.chart = new TRChart(b.host);
  b.chart->Parent = b.host;
  b.chart->SetBounds(0, 0, 1000, 800);
  b.area = make_cell();
  cell_map_charts[0] = b.chart;
  return b;
}

void BM_CellMapMakeLayout(benchmark::State& state) {
  Bench_Chart& b = bench_chart();
  if (b.area == nullptr) {
    state.SkipWithError("no cell");
    return;
  }
  // The call with 1 is made once, ahead of the timed loop, which repeats the drawing with 0. Any
  // extra work of the first call is therefore not measured.
  show_line_cell_map(0, 1);
  for (auto _ : state) show_line_cell_map(0, 0);
  // Both counters describe the last drawing, not a sum over the iterations.
  state.counters["primitives"] = b.chart->ItemCount();
  state.counters["elements"] = num_layout_elements(0);
}
BENCHMARK(BM_CellMapMakeLayout);

// The same primitives, with their colours, widths and texts, drawn again.
void BM_CellMapReplay(benchmark::State& state) {
  Bench_Chart& b = bench_chart();
  if (b.area == nullptr) {
    state.SkipWithError("no cell");
    return;
  }
  // Draws the map afresh, so the recording does not depend on which benchmark ran before.
  show_line_cell_map(0, 1);
  // The primitives are copied out because every round clears the chart they come from.
  std::vector<TRChart::TDrawn> drawn;
  for (int i = 0; i < b.chart->ItemCount(); i++) drawn.push_back(b.chart->ItemAt(i));
  TRChart* chart = b.chart;
  for (auto _ : state) {
    // Hidden until the picture is complete, so that no half-drawn state is shown.
    chart->Visible = false;
    chart->ClearGraf();
    for (const TRChart::TDrawn& d : drawn) {
      // The drawing calls take little more than coordinates, so colours, width, text size and fill
      // must be set before each one. TransparentItems is the reverse of the recorded filled flag.
      chart->DataCol = d.data;
      chart->FillCol = d.fill;
      chart->LineWidth = d.width;
      chart->TextSize = d.text_size;
      chart->TransparentItems = !d.filled;
      // The recorded kind picks the call. A text uses only its first point, and whatever is not 0
      // to 3 is drawn as an arrow, with 20 as a fixed last argument.
      switch (d.kind) {
        case 0: chart->Line(d.x1, d.y1, d.x2, d.y2); break;
        case 1: chart->Rectangle(d.x1, d.y1, d.x2, d.y2); break;
        case 2: chart->Ellipse(d.x1, d.y1, d.x2, d.y2); break;
        case 3: chart->Text(d.x1, d.y1, String(d.text)); break;
        default: chart->Arrow(d.x1, d.y1, d.x2, d.y2, 20); break;
      }
    }
    chart->ShowGraf();
    chart->Visible = true;
  }
  // Should equal the other benchmark's "primitives"; if it differs, the two times do not cover the
  // same drawing.
  state.counters["primitives"] = chart->ItemCount();
}
BENCHMARK(BM_CellMapReplay);

}  // namespace

// This main creates no QApplication; bench_chart does so when the first benchmark asks for the
// chart.
BENCHMARK_MAIN();
