/*
 * Builds a small palletising cell as item files in a folder of the running test, loads it through
 * the program's own store and generates jobs from it. The order of calls is prepare,
 * write_defaults, further writes, load, and then changes to loaded values and generation. Writing
 * touches only files and setting touches only memory, so a write has no effect until the next
 * load, and a load undoes earlier sets. The loaded cell lives in the program's globals, so only
 * one cell can be in use at a time. Messages sent to the program's information window are
 * collected as plain lines for the tests to search.
 */
#include "tests/robot_job/job_cell.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "app/cell/app_setup.h"
#include "app/cell/cell_groups.h"
#include "app/cell/path_steps.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/motoman_job.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/basics.h"
#include "app/shell/service_hooks.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/host_callbacks.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/run_folder.h"

namespace job_test {

namespace {



// The base cycles and tools have no field lists of their own in the
// program yet; the job reads these keys of them.
sTitles Loc_Cycle_Fields[] = {
    {"ConvSrc:", "ConvSrc:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_CONVEYORS},
    {"ConvDst:", "ConvDst:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_CONVEYORS},
    {"Tool:", "Tool:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_TOOLS},
};
// "ORobot:" is field 4 of a tool; the step geometry reads the rest.
sTitles Y_Divs_Cols[] = {{"dez."}, {"mm."}};
sTitles Boxs_Calc_Cols[] = {{"Point_Name."}, {"Base_x."}, {"Base_y."}, {"Base_z."}, {"Base_rx."},
                            {"Base_ry."},    {"Base_rz."}, {"Boxs_x."}, {"Boxs_y."}, {"Boxs_z."}};
// box_teaching_columns below repeats these titles in the same order for tables written as text, so
// change the two together.
sTitles Box_Teaching_Cols[] = {{"Offset_x."}, {"Offset_y."}, {"Offset_z."}, {"box_x."},
                               {"box_y."},    {"box_z."},    {"nn_held_x."}, {"nn_held_y."}};
// The counts passed with the tables, 2, 10 and 8, must match the lengths of the column lists
// above.
sTitles Tools_Fields[] = {
    {"TType:"}, {"Title:"}, {"Grip_Connection:"}, {"World_Connection:"}, {"ORobot:"},
    {"Dimensions:"}, {"Add_Teeth:"},
    cell_field("Y_Divs:", TYPE_TABLE, Y_Divs_Cols, 2),
    cell_field("Boxs_Calc:", TYPE_TABLE, Boxs_Calc_Cols, 10),
    {"Place_Connection:"},
    cell_field("Boxs_Teaching:", TYPE_TABLE, Box_Teaching_Cols, 8),
};

// prepare() gives each of these groups a folder and load() reads them in this order. A group that
// is not listed keeps its own folder and is not loaded, and an item written to it is lost because
// there is no folder to take the file.
const int groups[] = {GRP_NAMES,     GRP_ROBOTS,     GRP_FRAMES,     GRP_LOCATIONS,
                      GRP_PATHS,     GRP_TOOLS,      GRP_CONVEYORS,  GRP_LOC_CYCLE,
                      GRP_PALL_BASE, GRP_PALL_SPEEDS, GRP_PALLETTE,  GRP_ONE_PALL_LINE,
                      GRP_ONE_PALL_APP, GRP_ALIGNS};

// Kept at file level because the program holds only a pointer to it.
float program_version = 3.5f;

// Opened as binary so the CR LF line ends arrive unchanged for job_lines to split at. A file that
// cannot be opened gives an empty string.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// Rows are filled from the left and may stop early. In {"-1", "", "0", "0", "100", "", "", "",
// "50", "2"} the 100 is Z, 50 the speed and 2 the precision, while {"0"} is a bare anchor step.
const std::vector<std::string> path_columns = {"Step_Label", "Relative_To", "X",     "Y",
                                               "Z",          "RX",          "RY",    "RZ",
                                               "Speed",      "Precision",   "Type_Movement", "Tool"};
const std::vector<std::string> ifs_columns = {"Var.", "Condition.", "Value.", "Instead:"};
const std::vector<std::string> layers_columns = {"Step_Label", "Same_As", "Extra_x", "Extra_y",
                                                 "Extra_Z"};

const std::vector<std::string> box_teaching_columns = {"Offset_x.", "Offset_y.", "Offset_z.", "box_x.",
                                                       "box_y.",    "box_z.",    "nn_held_x.", "nn_held_y."};

// layout_row fills these 14 columns by position, so a column added or moved here needs the same
// change there.
const std::vector<std::string> layout_columns = {
    "ID_Cycle", "cycle_type", "Y_Align",   "boxs_x",    "boxs_y", "rot",      "sheka",
    "con_pnt",  "plus_x_mm",  "plus_y_mm", "plus_z_mm", "dplace", "y_placed", "index"};

// One row of a layout, with the values the tests do not vary held fixed. The path's name goes into
// the "dplace" column, and plus_x is the only offset that can differ from 0.
Row layout_row(const std::string& cycle, const std::string& align, int boxes_x, int boxes_y, int plus_x,
               const std::string& path, int y_placed, const std::string& index) {
  return {"", cycle, align, std::to_string(boxes_x), std::to_string(boxes_y), "0 Deg", "PAL--0", "0",
          std::to_string(plus_x), "0", "0", path, std::to_string(y_placed), index};
}

// A pattern in which all layers follow one layout: with layers 3 the rows are {1, 1}, {2, 1} and
// {3, 1}, the second value being "Same_As". pall_layers is passed separately and is not checked
// against the number of rows.
Item_Text stack_pattern(const std::vector<Row>& layout, int layers, const std::string& box_x,
                        const std::string& box_y, const std::string& pall_layers) {
  std::vector<Row> rows;
  for (int k = 1; k <= layers; k++) rows.push_back({std::to_string(k), "1"});
  return Item_Text("Stack", 14)
      .field("Base:", "EURO")
      .field("Box_Side_X:", box_x)
      .field("Box_Side_Y:", box_y)
      .field("Box_Side_Z:", "200")
      .field("Pall_Layers:", pall_layers)
      .table("Layers:", layers_columns, rows)
      .table("Layout[1]:", layout_columns, layout);
}

// Three single boxes at x offsets 0, 400 and 800. The indexes are given separately, so a test can
// set an order that differs from that of the rows.
std::vector<Row> three_boxes(const std::string& index0, const std::string& index1, const std::string& index2) {
  return {layout_row("(3) Pick_And_Place", "", 1, 1, 0, "Put_Path", 0, index0),
          layout_row("(3) Pick_And_Place", "", 1, 1, 400, "Put_Path", 0, index1),
          layout_row("(3) Pick_And_Place", "", 1, 1, 800, "Put_Path", 0, index2)};
}

void Info_Lines::chat_add_item(const char* markup) {
  // One line: the text between the last font tag's ">" and "</font>".
  std::string m = markup;
  // In "<font>OK</font>" the closing tag starts at 8 and the last ">" before it is at 5, so two
  // characters from 6 are kept: "OK". Searching backwards from the closing tag skips any markup in
  // front of the text.
  const size_t end = m.rfind("</font>");
  const size_t start = m.rfind('>', end == std::string::npos ? m.size() : end);
  // Markup without a closing font tag, or with no ">" before it, is kept whole, so no message is
  // lost.
  lines.push_back(end != std::string::npos && start != std::string::npos
                      ? m.substr(start + 1, end - start - 1)
                      : m);
}

// The whole line must be equal; a line that merely contains the text does not count.
bool Info_Lines::has(const std::string& text) const {
  for (const std::string& l : lines)
    if (l == text) return true;
  return false;
}

void Job_Cell::prepare() {
  // Outside a test (the benchmarks) the folder is named "bench".
  const auto* info_test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name =
      info_test ? std::string(info_test->test_suite_name()) + "." + info_test->name() : std::string("bench");
  // Names of parameterised tests contain slashes, which would otherwise create nested folders.
  for (char& c : name)
    if (c == '/') c = '_';
  root = run_folder() / "job_tests" / name;
  // Removes what an earlier run left, and also the files of the case before when a test calls
  // prepare() more than once.
  fs::remove_all(root);
  fs::create_directories(root);
  vKey_Base.program_version = &program_version;
  link_library_groups();
  register_pallet_design_groups();
  register_pall_groups();
  register_cell_groups();
  register_path_fields();
  register_app_setup_groups();
  // Set after the registrations above, so that none of them can replace these lists. The count of
  // 3 must match Loc_Cycle_Fields.
  store_group(GRP_LOC_CYCLE)->fields = Loc_Cycle_Fields;
  store_group(GRP_LOC_CYCLE)->field_count = 3;
  store_group(GRP_TOOLS)->fields = Tools_Fields;
  store_group(GRP_TOOLS)->field_count = sizeof Tools_Fields / sizeof Tools_Fields[0];
  for (int g : groups) {
    fs::create_directories(root / std::to_string(g));
    sAny_Group* group = store_group(g);
    // From here on the store reads the group from the test's folder, named by the group's number.
    str_set(group->folder, (root / std::to_string(g)).c_str(), sizeof group->folder);
  }
  // The variables a case before made (a product's height, a line's state)
  // are gone, as in a program that starts.
  quick_allocate_buffer(&buf_Vars);
  info.lines.clear();
  // The program keeps a pointer to this object's list and does not own it, so the cell must
  // outlive any call that reports. The next prepare() takes the window over.
  pall_info_chat.viewer = &info;
  // A cell without robot communication: robot writes pass as done.
  str_set(Plint_Setup.param_slots[SETUP_FIELD_ONLINE].value, "Off", SLOT_VALUE_SIZE);
  // Ending the text at its first character makes it empty, so program text set by an earlier case
  // is dropped.
  for (auto& segment : source_segments) segment.program_text[0] = 0;
}

// Writes the item to a file named after the item. An item of the same name is replaced whole, and
// keys not given again are not kept from the old file. prepare() must have made the group's
// folder.
void Job_Cell::write(int group, const Item_Text& item) {
  const std::string text = item.text();
  // The name is cut from the item's own text: "Name:  " with its two spaces is 7 characters long,
  // and the name runs to the end of that line. The text must contain this key.
  const size_t at = text.find("Name:  ") + 7;
  const std::string name = text.substr(at, text.find('\n', at) - at);
  std::ofstream(root / std::to_string(group) / (name + ".txt"), std::ios::binary) << text;
}

// A complete cell with one line, one robot, a box cycle and a base cycle. Tests replace single
// items of it, and their expected numbers are worked out from the values here.
void Job_Cell::write_defaults() {
  write(GRP_ROBOTS, Item_Text("Robot_1")
                        .field("rob_Type:", "Motoman")
                        .field("Controller:", "NX")
                        .field("Deg_Freedom:", "6")
                        .field("Robot_Jobs_Software_Version:", "1")
                        .field("mm_frame_calculation:", "100")
                        .field("Speeds_etc:", "Normal")
                        .field("rob_Max_Linear_Speed:", "1000")
                        .field("rob_Max_Joint_Speed:", "50"));
  write(GRP_ONE_PALL_APP, Item_Text("App")
                              .field("Lines:", "1")
                              .field("Robot_Vars_Per_Line:", "20")
                              .field("Speed_Per_Line:", "80")
                              .field("Line[1]:", "Line_1"));
  // The sensor's z of 123.4567 below is what the height sensor test expects back as -123457.
  write(GRP_ONE_PALL_LINE, Item_Text("Line_1")
                               .field("Robot:", "Robot_1")
                               .field("Hight_Sensor:", "Sensor")
                               .field("Wood_Cycle:", "Wood")
                               .field("Box_Cycle:", "Box")
                               .field("Num_Extra_Wood:", "0"));
  write(GRP_LOC_CYCLE, Item_Text("Box").field("ConvSrc:", "In_1").field("ConvDst:", "Pallet_Conv")
                           .field("Tool:", "Gripper"));
  write(GRP_LOC_CYCLE, Item_Text("Wood").field("ConvSrc:", "Wood_Source")
                           .field("ConvDst:", "Pallet_Conv"));
  write(GRP_CONVEYORS, Item_Text("In_1").field("Loc:", "Pick_Loc").field("Path:", "Pick_Path")
                           .field("Rolls:", "2.7").field("Stop:", "1"));
  // The destination of both cycles, and the only conveyor here with a zero location besides its
  // frame and location.
  write(GRP_CONVEYORS, Item_Text("Pallet_Conv").field("Frame:", "Pallet_Frame")
                           .field("Zero_Location:", "Pallet_Zero").field("Loc:", "Pallet_Loc"));
  write(GRP_CONVEYORS, Item_Text("Wood_Source").field("Frame:", "Wood_Frame").field("Loc:", "Wood_Loc"));
  write(GRP_FRAMES, Item_Text("Pallet_Frame").field("Frame:", "1000,0,0,0,0,90"));
  write(GRP_FRAMES, Item_Text("Wood_Frame").field("Frame:", "-500,1500,0,0,0,0"));
  write(GRP_LOCATIONS, Item_Text("Pick_Loc").field("Location:", "100,200,300,0,0,0"));
  // The fractions are chosen for the rounding tests: -0.0015 must become -2 thousandths and
  // 12.3456 degrees 1235 hundredths.
  write(GRP_LOCATIONS, Item_Text("Pallet_Loc").field("Location:", "10.5,20.25,-0.0015,0,0,12.3456"));
  write(GRP_LOCATIONS, Item_Text("Pallet_Zero").field("Location:", "0,0,150,0,0,0"));
  write(GRP_LOCATIONS, Item_Text("Wood_Loc").field("Location:", "1234.5678,-50,700,0,0,-0.004"));
  write(GRP_TOOLS, Item_Text("Gripper").field("ORobot:", "0,0,250,0,0,0"));
  write(GRP_TOOLS, Item_Text("Sensor").field("ORobot:", "0,0,123.4567,0,0,0"));
  // Two steps before the anchor "0" and one after it. A test relies on there being only two, since
  // the base cycle's approach heights need three.
  write(GRP_PATHS, Item_Text("Pick_Path").table("Path:", path_columns,
                                                {{"-2", "", "0", "0", "300"},
                                                 {"-1", "", "0", "0", "100", "", "", "", "50", "2"},
                                                 {"0"},
                                                 {"1", "", "0", "0", "200"}}));
  write(GRP_PALL_BASE, Item_Text("EURO").field("Pallet_Type_ID:", "300").field("Side_X:", "1200")
                           .field("Side_Y:", "800"));
  write(GRP_PALL_SPEEDS, Item_Text("Normal").field("Gen_Speed:", "55").field("Oil_Speed:", "40")
                             .field("Empty_Speed:", "100"));
  write(GRP_PATHS, Item_Text("Put_Path").table("Path:", path_columns,
                                               {{"-1", "", "0", "0", "100"}, {"0"}, {"1", "", "0", "0", "150"}}));
  write(GRP_PALLETTE, Item_Text("Plain", 12).field("Base:", "EURO").field("Box_Side_X:", "400")
                          .field("Box_Side_Y:", "300").field("Box_Side_Z:", "200"));
}

void Job_Cell::load() {
  // This fills the store from the folders; the application and robot items below are then copied
  // out of it.
  for (int g : groups) load_group_items(store_group(g), g);
  sUser* app = get_first_item(GRP_ONE_PALL_APP);
  ASSERT_NE(app, nullptr);
  // The program works on its own copies of these two items, not on those in the store. A byte copy
  // carries over any addresses inside the item as they were, so repoint_item has to follow it.
  std::memcpy(static_cast<void*>(&pall_app_item), app, sizeof(sUser));
  repoint_item(&pall_app_item);
  sUser* robot = get_item_by_name(GRP_ROBOTS, "Robot_1");
  ASSERT_NE(robot, nullptr);
  std::memcpy(static_cast<void*>(&robot_items[0]), robot, sizeof(sUser));
  repoint_item(&robot_items[0]);
  num_robot_items = 1;
  // Comes last because it needs the lines loaded and the robot and its count in place.
  build_line_robot_table();
}

// Changes a value in the loaded item only. The key must exist in the item, otherwise the test
// fails and nothing is written.
void Job_Cell::set(sUser* item, const char* key, const char* value) {
  char* v = get_item_field_value(item, key, 0);
  ASSERT_NE(v, nullptr) << key;
  str_set(v, value, SLOT_VALUE_SIZE);
}

// This and set_robot change the copies made by load(); changing the store's item of the same name
// would not reach them.
void Job_Cell::set_app(const char* key, const char* value) { set(&pall_app_item, key, value); }
void Job_Cell::set_robot(const char* key, const char* value) { set(&robot_items[0], key, value); }

sUser* Job_Cell::item(int group, const char* name) { return get_item_by_name(group, name); }

int Job_Cell::generate(const std::string& file, int write_to_robot, const char* pattern) {
  // The generator gets a copy, so whatever it changes there does not affect the next call on this
  // cell.
  line_geometry geometry = this->geometry;
  return generate_line_jobs(0, get_pall_line(0), item(GRP_PALLETTE, pattern), &geometry,
                            folder().c_str(), file.c_str(), write_to_robot);
}

std::string Job_Cell::job_text(const std::string& file) const { return read_all(folder() / file); }

// Splits at CR LF, so "NOP\r\nEND\r\n" gives two lines and no empty one at the end. An LF alone
// stays inside its line.
std::vector<std::string> Job_Cell::job_lines(const std::string& file) const {
  std::vector<std::string> lines;
  const std::string text = job_text(file);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    // A last line without CR LF is still kept; the step past the end then stops the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The lines from the first one equal to from up to the next one equal to to, both included.
std::vector<std::string> between(const std::vector<std::string>& lines, const std::string& from,
                                 const std::string& to) {
  size_t a = 0;
  while (a < lines.size() && lines[a] != from) a++;
  // The search starts at the first match, so an earlier to is ignored, and equal arguments give
  // that one line.
  size_t b = a;
  while (b < lines.size() && lines[b] != to) b++;
  // If either line is missing the result is empty, not a part of the job.
  if (a >= lines.size() || b >= lines.size()) return {};
  return std::vector<std::string>(lines.begin() + a, lines.begin() + b + 1);
}

}  // namespace job_test
