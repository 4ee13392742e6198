// The choice of a batch through the front page's real list: the part and
// tool names in the labels ("???" with its flashing message for a missing
// part), their pictures from JPEG and BMP files (hidden where none is, or
// where a name is no plain file name), the current part and tray (cleared
// where missing), the six meters exactly and their common look, a name no
// batch bears, and the same batch twice. A picture of the page with a batch
// goes to build/screens.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>

#include "app/shell/message_line.h"
#include "tests/pick_place/run/tray_cell.h"

namespace {

using namespace tray_test;

enum Shown { HIDDEN, SHOWN, KEPT };

struct Choice_Case {
  const char* batch;
  const char* part_label;
  const char* tool_label;
  Shown part_picture, tool_picture;
  const char* part;  // the current part's name afterwards, "" cleared
  const char* tray;  // the current tray's name afterwards, "" cleared
  bool flashing;     // the tool path's failure shown
};

const Choice_Case choice_cases[] = {
    {"Brackets", "Bracket", "Suction_Cup", SHOWN, SHOWN, "Bracket", "Main_Tray", false},
    {"brackets", "Bracket", "Suction_Cup", SHOWN, SHOWN, "Bracket", "Main_Tray", false},
    {"Covers", "Cover", "Suction_Cup", SHOWN, SHOWN, "Cover", "Main_Tray", false},
    {"Lost_Part", "Gone", "???", HIDDEN, KEPT, "", "", true},
    {"Lost_Tray", "Loose", "Suction_Cup", HIDDEN, SHOWN, "Loose", "", false},
    {"No_Tool", "Bare", "", HIDDEN, HIDDEN, "Bare", "Main_Tray", false},
    {"Odd_Tool", "Odd", "Missing_Tool", HIDDEN, HIDDEN, "Odd", "Main_Tray", false},
    {"Climb_Part", "../parts/Bracket", "???", HIDDEN, KEPT, "", "", true},
    {"Climb_Tool", "Climber", "../grippers/Suction_Cup", HIDDEN, HIDDEN, "Climber", "Main_Tray", false},
};

// The meters' caption, maximum and thresholds, as the meters hold them.
struct Meter_Case {
  const char* caption;
  double maximum, high, low;
};
const Meter_Case meter_cases[TRAY_METERS] = {
    {"PPM", 30, 25, 5},
    {"Parts", 1000, 990, 10},
    {"Trays", 10, 10, 0},
    {"Tray Time", 10, 8.333333333333334, 1.6666666666666667},
    {"Last Tray", 10, 8.333333333333334, 1.6666666666666667},
    {"Failures", 10, 10, 0},
};

class TraySelection : public ::testing::Test {
 protected:
  void SetUp() override {
    Tray_Cell cell;
    cell.batches = std::vector<Batch>{
        {"Brackets", "Bracket", "50", "900", "1", "2"}, {"Covers", "Cover", "0", "0", "0", "0"},
        {"Lost_Part", "Gone", "", "", "", ""},         {"Lost_Tray", "Loose", "", "", "", ""},
        {"No_Tool", "Bare", "", "", "", ""},           {"Odd_Tool", "Odd", "", "", "", ""},
        {"Climb_Part", "../parts/Bracket", "", "", "", ""}, {"Climb_Tool", "Climber", "", "", "", ""},
    };
    cell.parts = {{"Loose", "Suction_Cup", "Nowhere"},
                  {"Bare", "", "Main_Tray"},
                  {"Odd", "Missing_Tool", "Main_Tray"},
                  {"Climber", "../grippers/Suction_Cup", "Main_Tray"}};
    start_tray_cell(cell);
    ASSERT_EQ(screens[now_tab(0)], &tray_screen);
  }
  static bool shown(TAdvPicture* p) { return p->Visible.get() && p->Picture.Width() > 0; }
  static bool traced(const std::string& line) {
    const std::vector<std::string> all = trace_texts();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
};

TEST_F(TraySelection, ShowsThePartToolPicturesAndCurrentItemsOfEachBatch) {
  for (const Choice_Case& c : choice_cases) {
    SCOPED_TRACE(c.batch);
    choose_batch("Brackets");
    ASSERT_TRUE(shown(picture(1)));
    msg_line_flashing = 0;
    front->msg1->Caption = String("");
    clear_traces();
    choose_batch(c.batch);
    EXPECT_TRUE(tray_rows_shown());
    // The store's batch, whatever the letter case of the name chosen.
    EXPECT_STREQ(pp_job_item.Name, std::strcmp(c.batch, "brackets") == 0 ? "Brackets" : c.batch);
    EXPECT_EQ(label(0), c.part_label);
    EXPECT_EQ(label(1), c.tool_label);
    EXPECT_EQ(shown(picture(0)), c.part_picture == SHOWN);
    EXPECT_EQ(shown(picture(1)), c.tool_picture != HIDDEN);
    EXPECT_STREQ(pp_part_item.Name, c.part);
    EXPECT_STREQ(pp_tray_item.Name, c.tray);
    EXPECT_EQ(traced(std::string(TRAY_TRACE_TAG) + " Main_Tray"), c.tray[0] != 0);
    EXPECT_EQ(msg_line_flashing == 1, c.flashing);
    if (c.flashing) {
      EXPECT_EQ(front->msg1->Caption.get().utf8().rfind("Failure Setup [Part:,Tool:] - Not Found [", 0), 0u)
          << front->msg1->Caption.get().utf8();
    }
    EXPECT_EQ(tray_start_mode[0], 3);
    EXPECT_EQ(tray_look(0).caption, "INI");
    for (int k = 0; k < TRAY_BUTTONS; k++) {
      EXPECT_EQ(tray_look(k).colour, clBlue) << k;
      EXPECT_EQ(tray_look(k).cursor, crDefault) << k;
    }
  }
}

TEST_F(TraySelection, TheCoverPictureComesFromItsBitmap) {
  choose_batch("Covers");
  ASSERT_TRUE(shown(picture(0)));
  const TPicture& p = picture(0)->Picture;
  ASSERT_EQ(p.Width(), 240);
  ASSERT_EQ(p.Height(), 180);
  // The lid's middle is blue.
  const size_t at = (90u * 240u + 120u) * 3u;
  EXPECT_GT(p.rgb()[at + 2], p.rgb()[at] + 60);
}

TEST_F(TraySelection, SetsEachMeterExactlyFromItsMaximumAsItHoldsIt) {
  // A maximum left from before must not reach the thresholds.
  for (int k = 0; k < TRAY_METERS; k++) meter(k)->MaxValue = 77;
  choose_batch("Brackets");
  for (int k = 0; k < TRAY_METERS; k++) {
    SCOPED_TRACE(k);
    TMeter* m = meter(k);
    EXPECT_EQ(m->Caption.get().utf8(), meter_cases[k].caption);
    EXPECT_EQ(m->MeterMaxValue, meter_cases[k].maximum);
    EXPECT_EQ(m->ThresholdHigh, meter_cases[k].high);
    EXPECT_EQ(m->ThresholdLow, meter_cases[k].low);
    EXPECT_EQ(m->HighLimit, m->ThresholdHigh) << "one state under both names";
    EXPECT_EQ(m->ColorBakG, clBlack);
    EXPECT_EQ(m->ColorCover, clTeal);
    EXPECT_EQ(static_cast<TColor>(m->Font.Color), clRed);
    EXPECT_EQ(static_cast<TColor>(m->FontCaption.Color), clYellow);
    EXPECT_EQ(m->MeterDecPlaces, 0);
    EXPECT_EQ(m->NeedleLayout.ColorBody, clYellow);
    EXPECT_EQ(m->NeedleLayout.ColorOutline, clYellow);
    EXPECT_EQ(m->Needle.ColorLine, clYellow);
    EXPECT_EQ(m->RimSide, 0);
    EXPECT_EQ(m->RimTop, 0);
    EXPECT_EQ(m->RimBottom, 0);
    EXPECT_TRUE(m->ScaleBkVisible);
    EXPECT_EQ(m->Value, 0) << "no value is written";
  }
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(front->widget(), "tray_front_batch"))).isNull());
}

TEST_F(TraySelection, ANameNoBatchBearsChangesOnlyTheStartMode) {
  choose_batch("Brackets");
  press_tray(0);
  ASSERT_EQ(tray_start_mode[0], 1);
  choose_batch("Nobody");
  EXPECT_FALSE(tray_rows_shown());
  EXPECT_EQ(tray_start_mode[0], 3);
  EXPECT_EQ(tray_look(0).caption, "INI");
  EXPECT_STREQ(pp_job_item.Name, "Brackets");
  EXPECT_STREQ(pp_part_item.Name, "Bracket");
  EXPECT_STREQ(pp_tray_item.Name, "Main_Tray");
  EXPECT_EQ(label(0), "Bracket");
  for (int k = 1; k < TRAY_BUTTONS; k++) EXPECT_EQ(tray_look(k).colour, clInactiveBorder) << "still as running";
}

TEST_F(TraySelection, TheSameBatchTwiceIsCopiedAfreshFromTheStore) {
  choose_batch("Brackets");
  str_set(pp_job_item.Name, "scribbled", 20);
  str_set(pp_part_item.param_slots[1].value, "scribbled", 20);
  str_set(pp_tray_item.Name, "scribbled", 20);
  choose_batch("Brackets");
  EXPECT_STREQ(pp_job_item.Name, "Brackets");
  EXPECT_STREQ(pp_part_item.param_slots[1].value, "Main_Tray");
  EXPECT_STREQ(pp_tray_item.Name, "Main_Tray");
  EXPECT_EQ(pp_job_item.params.data, static_cast<void*>(pp_job_item.param_slots)) << "the copy's own slots";
  EXPECT_EQ(label(0), "Bracket");
  EXPECT_EQ(label(1), "Suction_Cup");
}

}  // namespace
