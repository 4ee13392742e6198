// Runs of measurement programs built from 'Mezure' item files: which finds
// run and in what state, the references between them in real runs of the
// Find tool, variables, corrections, colour classes, timing and traces, the
// marks on a recording chart and painted into pictures.
#include "app/vision/measurement_run.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/basics.h"
#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/find_expressions.h"
#include "app/vision/measurement_program.h"
#include "app/vision/mezure_group.h"
#include "mezure_item_fixture.h"
#include "picture_fixture.h"
#include "platform/vcl/screen_controls.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/store/item_text.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/vision/find_fixture.h"

namespace {

using namespace store_test;

// The Decision tool stands in for a tool under test: its handler records
// each call (find index and the colours it was called with), takes its
// first input as the result, marks a line at x = index and, when its second
// input is 1, fails with "Not Found".
struct tool_call {
  int index;
  // Taken at the time of the call, because the run gives the shown find other colours than the
  // rest.
  int32_t mark_colour, find_mark, find_result;
};
// Shared by the tests: SetUp() empties it, and a test that compares the calls of several runs has
// to clear it between them.
std::vector<tool_call> calls;

// The properties of Decision start at cell 24, so a row's cell 24 becomes the result and a 1 in
// cell 25 makes the find fail. The mark is added in both cases.
mez_find* recording_tool(const sPicture*, mez_find* find, int index, mez_program* program) {
  calls.push_back({index, program->mark_template.mark_colour, find_mark_colour,
                   find_result_colour});
  find->result = find->prop_values[0];
  if (find->prop_values[1] == 1) std::strcpy(find->error_text, "Not Found");
  // Starting from the template gives the mark the colour that the run chose for this find; shape
  // and place are then set here.
  graphic_mark mark = program->mark_template;
  mark.kind = 0;
  mark.x1 = mark.x2 = index;
  mark.y1 = 0;
  mark.y2 = 10;
  add_to_buffer(&program->graphic_items, &mark);
  return find;
}

// Returns the table's own entry, not a copy, so SetUp() can exchange its handler. An unknown name
// gives null.
mezure_tool* tool_by_name(const char* name) {
  for (mezure_tool* t : mezure_tools)
    if (std::strcmp(t->name, name) == 0) return t;
  return nullptr;
}

std::vector<int> call_indexes() {
  std::vector<int> v;
  for (const tool_call& c : calls) v.push_back(c.index);
  return v;
}

void forget_trace_lines() {
  // The form is created once and then kept. This goes through Application, so ensure_application()
  // must have run.
  if (Win_Ongo == nullptr) Application->CreateForm(Win_Ongo);
  Win_Ongo->Visible = true;  // lines are kept only while it is shown
  while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
}

// A Decision row: name, cells 0 (condition), 4, 5, 13 and the first inputs
// (cells 24, 25, 26).
struct row_spec {
  std::string name, type = "Decision";
  std::vector<std::pair<int, std::string>> cells;
};

// The listed cells are written last, so an entry for cell 1, 2 or 3 would replace the name, type
// or title set before it.
Row make_row(const row_spec& r) {
  Row row(MEZ_TABLE_COLUMNS);
  row[1] = r.name;
  row[2] = r.type;
  row[3] = r.name;
  for (const auto& [c, text] : r.cells) row[c] = text;
  return row;
}

// Programs go through the real run while Decision is exchanged for recording_tool, so a test sees
// which finds ran and with what values. SetUp() changes global state such as the tool table, the
// shown find and the trace switch, and TearDown() puts it back for the next test.
class MeasurementRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    record_host();
    register_mezure_group();
    folder = fresh_folder();
    // Both groups get the same fresh folder: the program's item is read from it, and so are
    // correction tables such as near.DAT.
    str_set(Any_Groups[GRP_MEZURE]->folder, folder.c_str(), GROUP_FOLDER_SIZE);
    str_set(Any_Groups[GRP_CALIBRATION]->folder, folder.c_str(), GROUP_FOLDER_SIZE);
    decision = tool_by_name("Decision");
    // The handler sits in the global tool table, so the old one is kept here for TearDown().
    // Without that, later tests would run the recording handler.
    saved_handler = decision->handler;
    decision->handler = recording_tool;
    calls.clear();
    saved_shown = amez_shown_num;
    saved_trace = ongo_trace_on;
    ongo_trace_on = 0;
    make_fudge_things();
    // A table without a file gives no corrections, as the first case of
    // CorrectionsByTheThingTheFindNames shows.
    load_fudge_table("no_such_table");
  }
  void TearDown() override {
    decision->handler = saved_handler;
    amez_shown_num = saved_shown;
    ongo_trace_on = saved_trace;
    measurement_clock = sys_time_ms;
    for (int& s : display_switches) s = 0;
    release_buffer(&program.graphic_items);
    release_buffer(&program.finds);
    // The editor's program is global and outlives the fixture, so it must not keep a pointer to
    // the fixture's chart.
    edit_mez_program.chart = nullptr;
    quick_allocate_buffer(&edit_mez_program.finds);
  }
  // The program of the item "Prog" built from the rows.
  mez_program* build(const std::vector<row_spec>& rows, int flags,
                     const std::vector<Row>& things = {}, const std::vector<Row>& colours = {}) {
    std::vector<Row> table;
    for (const row_spec& r : rows) table.push_back(make_row(r));
    sUser* item = write_mezure_item(folder, "Prog", table, {}, things, colours);
    EXPECT_NE(item, nullptr);
    // The tests go on with the pointer that comes back and not with program itself, so it does not
    // matter to them which record was used for the flags.
    mez_program* p = build_item_program(item, flags, &program, &chart);
    // This holds for up to 40 rows, as a program takes no more finds.
    EXPECT_EQ(num_in_buffer(&p->finds), static_cast<int>(rows.size()));
    return p;
  }
  static mez_find* find_at(mez_program* p, int i) { return program_find(p, i); }
  // recording_tool draws a line at x = index, so the list names the finds whose marks reached the
  // chart, in drawing order.
  std::vector<double> chart_line_xs() {
    std::vector<double> xs;
    for (int i = 0; i < chart.ItemCount(); i++)
      if (chart.ItemAt(i).kind == 0) xs.push_back(chart.ItemAt(i).x1);
    return xs;
  }

  // The application comes before the chart.
  struct application {
    // Members are built in the order of their declaration and before SetUp() runs, so the call in
    // SetUp() would come too late for chart.
    application() { ensure_application(); }
  } app;
  fs::path folder;
  mezure_tool* decision = nullptr;
  mez_tool_handler saved_handler = nullptr;
  int saved_shown = 0, saved_trace = 0;
  mez_program program = make_mez_program();
  TRChart chart{nullptr};
  test_picture picture{40, 30, 3};
};

// Every tool of the tool table with absurd inputs (each input the same
// text), on a picture and without one: every run ends within 50 ms.
TEST_F(MeasurementRun, AbsurdInputsEndEveryToolsRunWithin50Ms) {
  // Decision has to run with its own handler here, not with the recording one.
  decision->handler = saved_handler;
  test_picture scene{320, 240, 3};
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++) {
      // A chessboard of 16-pixel squares: in row 0, x = 0..15 is 40 and x = 16..31 is 200. It
      // gives the tools plenty of edges.
      const auto grey = static_cast<unsigned char>((x / 16 + y / 16) % 2 ? 200 : 40);
      scene.set(x, y, grey, grey, grey);
    }
  const char* const texts[] = {"1e9", "-1e9", "0", "-1", "abc", "nan", "inf", "1e308", "-0.5"};
  for (int t = 0; t < MEZ_TOOL_COUNT; t++) {
    const mezure_tool* tool = mezure_tools[t];
    for (const char* text : texts)
      for (sPicture* shown : {scene.get(), static_cast<sPicture*>(nullptr)}) {
        quick_allocate_buffer(&program.finds);
        mez_find find;
        std::memset(static_cast<void*>(&find), 0, sizeof find);
        str_set(find.type_name, tool->name, MEZ_NAME_SIZE);
        str_set(find.name, "Absurd", MEZ_NAME_SIZE);
        // The inputs are set as texts alone, and prop_values stay 0, so the run itself has to turn
        // the texts into numbers.
        for (int k = 0; k < tool->n_inputs && k < MEZ_FIND_PROPERTIES; k++)
          str_set(find.prop_texts[k], text, MEZ_TEXT_SIZE);
        add_to_buffer(&program.finds, &find);
        // ask_3n asks the operator in the exit sequence's run: it is run as
        // the editor runs it.
        program.flags = std::strcmp(tool->name, "ask_3n") == 0 ? 0 : MEZ_EXIT_PROGRAM;
        // steady_clock is not moved by a change of the system time, so the measured time is that
        // of the run.
        const auto start = std::chrono::steady_clock::now();
        run_measurement_program(0, shown, &program);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        // EXPECT lets the loops go on, so one test run names each slow pair of tool and text.
        EXPECT_LT(took.count(), 50) << tool->name << " with " << text << (shown ? "" : ", no picture");
      }
  }
}

TEST_F(MeasurementRun, AFailingFindStopsTheEditorsRunButNotTheExitSequences) {
  // C refers to a find that does not exist, so it fails before its handler is called and leaves no
  // entry in calls. The finds after it show whether the run went on.
  const std::vector<row_spec> rows = {
      {"A", "Decision", {{24, "1"}}},
      {"B", "Decision", {{24, "2"}}},
      {"C", "Decision", {{24, "{Missing.dec_1}+3"}}},
      {"D", "Decision", {{24, "4"}}},
      {"E", "Decision", {{24, "5"}}}};
  const struct {
    int flags, run_flags;
    std::vector<int> ran;
  } cases[] = {{MEZ_EDITOR_PROGRAM, MEZ_RUN_STOP_ON_ERROR, {0, 1}},
               {MEZ_EXIT_PROGRAM, 0, {0, 1, 3, 4}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    mez_program* p = build(rows, c.flags);
    calls.clear();
    // C never gets as far as a result of its own, so the 77 must still be there after the run.
    find_at(p, 2)->result = 77;
    run_measurement_program(c.run_flags, picture.get(), p);
    EXPECT_EQ(call_indexes(), c.ran);
    // The marks stand at x = index, so the expected x values are the indexes: 0 and 1 for the
    // editor, 0, 1, 3 and 4 for the exit sequence.
    std::vector<double> expected(c.ran.begin(), c.ran.end());
    EXPECT_EQ(chart_line_xs(), expected) << "the chart shows the marks of the finds that ran";
    EXPECT_EQ(num_in_buffer(&tx_FIND), static_cast<int>(c.ran.size()));
    EXPECT_STREQ(find_at(p, 2)->error_text, "Referanced Search Not Found [Missing]");
    EXPECT_EQ(find_at(p, 2)->result, 77) << "the failed find keeps its results";
  }
}

TEST_F(MeasurementRun, AConditionVariableAtZeroSkipsItsFind) {
  make_variable("run_cond_zero", 0, 0.0);
  make_variable("run_cond_one", 0, 1.0);
  // Cell 0 names a variable: the value 0 skips the find, 1 runs it, and a name without a variable
  // runs it too.
  mez_program* p = build({{"A", "Decision", {{0, "run_cond_zero"}, {24, "5"}}},
                          {"B", "Decision", {{0, "run_cond_one"}, {24, "6"}}},
                          {"C", "Decision", {{0, "run_cond_no_such"}, {24, "7"}}}},
                         MEZ_EXIT_PROGRAM);
  // Preset values show that a skipped find is left as it was, its time included.
  find_at(p, 0)->result = 42;
  find_at(p, 0)->run_ms = 99;
  run_measurement_program(0, picture.get(), p);
  EXPECT_EQ(call_indexes(), (std::vector<int>{1, 2}));
  EXPECT_EQ(find_at(p, 0)->result, 42);
  EXPECT_EQ(find_at(p, 0)->run_ms, 99);
  EXPECT_EQ(find_at(p, 1)->result, 6);
  EXPECT_EQ(find_at(p, 2)->result, 7);
  EXPECT_EQ(get_pnt_variable("run_cond_no_such", 0), nullptr) << "no variable is made";
}

TEST_F(MeasurementRun, RunTimeFieldsComeFromTheRowsCells) {
  // The thing is looked up in the Things rows: box is 0, tray is 1, and the unknown no_such is 0
  // as well. Flags of 0 become 7 while 3 stays 3. The option is the number in brackets, so "(2)
  // Falling" gives 2.
  const struct {
    const char* thing;
    const char* class_flags;
    const char* number;
    const char* polarity;
    int thing_index, flags;
    double cell6;
    int option;
  } cases[] = {{"box", "", "2.5", "(1) Rising", 0, 7, 2.5, 1},
               {"tray", "0", "", "(2) Falling", 1, 7, 0, 2},
               {"no_such", "3", "-4", "", 0, 3, -4, 0}};
  std::vector<row_spec> rows;
  for (const auto& c : cases)
    rows.push_back({"F", "Decision", {{4, c.thing}, {5, c.class_flags}, {6, c.number}, {14, c.polarity}}});
  mez_program* p = build(rows, MEZ_EXIT_PROGRAM, {{"box"}, {"tray"}});
  for (int i = 0; i < 3; i++) {
    // The run fills these fields, not the build. The -1 makes sure that an expected 0 was really
    // written.
    find_at(p, i)->class_flags = -1;
    find_at(p, i)->thing_index = -1;
  }
  run_measurement_program(0, picture.get(), p);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(find_at(p, i)->thing_index, cases[i].thing_index);
    EXPECT_EQ(find_at(p, i)->class_flags, cases[i].flags);
    EXPECT_EQ(find_at(p, i)->cell6_number, cases[i].cell6);
    EXPECT_EQ(find_at(p, i)->polarity_option, cases[i].option);
  }
}

TEST_F(MeasurementRun, ColourClassesComeFromTheFirst500ColorsRows) {
  std::vector<Row> colours;
  // 600 rows are offered and 500 kept. Odd rows name tray, even rows a thing that does not exist.
  // The first number carries the row, so class 499 must hold 499.25, which a float holds exactly.
  for (int i = 0; i < 600; i++)
    colours.push_back({i % 2 ? "tray" : "no_such", std::to_string(i) + ".25", "0.5", "0.75",
                       i == 1 ? "x" : "0.125"});
  mez_program* p = build({}, MEZ_EXIT_PROGRAM, {{"box"}, {"tray"}}, colours);
  // The program has no finds, and the colour classes are read even so.
  run_measurement_program(0, picture.get(), p);
  ASSERT_EQ(colour_class_count, 500);
  EXPECT_EQ(colour_classes[0].thing, 0);
  EXPECT_EQ(colour_classes[1].thing, 1);
  EXPECT_FLOAT_EQ(colour_classes[499].hue_red, 499.25f);
  EXPECT_FLOAT_EQ(colour_classes[0].hue_yellow, 0.5f);
  EXPECT_FLOAT_EQ(colour_classes[0].saturation, 0.75f);
  EXPECT_FLOAT_EQ(colour_classes[0].intensity, 0.125f);
  EXPECT_FLOAT_EQ(colour_classes[1].intensity, 0.0f) << "a text that is no number reads 0";
  for (int i = 0; i < 500; i++)
    for (int r : colour_classes[i].reserved) ASSERT_EQ(r, 0);
}

TEST_F(MeasurementRun, TheFortyFirstFinishedFindIsNotCollected) {
  std::vector<row_spec> rows;
  for (int i = 0; i < MEZ_PROGRAM_FINDS; i++) rows.push_back({"F" + std::to_string(i), "Decision", {{24, std::to_string(i)}}});
  mez_program* p = build(rows, MEZ_EXIT_PROGRAM);
  run_measurement_program(0, picture.get(), p);
  ASSERT_EQ(num_in_buffer(&tx_FIND), 40);
  // A copy of a finished find under a new name, run directly as number 40. Its handler is called,
  // which makes 41 calls, but tx_FIND is full and does not take it.
  mez_find extra = *find_at(p, 0);
  str_set(extra.name, "Extra", MEZ_NAME_SIZE);
  run_find_tool(picture.get(), &extra, 40, p);
  EXPECT_EQ(calls.size(), 41u);
  EXPECT_EQ(num_in_buffer(&tx_FIND), 40);
  char error[MEZ_TEXT_SIZE] = "";
  // References are looked up among the collected finds, so a find that is left out of tx_FIND is
  // unknown although it ran.
  eval_find_expression("{Extra.dec_1}", error);
  EXPECT_STREQ(error, "Referanced Search Not Found [Extra]");
}

TEST_F(MeasurementRun, PropertyVariablesAreWrittenOnlyWhenTheyExist) {
  make_variable("run_out_var", 0, 1.0);
  // Preset to 1, so the 0 expected later shows that the run cleared it when it wrote the value.
  get_pnt_variable("run_out_var", 0)->failed = 1;
  // Cell 26 is property 2 of Decision. Its text splits at the '=' into the variable and the value
  // to be written to it.
  mez_program* p = build({{"A", "Decision", {{24, "3"}, {26, "run_out_var=8.5"}}},
                          {"B", "Decision", {{24, "3"}, {26, "run_no_such_var=9"}}}},
                         MEZ_EXIT_PROGRAM);
  // Counted after the build, so a variable made during the run would show as a difference.
  const int variables = num_in_buffer(&buf_Vars);
  run_measurement_program(0, picture.get(), p);
  const sVar* v = get_pnt_variable("run_out_var", 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value, 8.5);
  EXPECT_EQ(v->failed, 0);
  EXPECT_EQ(get_pnt_variable("run_no_such_var", 0), nullptr);
  EXPECT_EQ(num_in_buffer(&buf_Vars), variables);
}

TEST_F(MeasurementRun, CorrectionsByTheThingTheFindNames) {
  // The stream is a temporary, so the file is complete and closed at the end of this statement,
  // before load_fudge_table() reads it. The first bracket of a line belongs to slot 0 (TIP), the
  // second to slot 1 (btnk), and a pair is a result and the correction to add.
  std::ofstream(folder / "near.DAT") << "[][10,1]\n[][12.2,2]\n[][15,3]\n[20,5]\n";
  // The entry nearest to the result is used. 12 is nearest to 12.2 and gets 2, which gives 14; 14
  // is 1 from 15 but 1.8 from 12.2, so it gets 3 and gives 17. For TIP, 19 gets the 5 of entry 20
  // and gives 24. The case of the thing's name does not matter.
  const struct {
    const char* table;
    const char* thing;
    double result, corrected;
    int slot;
  } cases[] = {{"no_such_table", "btnk", 12.0, 12.0, 1},
               {"near", "btnk", 12.0, 14.0, 1},
               {"near", "BTNK", 14.0, 17.0, 1},
               {"near", "TIP", 19.0, 24.0, 0},
               {"near", "other", 12.0, 12.0, -1},
               {"near", "", 12.0, 12.0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.thing);
    load_fudge_table(c.table);
    mez_program* p = build({{"A", "Decision", {{13, c.thing}, {24, std::to_string(c.result)}}}},
                           MEZ_EXIT_PROGRAM);
    // Preset to -1, so the 0 expected in an unused slot shows that the run reset it.
    p->fudge_results[0] = p->fudge_results[1] = -1;
    run_measurement_program(0, picture.get(), p);
    // result keeps the uncorrected value, and fudge_results repeats that value in the slot of its
    // thing.
    EXPECT_DOUBLE_EQ(find_at(p, 0)->result, c.result);
    EXPECT_DOUBLE_EQ(find_at(p, 0)->corrected_result, c.corrected);
    for (int slot = 0; slot < 2; slot++)
      EXPECT_EQ(p->fudge_results[slot], slot == c.slot ? c.result : 0.0) << slot;
    const auto* copy = static_cast<const mez_find*>(position_in_buffer(&tx_FIND, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_DOUBLE_EQ(copy->corrected_result, c.corrected) << "the collected copy is corrected";
  }
}

TEST_F(MeasurementRun, TheShownFindRunsRedAndLime) {
  const std::vector<row_spec> rows = {{"A", "Decision", {}}, {"B", "Decision", {}}, {"C", "Decision", {}}};
  // red_find is the index expected in the colours of the shown find. -1 matches no call, as the
  // exit sequence does not set the shown find apart.
  const struct {
    int flags;
    int red_find;
  } cases[] = {{MEZ_EDITOR_PROGRAM, 1}, {MEZ_EXIT_PROGRAM, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    mez_program* p = build(rows, c.flags);
    amez_shown_num = 1;
    calls.clear();
    run_measurement_program(0, picture.get(), p);
    ASSERT_EQ(calls.size(), 3u);
    for (const tool_call& call : calls) {
      const bool shown = call.index == c.red_find;
      // Colours have red in the lowest byte: 0xFF is red, 0xFF00 is lime and 0x8000 is a darker
      // green.
      EXPECT_EQ(call.find_mark, shown ? 0xFF : 0x8000) << call.index;
      EXPECT_EQ(call.mark_colour, call.find_mark) << call.index;
      EXPECT_EQ(call.find_result, shown ? 0xFF00 : 0x8000) << call.index;
    }
    // The chart draws each mark in its own colour, unfilled.
    ASSERT_EQ(chart.ItemCount(), 3);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(chart.ItemAt(i).data, static_cast<TColor>(i == c.red_find ? 0xFF : 0x8000));
      EXPECT_FALSE(chart.ItemAt(i).filled);
    }
  }
}

TEST_F(MeasurementRun, AProgramWithoutFindsClearsAndShowsTheChart) {
  mez_program* p = build({}, MEZ_EDITOR_PROGRAM);
  // The chart, the marks and tx_FIND each get an entry first, so the checks below show that the
  // run clears them even with no find to run.
  chart.Line(1, 2, 3, 4);
  graphic_mark old{};
  add_to_buffer(&p->graphic_items, &old);
  add_to_buffer(&tx_FIND, nullptr);
  forget_trace_lines();
  ongo_trace_on = 1;
  run_measurement_program(MEZ_RUN_STOP_ON_ERROR, picture.get(), p);
  EXPECT_EQ(chart.ItemCount(), 0);
  EXPECT_EQ(num_in_buffer(&p->graphic_items), 0);
  EXPECT_EQ(num_in_buffer(&tx_FIND), 0);
  EXPECT_EQ(lines_starting("N Finds =0"), 1);
  EXPECT_EQ(lines_starting("Analyse Time ="), 1);
}

// A clock that a recording handler moves on by 12.37 ms.
double fake_now = 0;
double fake_clock() { return fake_now; }
mez_find* slow_tool(const sPicture* picture, mez_find* find, int index, mez_program* program) {
  // The run reads the time through measurement_clock, so this step is the whole measured time of
  // the find.
  fake_now += 12.37;
  ongo_trace_on = 0;  // a tool that turns the trace off does not keep it off
  return recording_tool(picture, find, index, program);
}

TEST_F(MeasurementRun, TimesFloorToATenthAndTracesFollowTheSwitch) {
  decision->handler = slow_tool;
  measurement_clock = fake_clock;
  mez_program* p = build({{"A", "Decision", {{24, "1"}, {13, "TIP"}}}}, MEZ_EXIT_PROGRAM);
  for (int on : {1, 0}) {
    SCOPED_TRACE(on);
    fake_now = 1000;
    forget_trace_lines();
    ongo_trace_on = on;
    run_measurement_program(0, picture.get(), p);
    // 12.37 is cut to 123 whole tenths; rounding would give 12.4.
    EXPECT_DOUBLE_EQ(find_at(p, 0)->run_ms, 123 * 0.1);
    EXPECT_EQ(ongo_trace_on, on) << "the switch is put back";
    // on is 1 or 0, which is also the number of lines expected here.
    EXPECT_EQ(lines_starting("N Finds =1"), on);
    EXPECT_EQ(lines_starting("BYUSE X =0"), on);
    EXPECT_EQ(lines_starting("Analyse Time =12.30000000"), on);
    // The trace of the correction comes while the tool has turned it off.
    EXPECT_EQ(lines_starting("Fudge #s"), 0);
  }
}

// The Find tool's real run: a vertical edge at x = 300 in a noisy picture.
class FindReferences : public MeasurementRun {
 protected:
  void SetUp() override {
    // The base class exchanges the handler of Decision alone, so Find and Locate run for real in
    // these tests.
    MeasurementRun::SetUp();
    std::mt19937 noise(7);
    std::uniform_int_distribution<int> spread(-8, 8);
    for (int y = 0; y < edge_picture.view.rows; y++)
      for (int x = 0; x < edge_picture.view.columns; x++) {
        // The grey is 42 to 58 left of the edge and 192 to 208 right of it, so the noise neither
        // leaves the range of a byte nor hides the step.
        const auto grey = static_cast<unsigned char>((x < 300 ? 50 : 200) + spread(noise));
        edge_picture.set(x, y, grey, grey, grey);
      }
  }
  // A Find across the edge: its window from (280, 200) upwards, 120 long
  // and 40 deep, so that it scans along x over x = 300.
  static row_spec edge_find(const std::string& condition = "") {
    // With a depth of 40 the scan covers x = 280 to 320, with the edge in the middle. Cell 24 is
    // property 10 of Find, the last of its 11 inputs.
    return {"Edge1", "Find",
            {{0, condition}, {14, "280"}, {15, "200"}, {16, "120"}, {17, "40"}, {18, "-90"},
             {23, "40"}, {24, "(0) Standard"}}};
  }
  // The recording handler makes the value of the text its result, so what a reference gave can be
  // read from there.
  static row_spec user(const std::string& text) { return {"User", "Decision", {{24, text}}}; }
  // A Locate "Tip" across the edge whose row keeps the x of an earlier
  // picture in the cell given (its x, or a variable bound to it and the x),
  // and a Result "Check" of the value given over 290..310.
  static std::vector<row_spec> tip_and_check(const std::string& tip_x, const std::string& value) {
    // The inputs of Locate fill cells 14 to 23, so cells 24 and 25 are its results x and y. An old
    // x of 300 lies within 290..310, so the check would pass if that x were taken for a
    // measurement.
    return {{"Tip", "Locate",
             {{14, "280"}, {15, "200"}, {16, "120"}, {17, "40"}, {18, "-90"}, {21, "Any"},
              {22, "(0) Strongest"}, {23, "40"}, {24, tip_x}, {25, "150"}}},
            {"Check", "Result", {{24, "1"}, {25, "Tip x"}, {26, value}, {27, "290"}, {28, "310"}}}};
  }
  // The exit sequence's program of the rows, run once on the picture.
  mez_program* run_on(const std::vector<row_spec>& rows, sPicture* picture) {
    // Built anew on each call, so the finds keep nothing of a run on another picture. Global state
    // such as the variables does carry over.
    mez_program* p = build(rows, MEZ_EXIT_PROGRAM);
    run_measurement_program(0, picture, p);
    return p;
  }
  // A plain grey picture: nothing to locate.
  sPicture* blank_picture() {
    for (int y = 0; y < blank.view.rows; y++)
      for (int x = 0; x < blank.view.columns; x++) blank.set(x, y, 128, 128, 128);
    return blank.get();
  }
  test_picture edge_picture{400, 300, 3};
  test_picture blank{400, 300, 3};
};

TEST_F(FindReferences, ALaterFindTakesTheEdgesMiddle) {
  // A reference into the shared tool table, so the text has to be put back at the end. The checks
  // in between are EXPECTs, which do not leave the test early and so cannot skip that.
  sLangText& middle = mezure_tools[MEZ_FIND_TOOL]->prop_labels[14];
  const char* saved_text = middle.text;
  middle.text = "Middle X";
  // A property can be named by its tag or by its shown text, and both must give 300 + 10.
  for (const char* text : {"{Edge1.fi_middle_x}+10", "{Edge1.Middle X}+10"}) {
    SCOPED_TRACE(text);
    mez_program* p = build({edge_find(), user(text)}, MEZ_EXIT_PROGRAM);
    run_measurement_program(0, edge_picture.get(), p);
    EXPECT_NEAR(find_at(p, 0)->prop_values[14], 300, 1);
    EXPECT_STREQ(find_at(p, 1)->error_text, "");
    EXPECT_NEAR(find_at(p, 1)->result, 310, 1);
  }
  middle.text = saved_text;
}

TEST_F(FindReferences, AReferenceToAFindThatDidNotCompleteFails) {
  make_variable("run_edge_off", 0, 0.0);
  // Three ways to have no usable result: the find comes later in the program, its condition is 0,
  // or it ran and failed through the 1 in cell 25. The first two are reported as not found, the
  // third as a failure.
  const struct {
    std::vector<row_spec> rows;
    int user;
    const char* error;
  } cases[] = {
      {{user("{Edge1.fi_middle_x}+10"), edge_find()}, 0, "Referanced Search Not Found [Edge1]"},
      {{edge_find("run_edge_off"), user("{Edge1.fi_middle_x}+10")}, 1,
       "Referanced Search Not Found [Edge1]"},
      {{{"Edge1", "Decision", {{24, "1"}, {25, "1"}}}, user("{Edge1.dec_1}+10")}, 1,
       "Referanced Result Failure [Edge1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    mez_program* p = build(c.rows, MEZ_EXIT_PROGRAM);
    calls.clear();
    run_measurement_program(0, edge_picture.get(), p);
    EXPECT_STREQ(find_at(p, c.user)->error_text, c.error);
    // The reference is worked out before the handler is called, so a find whose reference fails
    // must not appear in calls.
    for (const tool_call& call : calls) EXPECT_NE(call.index, c.user) << "the failed find ran";
  }
}

// A Locate that finds nothing on a blank picture writes no position; the
// position its row still holds (an earlier picture's) is not found, and the
// check on it fails. On the edge it locates, the same check passes.
TEST_F(FindReferences, ACheckOnALocateThatFoundNothingFails) {
  const std::vector<row_spec> rows = tip_and_check("300", "{Tip.loc_x}");
  // The Locate is known by name although it located nothing, so the error names the result
  // Tip.loc_x and not a missing search. A check that passes gives 1.
  const struct {
    const char* what;
    sPicture* picture;
    double result;
    const char* error;
  } cases[] = {{"blank", blank_picture(), -1, "Referanced Result Not Found [Tip.loc_x]"},
               {"edge at 300", edge_picture.get(), 1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mez_program* p = run_on(rows, c.picture);
    EXPECT_STREQ(find_at(p, 1)->error_text, c.error);
    if (c.result > 0)
      EXPECT_EQ(find_at(p, 1)->result, c.result);
    else
      EXPECT_LE(find_at(p, 1)->result, 0) << "no line";
  }
}

// The same check through the variable that the Locate's x is bound to: on
// the blank picture the variable is not measured (its row's x is not
// written into it) and the check on it fails; on the edge it passes.
TEST_F(FindReferences, ACheckOnTheVariableOfALocateThatFoundNothingFails) {
  make_variable("run_tip_x", 0, 0.0);
  // Starts as measured, so the 1 expected after the first blank picture must come from the run.
  get_pnt_variable("run_tip_x", 0)->failed = 0;
  const std::vector<row_spec> rows = tip_and_check("run_tip_x=300", "Var(run_tip_x,0)");
  // Blank, the edge, blank again.
  sPicture* const pictures[] = {blank_picture(), edge_picture.get(), blank.get()};
  // The value expected on a blank picture: 0 at first, then the x found on the edge. The row's 300
  // would show up on the first picture if the run wrote it into the variable.
  double measured = 0;
  for (sPicture* picture : pictures) {
    const bool edge = picture == edge_picture.get();
    SCOPED_TRACE(edge ? "edge at 300" : "blank");
    mez_program* p = run_on(rows, picture);
    const sVar* v = get_pnt_variable("run_tip_x", 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->failed, edge ? 0 : 1);
    EXPECT_STREQ(find_at(p, 1)->error_text, edge ? "" : "Var Not Measured [run_tip_x,0]");
    if (edge) {
      EXPECT_NEAR(v->value, 300, 1);
      EXPECT_EQ(find_at(p, 1)->result, 1);
      measured = v->value;
    } else {
      EXPECT_EQ(v->value, measured) << "the value it held";
      EXPECT_LE(find_at(p, 1)->result, 0) << "no line";
    }
  }
}

TEST_F(MeasurementRun, AProgramThatAsksForItDrawsItsMarksIntoThePicture) {
  for (int flags : {MEZ_EXIT_PROGRAM, MEZ_EXIT_PROGRAM | MEZ_DRAW_INTO_PICTURE}) {
    SCOPED_TRACE(flags);
    // A new picture for each pass, so a mark from one cannot be seen in the other.
    test_picture pic(5, 12, 3);
    mez_program* p = build({{"A", "Decision", {}}}, flags);
    run_measurement_program(0, pic.get(), p);
    // The find at index 0 marks column 0 from row 0 towards row 10, which takes in row 5. The
    // bytes are blue, green, red, so the colour 0x8000 shows as 0x80 in byte 1.
    const unsigned char* pixel = picture_pixel(pic.get(), 0, 5);
    EXPECT_EQ(pixel[1], (flags & MEZ_DRAW_INTO_PICTURE) ? 0x80 : 0);
    EXPECT_EQ(picture_pixel(pic.get(), 1, 5)[1], 0);
  }
}

// ---------------------------------------------------------------- marks into pictures

std::vector<graphic_mark> one_mark(int kind, int x1, int y1, int x2, int y2, int colour) {
  // Fields that are not given, such as the fill colour, stay 0.
  graphic_mark m{};
  m.kind = kind;
  m.x1 = x1;
  m.y1 = y1;
  m.x2 = x2;
  m.y2 = y2;
  m.mark_colour = colour;
  return {m};
}

// Collects the points whose three bytes match exactly, so the picture must have 3 bytes a pixel.
std::set<std::pair<int, int>> painted(test_picture& pic, int b, int g, int r) {
  std::set<std::pair<int, int>> points;
  for (int y = 0; y < pic.view.rows; y++)
    for (int x = 0; x < pic.view.columns; x++) {
      const unsigned char* p = picture_pixel(pic.get(), x, y);
      if (p[0] == b && p[1] == g && p[2] == r) points.insert({x, y});
    }
  return points;
}

void draw_marks(test_picture& pic, const std::vector<graphic_mark>& marks) {
  // A program with marks and nothing else set up is enough for the drawing. Its buffer belongs to
  // this method and is released below.
  mez_program p = make_mez_program();
  quick_allocate_buffer(&p.graphic_items);
  for (const graphic_mark& m : marks) add_to_buffer(&p.graphic_items, &m);
  draw_items_into_picture(pic.get(), &p);
  release_buffer(&p.graphic_items);
}

TEST(MarksIntoPictures, LinesEllipsesPointsAndSquares) {
  using points = std::set<std::pair<int, int>>;
  {
    test_picture pic(20, 20, 3);
    // The longer side is 4 rows, so 4 pixels are painted, one in each of rows 10 to 13. The end
    // point (13, 14) is left out.
    draw_marks(pic, one_mark(0, 10, 10, 13, 14, 0x0000FF));
    EXPECT_EQ(painted(pic, 0, 0, 255), (points{{10, 10}, {11, 11}, {11, 12}, {12, 13}}));
  }
  {
    test_picture pic(20, 20, 3);
    // For an ellipse the second pair is the radii, not a point. With 3 and 4 just the centre is
    // painted, here in the mark's own colour.
    draw_marks(pic, one_mark(1, 8, 9, 3, 4, 0x123456));
    EXPECT_EQ(painted(pic, 0x12, 0x34, 0x56), (points{{8, 9}}));
  }
  {
    test_picture pic(40, 40, 3);
    draw_marks(pic, one_mark(1, 20, 20, 10, 6, 0x00FF00));
    points expected;
    // The outline is 180 points, one every 2 degrees, cut to whole pixels and widened by one to
    // each side. At 0 degrees x is 30 and reaches 31; at 180 degrees it is 10 and reaches 9.
    for (int a = 0; a < 360; a += 2) {
      const int x = static_cast<int>(20 + std::cos(a * M_PI / 180) * 10);
      const int y = static_cast<int>(20 + std::sin(a * M_PI / 180) * 6);
      for (int dx = -1; dx <= 1; dx++) expected.insert({x + dx, y});
    }
    EXPECT_EQ(painted(pic, 255, 0, 255), expected);
    EXPECT_TRUE(painted(pic, 0, 255, 0).empty()) << "the outline is magenta";
    EXPECT_TRUE(expected.count({31, 20}) && expected.count({9, 20}));
  }
  {
    test_picture pic(30, 30, 3);
    // The square has a size and colour of its own and takes just its centre from the mark. It
    // covers 5 to 24 both ways with an open middle of 14 by 14, so the border is 3 pixels wide and
    // 400 - 196 = 204 pixels are painted.
    draw_marks(pic, one_mark(3, 15, 15, 0, 0, 0));
    const points cyan = painted(pic, 255, 255, 0);
    EXPECT_EQ(cyan.size(), 20u * 20 - 14 * 14);
    EXPECT_TRUE(cyan.count({5, 5}) && cyan.count({24, 24}) && !cyan.count({8, 8}));
  }
  {
    test_picture pic(10, 10, 3);
    draw_marks(pic, one_mark(2, 3, 4, 0, 0, 0xFFFFFF));
    // Kind 4 paints nothing into a picture, while on the chart it gives two lines.
    draw_marks(pic, one_mark(4, 1, 1, 5, 5, 0xFFFFFF));
    EXPECT_EQ(painted(pic, 255, 255, 255), (points{{3, 4}}));
  }
}

TEST(MarksIntoPictures, PixelsOutsideThePictureAreSkipped) {
  // The background is 7 and not 0, so a black pixel that got through would be found at the end.
  test_picture pic(10, 8, 3, 7);
  draw_marks(pic, one_mark(3, 0, 7, 0, 0, 0xFF));
  draw_marks(pic, one_mark(1, 0, 0, 30, 20, 0xFF));
  draw_marks(pic, one_mark(0, -5, 2, 6, 2, 0xFF));
  draw_marks(pic, one_mark(0, 4, 5, 40, 5, 0xFF));
  // The first line keeps x = 0 to 5, as its end at 6 is left out, and the second x = 4 to 9, where
  // the picture ends. The square is cyan and the ellipse magenta, so neither is counted as red.
  EXPECT_EQ(painted(pic, 0, 0, 255).size(), 6u + 6u);
  // Each of the three points lies one step outside a picture of 10 columns and 8 rows.
  put_picture_pixel(pic.get(), -1, 0, 0);
  put_picture_pixel(pic.get(), 0, 8, 0);
  put_picture_pixel(pic.get(), 10, 3, 0);
  EXPECT_TRUE(painted(pic, 0, 0, 0).empty());
}

TEST(MarksIntoPictures, AGreyPictureGetsOneByteAPixel) {
  test_picture pic(8, 2, 1, 9);
  // The line ends at x = 8, just past the row, but the end point is left out, so exactly the 8
  // pixels of row 0 are painted.
  draw_marks(pic, one_mark(0, 0, 0, 8, 0, 0xFFFFFF));
  for (int x = 0; x < 8; x++) EXPECT_EQ(pic.pixels[x], 255) << x;
  for (int x = 8; x < 16; x++) EXPECT_EQ(pic.pixels[x], 9) << "the next row is untouched";
  // Row 1, column 7 is byte 1 * 8 + 7 = 15. With red weighted at about 0.3, its 255 becomes 76.
  put_picture_pixel(pic.get(), 7, 1, 0x0000FF);
  EXPECT_EQ(pic.pixels[15], 76) << "the grey of pure red";
}

TEST_F(MeasurementRun, MarksOnTheChartByKind) {
  mez_program* p = build({}, MEZ_EXIT_PROGRAM);
  // The upper end of the axis sets the flip: picture row 20 is drawn at 100 - 20 = 80.
  chart.Scale1Y.RangeHigh = 100;
  const std::vector<graphic_mark> marks = {
      one_mark(0, 1, 2, 3, 4, 0xFF)[0], one_mark(1, 10, 20, 3, 4, 0xFF00)[0],
      one_mark(2, 5, 6, 0, 0, 0xFF0000)[0], one_mark(3, 10, 10, 2, 3, 0x8000)[0],
      one_mark(4, 10, 10, 5, 6, 0x8000)[0], one_mark(9, 1, 1, 1, 1, 0x8000)[0]};
  // The run comes first because it empties graphic_items. The marks are added after it and drawn
  // by the direct call below.
  run_measurement_program(0, picture.get(), p);
  for (const graphic_mark& m : marks) add_to_buffer(&p->graphic_items, &m);
  graphic_mark* filled = static_cast<graphic_mark*>(position_in_buffer(&p->graphic_items, 1));
  filled->mark_fill_colour = 0x00FFFF;
  draw_items_on_chart(picture.get(), p);
  // The ellipse at (10, 20) with radii 3 and 4 has the box 7..13 by 84..76. A point is drawn as an
  // ellipse of radius 1, kind 3 as a cross of two diagonals, and kind 4 as two lines from one
  // corner, down and to the right.
  struct drawn {
    int kind;
    double x1, y1, x2, y2;
  };
  // Chart y is 100 - picture row; the chart's ellipse takes its box.
  const drawn expected[] = {{0, 1, 98, 3, 96},   {2, 7, 84, 13, 76}, {2, 4, 95, 6, 93},
                            {0, 8, 93, 12, 87},  {0, 12, 93, 8, 87}, {0, 10, 90, 10, 84},
                            {0, 10, 90, 15, 90}};
  // Six marks give seven items: one each for kinds 0, 1 and 2, two lines each for kinds 3 and 4,
  // and nothing for the unknown kind 9.
  ASSERT_EQ(chart.ItemCount(), 7);
  for (int i = 0; i < 7; i++) {
    SCOPED_TRACE(i);
    const TRChart::TDrawn d = chart.ItemAt(i);
    EXPECT_EQ(d.kind, expected[i].kind);
    EXPECT_EQ(d.x1, expected[i].x1);
    EXPECT_EQ(d.y1, expected[i].y1);
    EXPECT_EQ(d.x2, expected[i].x2);
    EXPECT_EQ(d.y2, expected[i].y2);
  }
  EXPECT_EQ(chart.ItemAt(1).fill, static_cast<TColor>(0x00FFFF));
  EXPECT_EQ(chart.ItemAt(2).data, static_cast<TColor>(0xFF0000));
}

}  // namespace
