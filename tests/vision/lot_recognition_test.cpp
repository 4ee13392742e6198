// The lot recognition of the exit cameras on a real palletising cell: the
// result scan over rings of results set by the test (which record routes,
// which one the result labels show), the camera analysis and the two-camera
// entry decision on pictures the cameras deliver from JPEG files (a white
// disc left, right or nowhere, measured by two light meters and decided by
// a Decision find), the reject rule and the event log records of each lot.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <memory>
#include <regex>

#include "app/cell/app_setup.h"
#include "app/palletising/product_selection.h"
#include "app/screens/screens.h"
#include "app/store/group_loader.h"
#include "app/vision/exit/lot_recognition.h"
#include "app/vision/exit/lot_results.h"
#include "app/vision/measurement_groups.h"
#include "app/vision/measurement_program.h"
#include "platform/vcl/screen_controls.h"
#include "tests/store/item_text.h"
#include "tests/vision/lot_cell.h"
#include "tests/vision/mezure_item_fixture.h"

namespace {

using namespace lot_test;
using store_test::Row;

// Row of a camera's column of controls that holds the line buttons; the third argument of
// camera_column_control then picks the button of one line, 0 to 2 in these tests.
constexpr int LINE_BUTTON_ROW = 5;

// Builds the table row of one find. The name goes into two cells, the type into a third, and the
// properties are placed by their position in the list, so their order must be the order the type
// gives its properties.
Row find_row(const std::string& name, const std::string& type, const std::vector<std::string>& properties) {
  Row row(MEZ_TABLE_COLUMNS);
  row[1] = name;
  row[2] = type;
  row[3] = name;
  row[10] = "Main";
  row[11] = "0";
  // The column is asked for by type and index, so the same position in the list may land in
  // different cells for a Light_Meter and a Decision.
  for (size_t k = 0; k < properties.size(); k++) row[property_cell(type.c_str(), static_cast<int>(k))] = properties[k];
  return row;
}

fs::path group_folder(int group) { return Any_Groups[group]->folder; }

// The program that names line 1 for a disc on the left, line 2 for one on
// the right and no line without a disc.
void write_side_program(const std::string& name) {
  ASSERT_NE(write_mezure_item(group_folder(GRP_MEZURE), name,
                              {find_row("L", "Light_Meter", {"25", "45", "30", "30", "0", "1"}),
                               find_row("R", "Light_Meter", {"105", "45", "30", "30", "0", "1"}),
                               find_row("Side", "Decision",
                                        {"in_range({L.Run_V},0.5,1)", "in_range({R.Run_V},0.5,1)"})},
                              {{"Main"}}),
            nullptr)
      << name;
}

// Removing a file that does not exist is no error for fs::remove, so a test may call this for a
// program it never wrote. The reload makes the items in memory follow the folder again.
void remove_program(const std::string& name) {
  fs::remove(group_folder(GRP_MEZURE) / (name + ".txt"));
  load_group_items(Any_Groups[GRP_MEZURE], GRP_MEZURE);
}

// The faces items: name -> the programs of cameras 0, 1, ...
void write_faces(const std::vector<std::pair<std::string, std::vector<std::string>>>& items) {
  const fs::path folder = group_folder(GRP_MESUREMENT_FACES);
  fs::create_directories(folder);
  // Items of an earlier call must go first: the tests depend on exactly the given items being
  // there, for example on a single one of any name.
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  for (const auto& [name, faces] : items) {
    store_test::Item_Text text(name);
    text.field("Num_Faces:", std::to_string(faces.size()));
    // The fields count from 1 and the cameras from 0, so faces[0], the program of camera 0, is
    // written as Face[1].
    for (size_t k = 0; k < faces.size(); k++) text.field("Face[" + std::to_string(k + 1) + "]:", faces[k]);
    store_test::write_file(folder / (name + ".txt"), text.text());
  }
  load_group_items(Any_Groups[GRP_MESUREMENT_FACES], GRP_MESUREMENT_FACES);
}

// The picture camera n delivers now, brought into mm_image as the sequence's
// picture states do.
void bring_picture(int n, Disc disc) {
  // The order matters: the picture is set, then grabbed, then copied. The copy lands in the one
  // shared mm_image, so it holds the picture of the last camera brought.
  show_camera(n, disc);
  ASSERT_EQ(grab_camera_frame(n, nullptr), 0);
  ASSERT_EQ(copy_camera_frame(n, mm_image.own_pixels), 0);
}

TNumLab* result_label(int k) { return dynamic_cast<TNumLab*>(camera_column_control(0, 2, k)); }

// Fixture of all the tests here: three input segments watched by camera 0, the reject rule
// switched on, and the program "Look" as the face of both cameras. Tests that need something else
// change it after this set-up.
class LotRecognition : public Lot_Cell {
 protected:
  void SetUp() override {
    Lot_Cell::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it has to be asked
    // for here before the cell is used.
    if (HasFatalFailure()) return;
    for (int s = 0; s < 3; s++) {
      format_text(source_segments[s].title, sizeof source_segments[s].title, "In %d", s + 1);
      source_segments[s].camera_index = 0;
    }
    set_field(&pall_app_item, "Reject_Line:", "Yes");
    write_faces({{"Default", {"Look", "Look"}}});
    write_side_program("Look");
    // Done last, so that a trace a test finds was not left by the set-up.
    pall_test::clear_traces();
  }
  // Runs the states of the recognition from `step` until one hands on to a
  // state outside 5 to 8; the steps written, in order.
  std::vector<int> run_states(int step) {
    std::vector<int> steps;
    dog.step = step;
    // The guard ends a recognition that would circle between states 5 and 6 for good; the longest
    // path expected here takes six passes.
    for (int guard = 0; guard < 12 && dog.step >= 5 && dog.step <= 8; guard++) {
      // The state is chosen by the step at the start of the pass. Comparing dog.step itself would
      // run a second state in the same pass once the first had changed it, and its step would be
      // missing from the list.
      const int now = dog.step;
      if (now == 5) monitor_entry_picture(&dog);
      if (now == 6) mmez_entry_analyse(&dog);
      if (now == 7) mmez_entry_tray_not_identified(&dog);
      if (now == 8) mmez_analyse(&dog);
      // What is kept is the step each state leaves behind, not the one it started from: a run from
      // 5 that pictures and then decides gives 6, 9.
      steps.push_back(dog.step);
    }
    return steps;
  }
  sDog dog{};
};

// Records oldest first: result value and score; record i shows the value
// 100 + i on the first result label.
void fill_results(const std::vector<std::pair<double, double>>& records) {
  // The ring is allocated only on first use; after that each call just starts it afresh before
  // adding its records.
  if (tx_FIND.data == nullptr) allocate_buffer(&tx_FIND);
  quick_allocate_buffer(&tx_FIND);
  auto find = std::make_unique<mez_find>();
  for (size_t i = 0; i < records.size(); i++) {
    // One record serves for the whole list, so it is cleared each time; otherwise fields of the
    // record before would carry over.
    std::memset(static_cast<void*>(find.get()), 0, sizeof(mez_find));
    find->result = records[i].first;
    find->result_score = records[i].second;
    str_set(find->prop_texts[2], "shown", MEZ_TEXT_SIZE);
    // A different number for each record lets a test read from the label which record was shown:
    // 102 means the third oldest.
    find->prop_values[2] = 100.0 + static_cast<double>(i);
    ASSERT_EQ(add_to_buffer(&tx_FIND, find.get()), 0);
  }
}

TEST_F(LotRecognition, TheScanRoutesTheNewestRoutableRecordButNeverTheOldest) {
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> records;
    int line;   // -1: not decided
    // An index into records, oldest first, checked as 100 + shown on the label.
    int shown;  // the record on the result labels
  } cases[] = {
      {"0.5 is line 0", {{0, 0}, {0.5, 0}}, 0, 1},
      {"1.0 is line 0", {{0, 0}, {1.0, 0}}, 0, 1},
      {"1.99 is line 0", {{0, 0}, {1.99, 0}}, 0, 1},
      {"2.0 is line 1", {{0, 0}, {2.0, 0}}, 1, 1},
      {"0.0 routes nowhere", {{0, 0}, {0.0, 0}}, -1, 1},
      {"-1.0 routes nowhere", {{0, 0}, {-1.0, 0}}, -1, 1},
      {"no number routes nowhere", {{0, 0}, {nan, 0}}, -1, 1},
      {"a single record routes nothing and is shown", {{1.0, 0}}, -1, 0},
      {"the oldest alone routable", {{2.0, 9}, {0, 0}, {0, 0}}, -1, 2},
      {"of two routable the newer", {{0, 0}, {1.0, 0}, {2.0, 0}}, 1, 2},
      {"a line not below Lines: is skipped", {{0, 0}, {1.0, 0}, {4.0, 0}}, 0, 1},
      {"a line without input segment is skipped", {{0, 0}, {2.0, 0}, {3.0, 0}}, 1, 1},
      {"all scores at most 0 show the newest", {{0, 5}, {0, -1}, {-1, 0}, {0, -2}}, -1, 3},
      {"3.5 after 3.7 replaces it", {{0, 0}, {0, 3.5}, {0, 3.7}}, -1, 1},
      {"3.0 after 3.7 does not", {{0, 0}, {0, 3.0}, {0, 3.7}}, -1, 2},
  };
  set_field(&pall_app_item, "Ask_Source_Conveyor:", "Yes");
  str_set(source_segments[2].title, "Elsewhere", sizeof source_segments[2].title);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mm_camera = 0;
    lot_decided[0] = 0;
    decided_line[0] = -7;
    // The count of 2 tells both outcomes apart: a decision must clear it to 0, and a scan without
    // one must leave it at 2. The label starts at -1, which no record shows.
    pending_lots[0].rejects = 2;
    result_label(0)->Value = -1;
    fill_results(c.records);
    dog.step = 8;
    // The log size before the scan is the mark from which events_since reads, so events of earlier
    // cases do not count.
    const std::uintmax_t mark = log_size();
    // With false the scan decides without writing an event; the test of long line texts passes
    // true and expects one.
    const Lot_Scan scan = scan_lot_results(&dog, false);
    EXPECT_DOUBLE_EQ(result_label(0)->Value, 100.0 + c.shown);
    const std::vector<Event> events = events_since(mark);
    if (c.line < 0) {
      EXPECT_EQ(scan, Lot_Scan::none);
      EXPECT_EQ(dog.step, 8) << "the state decides what follows";
      EXPECT_EQ(lot_decided[0], 0);
      EXPECT_EQ(pending_lots[0].rejects, 2);
      EXPECT_TRUE(events.empty());
      continue;
    }
    EXPECT_EQ(scan, Lot_Scan::decided);
    EXPECT_EQ(dog.step, 9);
    EXPECT_EQ(lot_decided[0], 1);
    EXPECT_EQ(decided_line[0], c.line);
    EXPECT_EQ(mm_input_line, c.line);
    EXPECT_EQ(pending_lots[0].rejects, 0);
    EXPECT_TRUE(events.empty()) << "the camera's own decision is logged when its outputs are set";
    EXPECT_EQ(std::string(standing_lots[0].decision), "OK Input Line In " + std::to_string(c.line + 1) +
                                                          " Output Line Line " + std::to_string(c.line + 1));
  }
}

// One analysis in state 8 for each place of the disc. The program is found through the Default
// faces item, and a picture without a disc is counted as a failure while the lot is still named.
TEST_F(LotRecognition, TheCamerasOwnProgramDecidesByTheDisc) {
  struct Case {
    Disc disc;
    int line;
  } cases[] = {{Disc::left, 0}, {Disc::right, 1}, {Disc::none, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    mm_camera = 0;
    lot_decided[0] = 0;
    pending_lots[0].rejects = 0;
    // An empty standing lot makes each case a new lot, which is why "New Lot" is expected first in
    // each of them.
    standing_lots[0] = sStanding_Lot{};
    trigger_level[0] = 1;
    find_request[0] = 1;
    bring_picture(0, c.disc);
    const int runs = runs_since_paint;
    const std::uintmax_t mark = log_size();
    // State 8 hands on in a single pass, to 9 with a decision and to 17 without one.
    EXPECT_EQ(run_states(8), std::vector<int>{c.line < 0 ? 17 : 9});
    EXPECT_EQ(find_request[0], 0);
    EXPECT_EQ(runs_since_paint, runs + 1);
    // Three records after each case, not three more: a run does not pile its results on those of
    // the run before.
    EXPECT_EQ(num_in_buffer(&tx_FIND), 3) << "both light meters and the decision";
    EXPECT_EQ(lot_decided[0], c.line < 0 ? 0 : 1);
    const std::vector<Event> events = events_since(mark);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].type, 23) << "the lot is named";
    EXPECT_EQ(events[0].text, "New Lot");
    EXPECT_EQ(events[0].subject, standing_lots[0].id);
    if (c.line < 0) {
      EXPECT_EQ(pending_lots[0].rejects, 1) << "a failure counted";
      EXPECT_EQ(events.size(), 1u) << "no reject before the rule fires";
      continue;
    }
    EXPECT_EQ(decided_line[0], c.line);
    EXPECT_EQ(events.size(), 1u) << "the decision is logged when the outputs are set";
  }
  EXPECT_TRUE(pall_test::traced("TEST Look"));
}

// Each of these conditions ends state 8 at 17 before anything is analysed, so the count stays at 1
// and no lot is named. A find request survives both a missing camera item and a held camera.
TEST_F(LotRecognition, TheGuardsOfTheCameraAnalysisCountNoFailure) {
  struct Case {
    const char* what;
    int find, trigger, hold, purge;
    bool item;
    int find_after;
  } cases[] = {
      {"neither a request nor a trigger", 0, 0, 0, 0, true, 0},
      {"no camera item", 1, 0, 0, 0, false, 1},
      {"a purge", 0, 1, 0, 1, true, 0},
      {"the camera held", 1, 1, 1, 0, true, 1},
  };
  sUser* item = camera_items[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mm_camera = 0;
    pending_lots[0].rejects = 1;
    find_request[0] = c.find;
    trigger_level[0] = c.trigger;
    camera_hold[0] = c.hold;
    purge_flag = c.purge;
    camera_items[0] = c.item ? item : nullptr;
    const std::uintmax_t mark = log_size();
    EXPECT_EQ(run_states(8), std::vector<int>{17});
    // Put back straight after the run, before anything else can meet the null item.
    camera_items[0] = item;
    EXPECT_EQ(find_request[0], c.find_after);
    EXPECT_EQ(pending_lots[0].rejects, 1);
    EXPECT_TRUE(events_since(mark).empty());
  }
}

// A single item is used whatever its name; among several, the one named Default is taken, in upper
// or lower case. An empty face or one naming an unknown program decides nothing, and that is not
// counted against the lot.
TEST_F(LotRecognition, TheFacesItemIsTheOnlyOneOrTheOneNamedDefault) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::vector<std::string>>> items;
    bool runs;
  } cases[] = {
      {"one item of any name", {{"Anything", {"Look"}}}, true},
      {"two without Default", {{"First", {"Look"}}, {"Second", {"Look"}}}, false},
      {"two, one named default", {{"First", {""}}, {"default", {"Look"}}}, true},
      {"an empty face", {{"Default", {""}}}, false},
      {"a face naming no program", {{"Default", {"Missing"}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_faces(c.items);
    mm_camera = 0;
    pending_lots[0].rejects = 0;
    trigger_level[0] = 1;
    bring_picture(0, Disc::right);
    run_states(8);
    EXPECT_EQ(lot_decided[0], c.runs ? 1 : 0);
    EXPECT_EQ(pending_lots[0].rejects, 0) << "no failure counted";
    // Cleared for the next case: the first one leaves 1 here, and the second expects 0.
    lot_decided[0] = 0;
  }
}

TEST_F(LotRecognition, TheEntryDecisionTriesBothCamerasAndLogsTheLot) {
  struct Case {
    const char* what;
    bool program0, program1;
    Disc disc0, disc1;
    int watcher_of_line0;
    std::vector<int> steps;
    int line;  // -1: not identified
    const char* trace;
  } cases[] = {
      {"camera 0 names a line camera 1 watches", true, true, Disc::left, Disc::left, 1, {6, 5, 6, 9}, 0,
       "False Recognition  =0"},
      {"no program for camera 0", false, true, Disc::left, Disc::right, 0, {6, 5, 6, 9}, 1,
       "NOT FOUND DECI !!!! Decide Camera 1"},
      {"camera 0 decides", true, true, Disc::left, Disc::right, 0, {6, 9}, 0, "Floop 6 "},
      {"both fail", true, true, Disc::none, Disc::none, 0, {6, 5, 6, 5, 7, 17}, -1, "NOT ID =2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both programs are removed first, so a case that wants none does not find the one an earlier
    // case wrote.
    remove_program("Decide Camera 1");
    remove_program("Decide Camera 2");
    if (c.program0) write_side_program("Decide Camera 1");
    if (c.program1) write_side_program("Decide Camera 2");
    show_camera(0, c.disc0);
    show_camera(1, c.disc1);
    source_segments[0].camera_index = c.watcher_of_line0;
    source_segments[1].camera_index = 1;
    mm_camera = 0;
    // The camera being tried is kept between runs, so each case must start again at camera 0.
    mm_decide_camera = 0;
    lot_decided[0] = 0;
    pending_lots[0].rejects = 0;
    trigger_level[0] = 1;  // a lot at the camera
    standing_lots[0] = sStanding_Lot{};
    pall_test::clear_traces();
    const std::uintmax_t mark = log_size();
    EXPECT_EQ(run_states(5), c.steps);
    EXPECT_TRUE(pall_test::traced(c.trace)) << c.trace;
    const std::vector<Event> events = events_since(mark);
    // A decided lot has its decision event after "New Lot"; a lot not identified has nothing more,
    // as one failure does not fire the reject rule.
    ASSERT_EQ(events.size(), c.line < 0 ? 1u : 2u) << "one New Lot, whichever camera pictured it";
    EXPECT_EQ(events[0].type, 23);
    EXPECT_EQ(events[0].text, "New Lot");
    const std::string lot = events.back().subject;
    EXPECT_EQ(lot, lot_event_id) << "one lot id for all its events";
    EXPECT_EQ(lot, events[0].subject);
    EXPECT_TRUE(std::regex_match(lot, std::regex("[0-9]+-[0-9]+"))) << lot;
    if (c.line < 0) {
      EXPECT_EQ(lot_decided[0], 0);
      EXPECT_EQ(pending_lots[0].rejects, 1);
      continue;
    }
    EXPECT_EQ(events.back().type, 24);
    EXPECT_EQ(events.back().text, "OK Input Line In " + std::to_string(c.line + 1) + " Output Line Line " +
                                      std::to_string(c.line + 1));
    EXPECT_EQ(lot_decided[0], 1);
    EXPECT_EQ(decided_line[0], c.line);
  }
}

// "OK Input Line " takes 14 characters, so of the 899 kept in lot_event_text 885 belong to the
// title and the output line no longer fits. The event itself is cut shorter, to 249 characters.
TEST_F(LotRecognition, LongLineTextsAreCutToTheEventText) {
  const std::string title(899, 'T');
  set_field(get_pall_line(0), "input_segment_title:", title);
  set_field(get_pall_line(0), "Line_Title:", title);
  str_set(lot_event_id, "3-3", sizeof lot_event_id);
  // Filled to the last byte, so that a text written without its closing zero would show in the
  // length checked below.
  std::memset(lot_event_text, 'x', sizeof lot_event_text);
  fill_results({{0, 0}, {1.0, 0}});
  mm_camera = 0;
  mm_decide_camera = 0;
  const std::uintmax_t mark = log_size();
  ASSERT_EQ(scan_lot_results(&dog, true), Lot_Scan::decided);
  EXPECT_EQ(std::strlen(lot_event_text), sizeof lot_event_text - 1);
  EXPECT_EQ(std::string(lot_event_text), ("OK Input Line " + title + " Output Line " + title).substr(0, 899));
  EXPECT_STREQ(lot_event_id, "3-3") << "the text beside it is untouched";
  const std::vector<Event> events = events_since(mark);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].subject, "3-3");
  EXPECT_EQ(events[0].text, ("OK Input Line " + title).substr(0, 249));
}

TEST_F(LotRecognition, ADecisionCameraWithoutItemRunsOnTheProgramsOwnCalibration) {
  remove_program("Decide Camera 1");
  write_side_program("Decide Camera 2");
  show_camera(1, Disc::right);
  source_segments[1].camera_index = 1;
  sUser* item = camera_items[1];
  mm_camera = 0;
  mm_decide_camera = 1;
  // The picture is brought while the item is still there, so that only the analysis in state 6
  // runs without it.
  bring_picture(1, Disc::right);
  camera_items[1] = nullptr;
  run_states(6);
  camera_items[1] = item;
  EXPECT_TRUE(pall_test::traced("MEZ CAL ")) << "no calibration name handed on";
  EXPECT_FALSE(pall_test::traced("MEZ CAL CamCal"));
  EXPECT_EQ(lot_decided[0], 1);
  EXPECT_EQ(decided_line[0], 1);
}

// No picture from a decision camera is a failed try of that camera: the
// next one is tried and, after the last, the lot is not identified.
TEST_F(LotRecognition, ACopyThatFailsIsAFailedTryOfThatCamera) {
  // Without vision neither camera delivers. State 5 then runs three times: camera 0 fails, camera
  // 1 fails, and the third pass goes on to 7.
  set_field(&Plint_Setup_Application, "Use_Vision:", "No");
  mm_camera = 0;
  mm_decide_camera = 0;
  trigger_level[0] = 1;  // a lot at the camera
  standing_lots[0] = sStanding_Lot{};
  const std::uintmax_t mark = log_size();
  EXPECT_EQ(run_states(5), (std::vector<int>{5, 5, 7, 17}));
  set_field(&Plint_Setup_Application, "Use_Vision:", "Yes");
  const std::vector<Event> events = events_since(mark);
  std::vector<std::string> texts;
  for (const Event& e : events) texts.push_back(e.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"New Lot", std::string("No Picture From Camera ") + camera_items[0]->Name,
                                             std::string("No Picture From Camera ") + camera_items[1]->Name}))
      << "a failed try that rejects nothing logs no Reject";
  EXPECT_EQ(pending_lots[0].rejects, 1);
  // The lot's next try logs no more: each camera's missing picture once.
  mm_decide_camera = 0;
  const std::uintmax_t again = log_size();
  set_field(&Plint_Setup_Application, "Use_Vision:", "No");
  run_states(5);
  set_field(&Plint_Setup_Application, "Use_Vision:", "Yes");
  EXPECT_TRUE(events_since(again).empty());
  EXPECT_EQ(pending_lots[0].rejects, 2);
}

// The rule counts each failure and fires on the fourth, if the option reads yes, on or true in any
// case; "1" and an empty text leave it off. Firing sends an automatic camera to step 10 with the
// input line set to -1, and puts a manual one on hold at step 17.
TEST_F(LotRecognition, OnlyTheFourthFailureInARowRejectsOrHoldsTheCamera) {
  struct Case {
    const char* option;
    bool on;
  } cases[] = {{"yes", true}, {"ON", true}, {"true", true}, {"1", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    set_field(&pall_app_item, "Reject_Line:", c.option);
    for (int automatic : {1, 0}) {
      mm_camera = 0;
      auto_chuck[0] = automatic;
      camera_hold[0] = 0;
      pending_lots[0].rejects = 0;
      // A line other than -1 to begin with, so that the rule's reset can be seen.
      mm_input_line = 2;
      for (int failure = 1; failure <= 4; failure++) {
        dog.step = 7;
        apply_reject_rule(&dog);
        EXPECT_EQ(pending_lots[0].rejects, failure);
        const bool fires = c.on && failure == 4;
        EXPECT_EQ(dog.step, fires && automatic ? 10 : 17) << failure;
        EXPECT_EQ(mm_input_line, fires && automatic ? -1 : 2) << failure;
        EXPECT_EQ(camera_hold[0], fires && !automatic ? 1 : 0) << failure;
      }
    }
  }
  // The held camera shows its line buttons for the operator (the camera
  // columns are redrawn for a cell with a work area).
  const std::string area = work_area_items[0].Name;
  // The name is set for the redraw and put back at the end of the test, since the work areas are
  // shared with other tests.
  str_set(work_area_items[0].Name, "Area", sizeof work_area_items[0].Name);
  refresh_all_camera_columns();
  for (int e = 0; e < 3; e++) {
    TControl* button = camera_column_control(0, LINE_BUTTON_ROW, e);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->Visible.get()) << "the last case held nothing";
  }
  set_field(&pall_app_item, "Reject_Line:", "Yes");
  auto_chuck[0] = 0;
  // Three failures are already counted, so the single call that follows is the fourth and holds
  // the camera.
  pending_lots[0].rejects = 3;
  apply_reject_rule(&dog);
  ASSERT_EQ(camera_hold[0], 1);
  const sFront_Screen& f = front_screens[0];
  f.process_tabs->ActivePageIndex = f.first_camera_tab;
  // Lets the window handle its events, so that the buttons are up to date before they are checked
  // and the panel is grabbed.
  run_for(50);
  for (int e = 0; e < 3; e++) EXPECT_TRUE(camera_column_control(0, LINE_BUTTON_ROW, e)->Visible.get()) << e;
  const QImage shot = screens[f.page]->panels[f.first_camera_panel].panel->widget()->grab().toImage();
  fs::create_directories(fs::path(TEST_BUILD_DIR) / "screens");
  EXPECT_TRUE(shot.save(QString::fromStdString((fs::path(TEST_BUILD_DIR) / "screens" / "lot_camera_held.png").string())));
  str_set(work_area_items[0].Name, area.c_str(), sizeof work_area_items[0].Name);
}


// A lot not identified logs what the reject rule made of it, once, when it
// fired: "Reject" for an automatic camera (the reject road follows),
// "Held For Operator" for a manual one; the tries before log nothing.
TEST_F(LotRecognition, ALotNotIdentifiedLogsItsRejectOrItsHoldOnlyWhenTheRuleFires) {
  const struct {
    int automatic;
    int last_step;
    const char* text;
  } cases[] = {{1, 10, "Reject"}, {0, 17, "Held For Operator"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    mm_camera = 0;
    auto_chuck[0] = c.automatic;
    camera_hold[0] = 0;
    pending_lots[0].rejects = 0;
    trigger_level[0] = 1;
    standing_lots[0] = sStanding_Lot{};
    // Starting at state 7 skips the naming of the lot, so the id its event must carry is set by
    // hand.
    str_set(lot_event_id, "5-5", sizeof lot_event_id);
    const std::uintmax_t mark = log_size();
    for (int failure = 1; failure <= 4; failure++) {
      EXPECT_EQ(run_states(7), std::vector<int>{failure < 4 ? 17 : c.last_step}) << failure;
      if (failure < 4) {
        EXPECT_TRUE(events_since(mark).empty()) << failure;
      }
    }
    const std::vector<Event> events = events_since(mark);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, 24);
    EXPECT_EQ(events[0].subject, "5-5");
    EXPECT_EQ(events[0].text, c.text);
  }
  // The last case leaves camera 0 held and manual; both are put back.
  camera_hold[0] = 0;
  auto_chuck[0] = 1;
}

}  // namespace
