// A palletising cell for the robot job tests: one line on one Motoman
// robot, its box and base cycles, conveyors, frames, locations, tools,
// paths, pallet base, speeds and a pattern, written as item files into a
// folder of the test's own and loaded through the store with the program's
// field lists. The application and the robot are copied as the program
// copies them at start-up; the info window's lines are kept.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/palletising/motoman_job.h"
#include "shared/chat_list.h"
#include "shared/store_item.h"
#include "tests/store/item_text.h"

namespace job_test {

namespace fs = std::filesystem;

using store_test::Row;

using store_test::Item_Text;

extern const std::vector<std::string> path_columns;
extern const std::vector<std::string> ifs_columns;
extern const std::vector<std::string> layers_columns;
// The columns of a tool's "Boxs_Teaching:" table.
extern const std::vector<std::string> box_teaching_columns;
extern const std::vector<std::string> layout_columns;

// A "Layout:" row: cycle text, align, boxes X and Y, plus X (mm), put path,
// boxes placed Y and move number (empty: plan order).
Row layout_row(const std::string& cycle, const std::string& align = "", int boxes_x = 1, int boxes_y = 1,
               int plus_x = 0, const std::string& path = "Put_Path", int y_placed = 0,
               const std::string& index = "");
// The pattern "Stack" (id 14) on the EURO base, boxes 400 x 300 x 200: the
// layout's rows, and one "Layers:" row per layer, each the layout.
Item_Text stack_pattern(const std::vector<Row>& layout, int layers = 2, const std::string& box_x = "400",
                        const std::string& box_y = "300", const std::string& pall_layers = "1");
// Three Pick_And_Place steps of one box side by side along X.
std::vector<Row> three_boxes(const std::string& index0 = "", const std::string& index1 = "",
                             const std::string& index2 = "");

// The info window's list: the texts of its lines without their markup.
class Info_Lines : public sChat_List {
 public:
  void chat_add_item(const char* markup) override;
  void chat_clear() override { lines.clear(); }
  void chat_refresh() override {}
  bool has(const std::string& text) const;
  std::vector<std::string> lines;
};

class Job_Cell {
 public:
  // A fresh folder under the build folder, named after the running test.
  void prepare();
  // Writes an item file into the group's folder.
  void write(int group, const Item_Text& item);
  // The cell's default items (see job_cell.cpp); a test rewrites any of
  // them with write() before load().
  void write_defaults();
  // Loads every group, then copies the application and the robot.
  void load();
  // Sets a field of a loaded or copied item by its key.
  static void set(sUser* item, const char* key, const char* value);
  void set_app(const char* key, const char* value);
  void set_robot(const char* key, const char* value);
  sUser* item(int group, const char* name);
  fs::path folder() const { return root / "run"; }
  // Generates the job of line 0 into folder() as file (KV0.JBI).
  int generate(const std::string& file = "KV0.JBI", int write_to_robot = 0,
               const char* pattern = "Plain");
  std::string job_text(const std::string& file = "KV0.JBI") const;
  // The job's lines without CR LF.
  std::vector<std::string> job_lines(const std::string& file = "KV0.JBI") const;

  fs::path root;
  Info_Lines info;
  // The line's frames that generate() hands the job; element 8 is the
  // pallet zero location.
  line_geometry geometry{};
};

// The lines between the first line equal to from and the first line equal
// to to after it, both included; empty when either is missing.
std::vector<std::string> between(const std::vector<std::string>& lines, const std::string& from,
                                 const std::string& to);

}  // namespace job_test
