// The include lines of the program and its libraries against the table of
// layers: the tree as it stands, and small trees that break a rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/layers/layer_rules.h"
#include "tests/run_folder.h"

namespace fs = std::filesystem;

namespace {

// One fault to a line, so that a failed expectation prints the whole list and not just its length.
std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// Gives each test a small source tree of its own on disk. The folder bears the name of the running
// test, so two tests never see each other's files, and a test fills it with write() before it
// calls a check.
class FixtureTree : public ::testing::Test {
 protected:
  fs::path root;
  void SetUp() override {
    root = run_folder() / "layer_trees" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Cleared before the test and not after it: files left by an earlier run would add faults to
    // the lists compared below, while the tree of a failed test stays on disk to be looked at.
    fs::remove_all(root);
  }
  void write(const std::string& path, const std::string& text) {
    // An ofstream makes no folders, so they come first. The stream is a temporary that closes at
    // the end of its statement, which puts the whole text on disk before a check reads it.
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  }
};

}  // namespace

TEST(Layers, TheSourceTreeIncludesNoLayerAboveItsOwn) {
  // The real tree, not a fixture: an include added anywhere in the checked folders can turn this
  // test red, and the message then lists the offending lines.
  const std::vector<std::string> faults = layer_faults(SOURCE_ROOT, program_layers);
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Layers, EveryHeaderStandsInTheFolderOfItsSource) {
  const std::vector<std::string> faults = header_faults(SOURCE_ROOT);
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

// Pins the table from three sides: sample paths must land on the named layer, the ranks of the
// subsystems must rise in the order listed, and each pattern must have the form of a whole folder.
TEST(Layers, EachFolderHasItsPlaceInTheOrder) {
  const struct {
    const char* path;
    const char* layer;
  } cases[] = {
      {"shared/text_utils.h", "ondara"},
      {"platform/vcl/vcl.h", "platform"},
      {"comms/any_port.cpp", "kelvo"},
      {"robot_link/trusk.h", "trusk"},
      {"app/shell/trace.h", "shell services"},
      {"app/shell/front.h", "shell services"},
      {"app/shell/front.cpp", "shell services"},
      {"app/program/front_handlers.cpp", "program top"},
      {"app/program/start_up.cpp", "program top"},
      {"app/program/main.cpp", "program top"},
      {"app/store/operator_change.cpp", "store"},
      {"app/palletising/mezure_data.h", "palletising"},
      {"app/screens/screens.h", "screens"},
      {"app/store/item_lookup.h", "store"},
      {"app/plant_io/io_image.h", "plant I/O"},
      {"app/robot/robot_guarded.h", "robot"},
      {"app/cell/cell_start.h", "cell set-up"},
      {"app/pallet_design/patterns.h", "pallet design"},
      {"app/palletising/pall_start.h", "palletising"},
      {"app/vision/camera_set.h", "vision"},
      {"app/vision/tools/ring_tool.h", "vision"},
      {"app/vision/editor/measurement_opener.cpp", "vision"},
      {"app/vision/exit/mezure_dog.h", "vision"},
      {"app/pick_place/trays.h", "pick and place"},
  };
  // Below the first rank compared: app/store has rank 5, so 5 > -1 lets the loop begin.
  int previous_app_rank = -1;
  for (const auto& c : cases) {
    const sLayer_Rule* rule = layer_of(c.path, program_layers);
    // An assertion and not an expectation, because the next line reads through the pointer.
    ASSERT_NE(rule, nullptr) << c.path;
    EXPECT_STREQ(rule->layer, c.layer) << c.path;
  }
  // The subsystems above the store, in the order their calls run.
  for (const char* folder : {"app/store", "app/plant_io", "app/robot", "app/cell",
                             "app/pallet_design", "app/palletising", "app/vision",
                             "app/pick_place", "app/program"}) {
    const int rank = layer_of(std::string(folder) + "/x.h", program_layers)->rank;
    // Strictly greater, so two of these folders sharing a rank fail just as two in the wrong order
    // do.
    EXPECT_GT(rank, previous_app_rank) << folder;
    previous_app_rank = rank;
  }
  EXPECT_EQ(layer_of("app/unplanned/x.h", program_layers), nullptr);
  // A folder is one layer: the table places folders, never single files.
  for (const sLayer_Rule& rule : program_layers) {
    const std::string pattern = rule.pattern;
    EXPECT_TRUE(pattern.size() > 2 && pattern.ends_with("/*") &&
                pattern.find_first_of("*?[.", 0) == pattern.size() - 1)
        << pattern;
  }
}

TEST_F(FixtureTree, AnIncludeOfAHigherLayerIsNamedWithItsFileAndLine) {
  write("shared/ring.h", "#pragma once\n");
  write("app/shell/trace.cpp",
        "#include \"app/shell/trace.h\"\n#include \"shared/ring.h\"\n"
        "  #  include \"app/store/item_lookup.h\"  // the store\n");
  write("app/shell/trace.h", "#pragma once\n#include <vector>\n");
  // Both of these are allowed: the store, rank 5, may include the shell, rank 3, and other.h lies
  // in the store's own folder.
  write("app/store/item_lookup.h", "#include \"app/shell/trace.h\"\n#include \"other.h\"\n");
  write("app/store/other.h", "#pragma once\n");
  const std::vector<std::string> faults = layer_faults(root, program_layers);
  ASSERT_EQ(faults.size(), 1u) << joined(faults);
  EXPECT_EQ(faults[0],
            "app/shell/trace.cpp:3: includes app/store/item_lookup.h "
            "(store, rank 5, above shell services, rank 3)");
}

// The includes climb from shared to comms, robot_link and app/robot, then to a folder without a
// rule. The step from comms to robot_link gives no fault, since kelvo and trusk share rank 2, and
// neither does the include of tests/t.h.
TEST_F(FixtureTree, LibrariesAndFilesOutsideTheTableAreFaults) {
  write("shared/a.h", "#include \"comms/any_port.h\"\n");
  write("comms/any_port.h", "#include \"robot_link/trusk.h\"\n#include \"shared/a.h\"\n");
  write("robot_link/trusk.h", "#include \"app/robot/robot_start.h\"\n");
  write("app/robot/robot_start.h", "#include \"app/elsewhere/x.h\"\n#include \"tests/t.h\"\n");
  write("app/elsewhere/x.h", "#pragma once\n");
  // A bare name is a file of the including file's own folder: here a table
  // that ranks one file of app/shell above its folder shows it.
  write("app/shell/same_folder.cpp", "#include \"start_up.h\"\n");
  // Has to stand in front of the program's rules, because the first match holds: behind them the
  // rule for app/shell would take start_up.h, and the include would count as one within a layer.
  std::vector<sLayer_Rule> rules = {{"app/shell/start_up.*", 13, "program top"}};
  rules.insert(rules.end(), program_layers.begin(), program_layers.end());
  const std::vector<std::string> faults = layer_faults(root, rules);
  // Compared as a whole list, so the order matters too: the faults come sorted by file path. The
  // unplaced file shows up twice, once for itself and once at the line that includes it.
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "app/elsewhere/x.h: no layer holds this file",
                        "app/robot/robot_start.h:1: includes app/elsewhere/x.h (no layer holds it)",
                        "app/shell/same_folder.cpp:1: includes app/shell/start_up.h "
                        "(program top, rank 13, above shell services, rank 3)",
                        "robot_link/trusk.h:1: includes app/robot/robot_start.h "
                        "(robot, rank 7, above trusk, rank 2)",
                        "shared/a.h:1: includes comms/any_port.h (kelvo, rank 2, above ondara, rank 0)",
                    }))
      << joined(faults);
}

TEST_F(FixtureTree, AHeaderAwayFromItsSourceIsNamedWithThatSource) {
  write("app/shell/front.h", "#pragma once\n");
  write("app/program/front.cpp", "#include \"app/shell/front.h\"\n");
  // Beside its source, or with none anywhere: in place.
  write("shared/ring.h", "#pragma once\n");
  write("shared/ring.cpp", "#include \"shared/ring.h\"\n");
  write("app/store/declared_only.h", "#pragma once\n");
  // One source beside it is enough, whatever else shares the name.
  write("app/store/twice.h", "#pragma once\n");
  // With twice.cpp in app/store as well as in app/cell, a search that stopped at the first source
  // of that name could report the header wrongly.
  write("app/store/twice.cpp", "\n");
  write("app/cell/twice.cpp", "\n");
  // A subfolder is a folder of its own, for .hpp and .cc too.
  write("app/vision/tools/ring_tool.h", "#pragma once\n");
  // The source lies one folder up, in app/vision, and that already counts as another folder.
  write("app/vision/ring_tool.cpp", "\n");
  write("comms/port.hpp", "#pragma once\n");
  write("comms/serial/port.cc", "\n");
  const std::vector<std::string> faults = header_faults(root);
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "app/shell/front.h: its source app/program/front.cpp stands in another folder",
                        "app/vision/tools/ring_tool.h: its source app/vision/ring_tool.cpp stands in "
                        "another folder",
                        "comms/port.hpp: its source comms/serial/port.cc stands in another folder",
                    }))
      << joined(faults);
}
