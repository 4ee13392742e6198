// Every refusal of the generator: its message in the info window, its
// result, and no job under the job's name (an earlier job stays as it was).
#include <fstream>
#include <functional>

#include "app/palletising/motoman_job.h"
#include "app/store/group_loader.h"
#include "app/store/store_groups.h"
#include "tests/robot_job/job_test_support.h"

using namespace job_test;

namespace {

struct Failure_Case {
  const char* title;
  std::function<void(Job_Cell&)> before_load;  // rewrites items
  std::function<void(Job_Cell&)> after_load;   // changes copies
  std::vector<std::string> messages;           // in the info window, in order
  int result;
  const char* pattern = "Plain";
  std::string file = "KV0.JBI";
};

void no_change(Job_Cell&) {}

Item_Text pattern_with(const std::string& key, const std::string& value, int id = 12) {
  return Item_Text("Plain", id).field("Base:", "EURO").field("Box_Side_X:", "400")
      .field("Box_Side_Y:", "300").field(key, value);
}

Item_Text app_with_frames(const std::vector<Row>& rows) {
  return Item_Text("App")
      .field("Lines:", "1")
      .field("Robot_Frames_Usage:", "1")
      .table("Frames:", {"Name", "Handling", "Stage", "Index"}, rows)
      .field("Line[1]:", "Line_1");
}

std::string joined(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += "[" + l + "] ";
  return t;
}

bool in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  size_t at = 0;
  for (const std::string& l : lines)
    if (at < wanted.size() && l == wanted[at]) at++;
  return at == wanted.size();
}

TEST_F(JobTest, EveryRefusalTellsWhyFailsAndLeavesTheEarlierJob) {
  const std::string long_name(190, 'n');
  const std::vector<Failure_Case> cases = {
      {"no pattern", no_change, no_change, {"FAIL PALL"}, -1, "Nothing"},
      {"no palletising application item",
       no_change,
       [](Job_Cell& c) {
         std::filesystem::remove(c.root / std::to_string(GRP_ONE_PALL_APP) / "App.txt");
         load_group_items(store_group(GRP_ONE_PALL_APP), GRP_ONE_PALL_APP);
       },
       {"FAIL ZAPP"},
       -1},
      {"no box cycle",
       [](Job_Cell& c) { c.write(GRP_ONE_PALL_LINE, Item_Text("Line_1").field("Robot:", "Robot_1")); },
       no_change, {"No Box Cycle"}, -5},
      {"no source conveyor",
       [](Job_Cell& c) {
         c.write(GRP_LOC_CYCLE, Item_Text("Box").field("ConvSrc:", "Gone").field("ConvDst:", "Pallet_Conv"));
       },
       no_change, {"FAIL Get Src Conveyor "}, -1},
      {"no destination conveyor",
       [](Job_Cell& c) { c.write(GRP_LOC_CYCLE, Item_Text("Box").field("ConvSrc:", "In_1").field("ConvDst:", "Gone")); },
       no_change, {"FAIL Get Dst Conveyor "}, -1},
      {"the pattern's tool is missing",
       [](Job_Cell& c) { c.write(GRP_PALLETTE, pattern_with("Tool:", "Gone")); }, no_change,
       {"FAIL Get PALL Tool "}, -1},
      {"the cycle's tool is missing",
       [](Job_Cell& c) {
         c.write(GRP_LOC_CYCLE, Item_Text("Box").field("ConvSrc:", "In_1").field("ConvDst:", "Pallet_Conv")
                                    .field("Tool:", "Gone"));
       },
       no_change, {"FAIL Get Cycle Tool "}, -1},
      {"the tool's matrix is invalid",
       [](Job_Cell& c) { c.write(GRP_TOOLS, Item_Text("Gripper").field("ORobot:", "no location")); },
       no_change, {"FAIL Get gtool "}, -1},
      {"the drop-factor tool is missing",
       [](Job_Cell& c) { c.write(GRP_PALLETTE, pattern_with("Drop_Factor:", "Gone")); }, no_change,
       {"FAIL Get PALL Drop "}, -1},
      {"the drop-factor matrix is invalid",
       [](Job_Cell& c) {
         c.write(GRP_PALLETTE, pattern_with("Drop_Factor:", "Bad_Drop"));
         c.write(GRP_TOOLS, Item_Text("Bad_Drop").field("ORobot:", "x"));
       },
       no_change, {"FAIL Get gdrop "}, -1},
      {"the put location fails",
       [](Job_Cell& c) {
         c.write(GRP_CONVEYORS, Item_Text("Pallet_Conv").field("Frame:", "Pallet_Frame"));
       },
       no_change, {"Put_Location Invalid", "FAIL Put Loc"}, -1},
      {"the job file cannot be created",
       no_change, [](Job_Cell& c) { std::filesystem::create_directories(c.folder() / "KV0.JBI.part"); },
       {"Opening Job File", "Couldnt Create"}, -1},
      {"the side file cannot be created",
       no_change, [](Job_Cell& c) { std::filesystem::create_directories(c.folder() / "job_info.txt.part"); },
       {"Opening Job File", "Couldnt Create"}, -1},
      {"a path of 200 characters or more",
       no_change, no_change, {"Path Too Long"}, -1, "Plain", long_name + ".JBI"},
      {"no Frames row for the lift",
       [](Job_Cell& c) { c.write(GRP_ONE_PALL_APP, app_with_frames({{"Put", "2", "1", "0"}})); },
       no_change, {"Frames Lift ?"}, -1},
      {"no Frames row for the place",
       [](Job_Cell& c) { c.write(GRP_ONE_PALL_APP, app_with_frames({{"Lift", "2", "0", "0"}})); },
       no_change, {"Frames Place ?"}, 1},
      {"a section fails: a layer's move number is missing",
       [](Job_Cell& c) { c.write(GRP_PALLETTE, stack_pattern(three_boxes("1", "3", "4"), 1)); },
       no_change, {"'---- Layer 0    ", "BAD MOVE STEP:1"}, 1, "Stack"},
      {"a box longer than the pallet base",
       [](Job_Cell& c) { c.write(GRP_PALLETTE, stack_pattern(three_boxes(), 2, "1300")); },
       no_change, {"Box Larger Than Pallet Base, Layer:0"}, -1, "Stack"},
      {"a box wider than the pallet base is long",
       [](Job_Cell& c) { c.write(GRP_PALLETTE, stack_pattern(three_boxes(), 2, "400", "1250")); },
       no_change, {"Box Larger Than Pallet Base, Layer:0"}, -1, "Stack"},
      {"a box that fits neither way round",
       [](Job_Cell& c) {
         c.write(GRP_PALLETTE, stack_pattern(three_boxes(), 2, "900", "1000"));
       },
       no_change, {"Box Larger Than Pallet Base, Layer:0"}, -1, "Stack"},
      {"a cycle type outside the four",
       [](Job_Cell& c) {
         c.write(GRP_PALLETTE, stack_pattern({layout_row("(3) Pick_And_Place"), layout_row("(7) Other")}));
       },
       no_change, {"Cycle Type ?:7"}, -1, "Stack"},
      {"a tool mask beyond bit 31",
       [](Job_Cell& c) {
         c.write(GRP_ALIGNS, Item_Text("High_Tools").field("Tool_Offs:", "30"));
         c.write(GRP_PALLETTE, stack_pattern({layout_row("(3) Pick_And_Place", "High_Tools", 1, 3)}));
       },
       no_change, {"Tool Mask Beyond Bit 31, Layer:0"}, -1, "Stack"},
      {"another robot make",
       no_change, [](Job_Cell& c) { c.set_robot("rob_Type:", "Kuka"); },
       {"FAIL Robot Type :Kuka"}, -1},
      {"an unknown job software version",
       no_change, [](Job_Cell& c) { c.set_robot("Robot_Jobs_Software_Version:", "3"); },
       {"FAIL Robot_Jobs_Software_Version "}, -1},
      {"the pattern's base is missing",
       [](Job_Cell& c) {
         c.write(GRP_PALLETTE, Item_Text("Plain", 12).field("Base:", "CHEP").field("Box_Side_X:", "400"));
       },
       no_change, {"FAIL Pall Plan"}, -1},
      {"more layer rows than the plan holds",
       [](Job_Cell& c) {
         std::vector<Row> rows;
         for (int k = 1; k <= 11; k++) rows.push_back({std::to_string(k), "1"});
         c.write(GRP_PALLETTE, pattern_with("Pall_Layers:", "11").table("Layers:", layers_columns, rows));
       },
       no_change, {"Layers ?:11"}, -1},
      {"a pattern id beyond the robot's I variable",
       [](Job_Cell& c) { c.write(GRP_PALLETTE, pattern_with("Box_Side_Z:", "200", 40000)); }, no_change,
       {"Obj_ID ?:40000"}, -1},
  };
  for (const Failure_Case& c : cases) {
    SCOPED_TRACE(c.title);
    cell.prepare();
    cell.write_defaults();
    c.before_load(cell);
    cell.load();
    std::filesystem::create_directories(cell.folder());
    std::ofstream(cell.folder() / c.file) << "earlier job";
    c.after_load(cell);
    cell.info.lines.clear();
    EXPECT_EQ(cell.generate(c.file, 0, c.pattern), c.result);
    EXPECT_TRUE(in_order(cell.info.lines, c.messages)) << joined(cell.info.lines);
    if (c.file.size() < 200) {
      EXPECT_EQ(cell.job_text(c.file), "earlier job");
      EXPECT_FALSE(std::filesystem::is_regular_file(cell.folder() / (c.file + ".part")));
    }
  }
}

}  // namespace
