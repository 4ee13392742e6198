// Measurement programs built from 'Mezure' item files and run through the
// program run, for the tests of single tools: rows of finds with their
// class cells and properties, the item's "Things:" and "Colors:" tables, a
// recording chart, and the trace lines of a run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/measurement_program.h"
#include "app/vision/measurement_run.h"
#include "app/vision/mezure_group.h"
#include "platform/vcl/screen_controls.h"
#include "shared/text_utils.h"
#include "tests/shell/traced_lines.h"
#include "tests/store/item_text.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace tool_run {

// One find: its name, tool and title, the thing it looks for and its
// class flags (cells 4 and 5), its label offsets (cells 8 and 9) and its
// property texts (in the cells of its tool's layout).
struct find_row {
  std::string name, type, title;
  std::vector<std::string> properties;
  std::string thing = "", class_flags = "";
  std::string offset_x = "", offset_y = "";
};

class ToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    store_test::record_host();
    register_mezure_group();
    folder = store_test::fresh_folder();
    str_set(Any_Groups[GRP_MEZURE]->folder, folder.c_str(), GROUP_FOLDER_SIZE);
    saved_shown = amez_shown_num;
    saved_trace = ongo_trace_on;
    ongo_trace_on = 0;
  }
  void TearDown() override {
    amez_shown_num = saved_shown;
    ongo_trace_on = saved_trace;
    release_buffer(&program.graphic_items);
    release_buffer(&program.finds);
  }

  // The program of the item "Prog" with the finds, things and colours
  // (rows of name, "HR.", "HY.", "S.", "I."); with or without the chart.
  mez_program* build(const std::vector<find_row>& finds, const std::vector<store_test::Row>& things,
                     const std::vector<store_test::Row>& colours, bool with_chart = true) {
    const sTitles* headings = title_columns(&Any_Groups[GRP_MEZURE]->fields[MEZ_TABLE_SLOT]);
    std::vector<std::string> columns;
    for (int c = 0; headings != nullptr && c < MEZ_TABLE_COLUMNS; c++) columns.push_back(headings[c].key);
    std::vector<store_test::Row> table;
    for (const find_row& f : finds) {
      store_test::Row row(MEZ_TABLE_COLUMNS);
      row[1] = f.name;
      row[2] = f.type;
      row[3] = f.title;
      row[4] = f.thing;
      row[5] = f.class_flags;
      row[8] = f.offset_x;
      row[9] = f.offset_y;
      for (size_t k = 0; k < f.properties.size(); k++)
        row[property_cell(f.type.c_str(), static_cast<int>(k))] = f.properties[k];
      table.push_back(row);
    }
    store_test::Item_Text text("Prog");
    text.field("display_color:", "").field("Calibration:", "");
    text.table("Mez_Table:", columns, table).table("Panes:", {"name."}, {});
    text.table("Things:", {"name."}, things);
    text.table("Colors:", {"name.", "HR.", "HY.", "S.", "I."}, colours);
    store_test::write_file(folder / "Prog.txt", text.text());
    load_group_items(Any_Groups[GRP_MEZURE], GRP_MEZURE);
    sUser* item = get_item_by_name(GRP_MEZURE, "Prog");
    EXPECT_NE(item, nullptr);
    build_measurement_program(&program, with_chart ? &chart : nullptr, MEZ_EXIT_PROGRAM, item);
    EXPECT_EQ(num_in_buffer(&program.finds), static_cast<int>(finds.size()));
    return &program;
  }
  mez_find* find_at(int i) { return static_cast<mez_find*>(position_in_buffer(&program.finds, i)); }
  // The trace lines of what follows, tracing on.
  void trace_lines() {
    if (Win_Ongo == nullptr) Application->CreateForm(Win_Ongo);
    Win_Ongo->Visible = true;  // lines are kept only while it is shown
    while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
    ongo_trace_on = 1;
  }

  // The application comes before the chart.
  struct application {
    application() { ensure_application(); }
  } app;
  store_test::fs::path folder;
  int saved_shown = 0, saved_trace = 0;
  mez_program program = make_mez_program();
  TRChart chart{nullptr};
};

}  // namespace tool_run
