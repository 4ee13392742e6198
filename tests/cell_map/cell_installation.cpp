/*
 * Builds a small installation of item files on disk and turns it into the global working items
 * that the drawing code reads. A test first writes its files, then calls load, which registers the
 * groups, reads the stores and copies the application, work areas, robots and palletising
 * application out of them. Files written after load are not seen until the stores are read again;
 * log_on does that itself for the operators alone. The working items outlive each test, so
 * teardown empties the user and the work areas and sets the robot count to 0.
 */
#include "tests/cell_map/cell_installation.h"

#include <cstring>

#include "app/cell/app_setup.h"
#include "app/cell/cell_groups.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/pall_work.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/basics.h"
#include "app/store/operator_change.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace cell_map_test {

namespace {

constexpr const char* rule = "----------------------------------------------------";

// The box cycles' links as the location cycles define them; their group
// gets its fields from its own subsystem.
sTitles cycle_fields[] = {
    {"ConvSrc:", "ConvSrc:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_CONVEYORS},
    {"ConvDst:", "ConvDst:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_CONVEYORS},
};

// A null source clears the target, so an item that was not found leaves a zeroed working item and
// not the one of an earlier load.
void copy_into(sUser* to, const sUser* from) {
  if (from == nullptr) {
    std::memset(static_cast<void*>(to), 0, sizeof(sUser));
    return;
  }
  std::memcpy(static_cast<void*>(to), from, sizeof(sUser));
  // Has to follow the memcpy, which overwrites every byte of the target and would undo anything
  // done to it before.
  repoint_item(to);
}

}  // namespace

void Cell_Installation::SetUp() {
  ensure_application();
  root = app_setup_test::fresh_installation();
  // The application named here, Cell, is also the folder that write() fills and the name that
  // load() looks up.
  app_setup_test::write_item(root, "Setups", "Default", "3.3484", {"Application: Cell", "Online: Off"});
  host = new TForm(nullptr);
  host->SetBounds(0, 0, 900, 700);
  chart = new TRChart(host);
  chart->Parent = host;
  chart->SetBounds(0, 0, 860, 660);
  host->Visible = true;
}

void Cell_Installation::TearDown() {
  // The chart was created with the form as its owner, so it goes with the form and must not be
  // deleted separately.
  delete host;
  std::memset(static_cast<void*>(&operator_item), 0, sizeof(sUser));
  for (sUser& w : work_area_items) std::memset(static_cast<void*>(&w), 0, sizeof(sUser));
  num_robot_items = 0;
}

void Cell_Installation::write(const std::string& folder, const std::string& name,
                              const std::vector<std::string>& lines) {
  app_setup_test::write_item(root, "Applications/Cell/" + folder, name, "3.3484", lines);
}

void Cell_Installation::work_area(const std::string& name, int x_min, int x_max, int y_min,
                                  int y_max, const std::vector<Layout_Row>& rows,
                                  const std::vector<std::string>& extra) {
  std::vector<std::string> lines = {"Y_Min: " + std::to_string(y_min), "Y_Max: " + std::to_string(y_max),
                                    "X_Min: " + std::to_string(x_min), "X_Max: " + std::to_string(x_max)};
  for (const std::string& e : extra) lines.push_back(e);
  lines.push_back("Items: ");
  // Without rows the file keeps the bare "Items: " line and gets no table at all.
  if (!rows.empty()) {
    lines.push_back(rule);
    lines.push_back("Items; Variable. Value. Color. Caption. ID. Unit. Pos_X. Pos_Y. Pos_RZ. Pos_D_X. Pos_D_Y. List. ");
    lines.push_back(rule);
    for (const Layout_Row& r : rows)
      lines.push_back(r.variable + " | " + r.value + " | " + r.colour + " | " + r.caption + " | " +
                      r.id + " | " + r.unit + " | " + r.x + " | " + r.y + " | " + r.rz + " | " +
                      r.dx + " | " + r.dy + " | " + r.list + " | ");
    lines.push_back(rule);
  }
  write("Work_Areas", name, lines);
}

void Cell_Installation::application(const std::vector<std::string>& areas,
                                    const std::string& products) {
  std::vector<std::string> lines = {"Type_App: Durovazod", "Use_Products_Selection: " + products,
                                    "Areas: ", rule,
                                    "Areas; Area_Title. Work_Area. Robot1. Robot2. Robot3. ", rule};
  for (const std::string& row : areas) lines.push_back(row);
  lines.push_back(rule);
  app_setup_test::write_item(root, "Applications", "Cell", "3.3484", lines);
}

void Cell_Installation::load() {
  register_cell_groups();
  register_pallet_design_groups();
  // Set after the registration that provides the group and before the stores are read, so that
  // ConvSrc and ConvDst are known fields by then. The count must match the entries of
  // cycle_fields.
  Any_Groups[GRP_LOC_CYCLE]->fields = cycle_fields;
  Any_Groups[GRP_LOC_CYCLE]->field_count = 2;
  app_setup_test::load_stores(root);
  copy_into(&Plint_Setup_Application, item(GRP_APPLICATIONS, "Cell"));
  num_robot_items = 0;
  s1P* areas = item_slot(&Plint_Setup_Application, APPLICATION_FIELD_AREAS);
  const int rows = areas ? num_in_buffer(&areas->blines) : 0;
  for (int r = 0; r < rows && r < MAX_AREAS; r++) {
    const auto* row = static_cast<const sBLine*>(position_in_buffer(&areas->blines, r));
    copy_into(&work_area_items[r], item(GRP_WORK_AREAS, bline_cell(row, AREAS_COLUMN_WORK_AREA)));
    // Robots are appended, not placed by row: "Cell | WA | R1" followed by "Again | WA |" fills
    // two work areas but only one robot. A robot named in two rows is copied twice.
    if (sUser* robot = item(GRP_ROBOTS, bline_cell(row, AREAS_COLUMN_ROBOT1)))
      copy_into(&robot_items[num_robot_items++], robot);
  }
  copy_into(&pall_app_item, get_first_item(GRP_ONE_PALL_APP));
}

void Cell_Installation::log_on(const std::string& type) {
  std::memset(static_cast<void*>(&operator_item), 0, sizeof(sUser));
  // An empty type stops here, with the current user already zeroed.
  if (type.empty()) return;
  app_setup_test::write_item(root, "Users", "Someone", "3.3484", {"Code: ", "Type: " + type});
  load_group_items(Any_Groups[GRP_OPERATORS], GRP_OPERATORS);
  copy_into(&operator_item, item(GRP_OPERATORS, "Someone"));
}

sUser* Cell_Installation::item(int group, const char* name) {
  // A blank table cell therefore counts as no item, without a lookup.
  return name && name[0] ? get_item_by_name(group, name) : nullptr;
}

std::vector<TRChart::TDrawn> Cell_Installation::drawn(int kind) const {
  // Copies in drawing order, so a test can compare by index and keep the result across a redraw.
  std::vector<TRChart::TDrawn> out;
  for (int i = 0; i < chart->ItemCount(); i++)
    if (chart->ItemAt(i).kind == kind) out.push_back(chart->ItemAt(i));
  return out;
}

}  // namespace cell_map_test
