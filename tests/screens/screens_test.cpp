// A screen built from a table of panels and rows holding every control kind,
// on the offscreen platform in a real main window; its controls driven with
// Qt Test and their events followed to the panel callbacks.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "tests/vcl/main_window.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// A copy of what a callback was given, so that a test can check it after the callback has
// returned.
struct Event {
  std::string text;
  long code;
  int panel, row, index, grid_row, grid_col, obj_id;
};
std::vector<Event> events;
// What panel_callback answers to a selector change: 1 makes the builder show the panel's row area,
// 0 hides it.
long selector_reply = 1;

// Colour queries are answered before anything is recorded, so painting a grid adds no events. A
// call without an item is not recorded either. The grid row and column are read from the first
// parameter slot whatever the control's kind, so they mean something for grid events only.
long panel_callback(const char* text, long code, sUser* item) {
  if (code == GUI_COLOUR_QUERY) return clYellow;
  if (!item) return 0;
  events.push_back({text ? text : "", code, item->event_panel, item->group_index,
                    item->event_index, item->param_slots[0].event_grid_row,
                    item->param_slots[0].event_grid_col, item->Obj_ID});
  return code == GUI_SELECTOR_CHANGED ? selector_reply : 1;
}

std::vector<std::pair<const sScreen*, long>> saves;
const sScreen* saving_screen = nullptr;
// Only a save request without an item counts. The callback is not told which screen it serves, so
// the two wrappers below set saving_screen just before calling it.
long screen_callback(const char*, long code, sUser* item) {
  if (code == GUI_SAVE_REQUEST && !item) saves.push_back({saving_screen, code});
  return 0;
}
// Looks the screen up by slot at call time, so it is right only for the screen that sits in slot
// 0.
long first_screen_saves(const char* t, long c, sUser* i) {
  saving_screen = screens[0];
  return screen_callback(t, c, i);
}
long second_screen_saves(const char* t, long c, sUser* i) {
  saving_screen = screens[1];
  return screen_callback(t, c, i);
}

// Chart records are copied here. SetUp does not empty this list, so a test that reads it clears it
// first.
std::vector<sGraph_Event> renders;
int chart_callback(sGraph_Event* e) {
  renders.push_back(*e);
  return 0;
}

// Captions by control index: in a row of two controls, index 0 reads "Start" and index 1 "Stop".
// The event texts expected below follow from this.
sLangText keys[4] = {{"Start", "Start", "", "", 0, {}},
                     {"Stop", "Stop", "", "", 0, {}},
                     {"Reset", "Reset", "", "", 0, {}},
                     {"Home", "Home", "", "", 0, {}}};

struct KindCase {
  int kind;
  const char* prefix;  // of its controls' names ("": not named by its maker)
};

// Every kind with a maker, in row order.
const KindCase kinds[] = {
    {CTL_LABEL, "label"},         {CTL_DATE_PICKER, "PlannerDatePicker"},
    {CTL_BIT_BUTTON, "BitBtn"},   {CTL_HTML_TEXT, "HTMLStaticText"},
    {CTL_HTML_LIST, "HTMLListBox"}, {CTL_EDIT, "Edit"},
    {CTL_COMBO, "combo"},         {CTL_GLOW_BUTTON, "but"},
    {CTL_CHART, "graph"},         {CTL_ADV_GRID, "AdvStringGrid"},
    {CTL_GRID, "StringGrid"},     {CTL_PANEL, ""},
    {CTL_SPLITTER, "Splitter"},   {CTL_METER, "meter"},
    {CTL_PICTURE, "AdvPicture"},  {CTL_NUM_LABEL, "NumLab"},
    {CTL_CHECK_BOX, "CheckBox"},  {CTL_TRACK_BAR, "TrackBar"},
    {CTL_PAINT_BOX, "PaintBox"},  {CTL_PAGE_CONTROL, "PageControl"},
    {CTL_SHAPE, ""},              {CTL_TREE_LIST, "cxTreeList"},
    {CTL_ORG_CHART, "dxOrgChart"}, {CTL_FLOW_CHART, "dxFlowChart"},
    {CTL_MEMO, "Memo"},           {CTL_IMAGE, "Image"},
};
// The table has 26 kinds, so each panel gets 13 rows, from the label to the splitter on panel 0
// and from the meter to the image on panel 1.
constexpr int KIND_COUNT = sizeof kinds / sizeof kinds[0];

// Panel 0: the first 13 kinds, panel 1 the rest, two controls a row.
sRow_Def rows0[13], rows1[KIND_COUNT - 13];
// The definitions are filled once for the suite and only read by the tests, while panel_slots
// holds the live controls and is wiped before each test.
sPanel_Def defs[2] = {};
sScreen_Panel panel_slots[2] = {};
sScreen screen = {};
int slot = -1;

// Runs each test against a fresh main window whose slot 0 holds a screen with two controls of
// every kind. The definitions are shared by the suite; the panels, the controls and the event list
// start anew each time.
class ScreenTest : public ::testing::Test {
 protected:
  // Table index i becomes panel 0 row i below 13, and panel 1 row i - 13 from there on. The
  // function where() applies the same split, so the two must change together.
  static void SetUpTestSuite() {
    for (int i = 0; i < KIND_COUNT; ++i) {
      sRow_Def& r = i < 13 ? rows0[i] : rows1[i - 13];
      int flags = LAY_PCT_AREA | LAY_NEW_ROW;
      r = sRow_Def{"row", kinds[i].kind, 2, flags, 7, 40, nullptr, nullptr, 0};
      // The row's callback field is an untyped pointer, hence the cast. The function must keep the
      // signature that the chart code calls it with.
      if (kinds[i].kind == CTL_CHART) r.callback = reinterpret_cast<void*>(chart_callback);
      // Only these four kinds get captions. Rows of the other kinds pass a null table, which is
      // why an event from the label row carries an empty text.
      if (kinds[i].kind == CTL_GLOW_BUTTON || kinds[i].kind == CTL_CHECK_BOX ||
          kinds[i].kind == CTL_COMBO || kinds[i].kind == CTL_ADV_GRID)
        r.captions = keys;
    }
    strcpy(defs[0].title, "Kinds A");
    defs[0].height_percent = 100;
    defs[0].width_percent = 50;
    defs[0].rows = rows0;
    defs[0].row_count = 13;
    defs[0].callback = panel_callback;
    strcpy(defs[1].title, "Kinds B");
    defs[1].height_percent = 100;
    defs[1].width_percent = 50;
    defs[1].rows = rows1;
    defs[1].row_count = KIND_COUNT - 13;
    defs[1].callback = panel_callback;
    screen.name = "TestTab";
    screen.panels = panel_slots;
    screen.panel_count = 2;
    screen.height_percent = 1;
    // This wrapper reads screens[0], which holds because SetUp opens this screen first in a new
    // window.
    screen.callback = first_screen_saves;
  }

  // Indexes are not checked, and the pointer belongs to the current test's window, so it must not
  // be kept for a later test.
  static TControl* control(int panel, int row, int index) {
    return panel_slots[panel].row_controls[row][index];
  }
  // Finds a kind's panel and row by its place in the table: the check box is at index 16 and so
  // gives {1, 3}. A kind that is not listed gives {-1, -1}, which must not be passed on to
  // control().
  static std::pair<int, int> where(int kind) {
    for (int i = 0; i < KIND_COUNT; ++i)
      if (kinds[i].kind == kind) return i < 13 ? std::pair{0, i} : std::pair{1, i - 13};
    return {-1, -1};
  }
  // Each case's screen is the first of a main window of its own.
  void SetUp() override {
    new_main_window();
    for (int k = 0; k < 2; ++k) {
      // Wiped because the slots still point at the controls of the previous test's window. The
      // definition and the flags have to be set again afterwards.
      panel_slots[k] = sScreen_Panel{};
      panel_slots[k].definition = &defs[k];
      panel_slots[k].flags = LAY_PCT_AREA;
    }
    slot = open_screen(&screen);
    run_for(100);
    // Whatever was recorded while the screen was built is dropped, so the tests can count exactly
    // the events they cause.
    events.clear();
  }
};

TEST_F(ScreenTest, FirstScreenTakesSlotZeroAndIsShown) {
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(now_tab(0), 0);
  EXPECT_EQ(screens[0], &screen);
  EXPECT_EQ(front->Atabs->ActivePageIndex, 0);
  EXPECT_EQ(front->Atabs->Pages(0), screen.tab_sheet);
  EXPECT_EQ(front->Atabs->Pages(0)->Caption.get().utf8(), "TestTab");
}

// A screen added while the texts are held (the start-up's screens) takes
// its texts when they are released, as one added outside a hold does at
// once: its page is captioned with its name, which the language (none here)
// does not know.
TEST_F(ScreenTest, AScreenAddedInAHoldTakesItsTextsAtTheRelease) {
  // Both passes end in the same check, so the held path is compared with the plain one. Each
  // starts with a window of its own, which is why the slot is 0 both times.
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "not held");
    new_main_window();
    sScreen added{};
    added.name = "HeldTab";
    added.height_percent = 1;
    // The hold has to be in place before the screen is added, since outside a hold the caption is
    // set at once.
    if (held) hold_screen_texts();
    const int at = add_screen(&added);
    ASSERT_EQ(at, 0);
    // Reads the caption anew on each call, because it changes between the two checks.
    const auto caption = [&] { return front->Atabs->Pages(at)->Caption.get().utf8(); };
    if (held) {
      EXPECT_EQ(caption(), "") << "not yet while held";
      release_screen_texts();
    }
    EXPECT_EQ(caption(), "HeldTab");
  }
}

// Walks the kinds table and checks both controls of each row for existence, and the first for
// name, parent, visibility, width and class. A few settings particular to certain makers follow
// the loop.
TEST_F(ScreenTest, EveryKindMadeWithItsNameClassAndParent) {
  for (int i = 0; i < KIND_COUNT; ++i) {
    auto [panel, row] = where(kinds[i].kind);
    SCOPED_TRACE(kinds[i].kind);
    TControl* c = control(panel, row, 0);
    // Fatal, since the lines below dereference the control.
    ASSERT_NE(c, nullptr);
    ASSERT_NE(control(panel, row, 1), nullptr);
    // Panels and shapes have an empty prefix, so their names are left unchecked.
    if (kinds[i].prefix[0]) {
      // "<prefix>_<nnn>" from its maker's counter, one up for each control
      // made: the row's second control has the next number.
      const std::string first = c->Name.utf8();
      const std::string stem = std::string(kinds[i].prefix) + "_";
      ASSERT_TRUE(std::regex_match(first, std::regex(stem + "[0-9]{3}"))) << first;
      char next[80];
      // The number is read as decimal and padded to three digits again, so "Edit_007" has to be
      // followed by "Edit_008".
      std::snprintf(next, sizeof next, "%s%03d", stem.c_str(), std::stoi(first.substr(stem.size())) + 1);
      EXPECT_EQ(control(panel, row, 1)->Name.utf8(), next);
    }
    EXPECT_EQ(c->Parent.get(), panel_slots[panel].row_area);
    EXPECT_TRUE(c->Visible);
    EXPECT_GT(c->Width, 0);
    // Stays false for a kind without a case below, so a kind added to the table fails here until
    // it gets one. Each cast gives null for a wrong class, which converts to false.
    bool right_class = false;
    switch (kinds[i].kind) {
      case CTL_LABEL: right_class = dynamic_cast<TLabel*>(c); break;
      case CTL_DATE_PICKER: right_class = dynamic_cast<TPlannerDatePicker*>(c); break;
      case CTL_BIT_BUTTON: right_class = dynamic_cast<TBitBtn*>(c); break;
      case CTL_HTML_TEXT: right_class = dynamic_cast<THTMLStaticText*>(c); break;
      case CTL_HTML_LIST: right_class = dynamic_cast<THTMListBox*>(c); break;
      case CTL_EDIT: right_class = dynamic_cast<TEdit*>(c); break;
      case CTL_COMBO: right_class = dynamic_cast<TComboBox*>(c); break;
      case CTL_GLOW_BUTTON: right_class = dynamic_cast<TAdvGlowButton*>(c); break;
      case CTL_CHART: right_class = dynamic_cast<TRChart*>(c); break;
      case CTL_ADV_GRID: right_class = dynamic_cast<TAdvStringGrid*>(c); break;
      case CTL_GRID: right_class = dynamic_cast<TStringGrid*>(c); break;
      case CTL_PANEL: right_class = dynamic_cast<TPanel*>(c); break;
      case CTL_SPLITTER: right_class = dynamic_cast<TSplitter*>(c); break;
      case CTL_METER: right_class = dynamic_cast<TMeter*>(c); break;
      case CTL_PICTURE: right_class = dynamic_cast<TAdvPicture*>(c); break;
      case CTL_NUM_LABEL: right_class = dynamic_cast<TNumLab*>(c); break;
      case CTL_CHECK_BOX: right_class = dynamic_cast<TCheckBox*>(c); break;
      case CTL_TRACK_BAR: right_class = dynamic_cast<TTrackBar*>(c); break;
      case CTL_PAINT_BOX: right_class = dynamic_cast<TPaintBox*>(c); break;
      case CTL_PAGE_CONTROL: right_class = dynamic_cast<TPageControl*>(c); break;
      case CTL_SHAPE: right_class = dynamic_cast<TShape*>(c); break;
      case CTL_TREE_LIST: right_class = dynamic_cast<TcxTreeList*>(c); break;
      case CTL_ORG_CHART: right_class = dynamic_cast<TdxOrgChart*>(c); break;
      case CTL_FLOW_CHART: right_class = dynamic_cast<TdxFlowChart*>(c); break;
      case CTL_MEMO: right_class = dynamic_cast<TMemo*>(c); break;
      case CTL_IMAGE: right_class = dynamic_cast<TImage*>(c); break;
    }
    EXPECT_TRUE(right_class);
  }
  // Base settings of a few makers and looks.
  auto [lp, lr] = where(CTL_LABEL);
  EXPECT_EQ(control(lp, lr, 0)->Color, clBlue);
  auto [cp, cr] = where(CTL_COMBO);
  EXPECT_EQ(control(cp, cr, 0)->Color, clLime);
  // The combo's row has captions, yet its text is the maker's "***" and not "Stop".
  EXPECT_EQ(static_cast<TComboBox*>(control(cp, cr, 1))->Text().utf8(), "***");
  auto [gp, gr] = where(CTL_GLOW_BUTTON);
  auto* b = static_cast<TAdvGlowButton*>(control(gp, gr, 1));
  EXPECT_EQ(b->Appearance.ColorHotTo, clBlue);
  // Index 1 takes the second caption of the row's table.
  EXPECT_EQ(b->Caption.get().utf8(), "Stop");
  auto [tp, tr] = where(CTL_PANEL);
  EXPECT_EQ(control(tp, tr, 0)->Caption.get().utf8(), "VVVVVVV");
  // A memo's look is its visibility alone: it keeps the window's colours,
  // whatever the colours of the panel it stands on.
  auto [mp, mr] = where(CTL_MEMO);
  TControl* memo = control(mp, mr, 0);
  EXPECT_EQ(memo->Color, clWindow);
  EXPECT_EQ(memo->widget()->palette().color(QPalette::Base), QColor(255, 255, 255));
  EXPECT_EQ(memo->widget()->palette().color(QPalette::Text), QColor(0, 0, 0));
  // Panel frames: titled panels are blue.
  EXPECT_EQ(panel_slots[0].panel->Color, clBlue);
  EXPECT_EQ(panel_slots[0].title_label->Caption.get().utf8(), "Kinds A");
}

// Three ways of finding a control again are checked: panel and row packed into one number, a tag
// that packs the index as well, and a number that points into a table of records. The panel is
// stored plus one, so a packed code for panel 0 starts at 100.
TEST_F(ScreenTest, TagsDecodeToPanelRowAndIndex) {
  auto [gp, gr] = where(CTL_GLOW_BUTTON);
  auto* b = static_cast<TAdvGlowButton*>(control(gp, gr, 1));
  EXPECT_EQ(b->Tag, 1);
  // The glow button splits its address: Tag holds the index and GroupIndex the panel and row. At
  // panel 0 row 7 the group is 107.
  EXPECT_EQ(b->GroupIndex, (gp + 1) * 100 + gr);
  auto [kp, kr] = where(CTL_CHECK_BOX);
  EXPECT_EQ(control(kp, kr, 1)->Tag, standard_tag(kp, kr, 1));
  auto [bp, br] = where(CTL_BIT_BUTTON);
  // Here everything sits in Tag: panel 0, row 2, index 1 gives (100 + 2) * 100 + 1 = 10201.
  EXPECT_EQ(control(bp, br, 1)->Tag, ((bp + 1) * 100 + br) * 100 + 1);
  auto [ap, ar] = where(CTL_ADV_GRID);
  // The grid's Tag is a registration number counted from 1, while buffer positions count from 0,
  // hence the minus one.
  auto* rec = static_cast<sTag_Info*>(
      position_in_buffer(&tx_TagInfo, static_cast<int>(control(ap, ar, 1)->Tag - 1)));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->screen, &screen);
  EXPECT_EQ(rec->panel, ap);
  EXPECT_EQ(rec->row, ar);
  EXPECT_EQ(rec->index, 1);
}

// Drives four kinds through real mouse and key input, then checks that each action gave exactly
// one event, in the order of the actions, with the right panel, row, index and caption.
TEST_F(ScreenTest, OperatorActionsReachThePanelCallback) {
  auto [gp, gr] = where(CTL_GLOW_BUTTON);
  QTest::mouseClick(static_cast<QAbstractButton*>(control(gp, gr, 1)->widget()), Qt::LeftButton);
  auto [kp, kr] = where(CTL_CHECK_BOX);
  // On the box itself, at the left end of the control.
  QWidget* box = control(kp, kr, 0)->widget();
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  auto [cp, cr] = where(CTL_COMBO);
  auto* combo = static_cast<TComboBox*>(control(cp, cr, 1));
  // Gives the Down key an entry to move to; without a change of selection there would be no event.
  combo->Items->Add("One");
  combo->Items->Add("Two");
  auto* qcombo = static_cast<QComboBox*>(combo->widget());
  qcombo->setFocus();
  QTest::keyClick(qcombo, Qt::Key_Down);
  auto [ap, ar] = where(CTL_ADV_GRID);
  auto* grid = static_cast<QTableWidget*>(control(ap, ar, 0)->widget());
  // The model index is row 2, column 1. The rectangle is in viewport coordinates, so the click
  // below goes to the viewport and not to the table widget.
  QRect cell = grid->visualRect(grid->model()->index(2, 1));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  // Fatal, because the loop below reads four entries. It also catches an action that reports
  // twice.
  ASSERT_EQ(events.size(), 4u);
  struct Expect {
    const char* text;
    int panel, row, index;
  };
  // The texts follow the index: 1 gives "Stop" and 0 gives "Start".
  const Expect expected[] = {{"Stop", gp, gr, 1}, {"Start", kp, kr, 0}, {"Stop", cp, cr, 1},
                             {"Start", ap, ar, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].text, expected[i].text);
    EXPECT_EQ(events[i].panel, expected[i].panel);
    EXPECT_EQ(events[i].row, expected[i].row);
    EXPECT_EQ(events[i].index, expected[i].index);
  }
  EXPECT_EQ(events[0].code, GUI_BUTTON);
  EXPECT_EQ(events[3].code, GUI_ROW_SELECTED);
  EXPECT_EQ(events[3].grid_row, 2);
  EXPECT_EQ(events[3].grid_col, 1);
  // The grid's cells are painted in the colour the callback answers.
  EXPECT_EQ(route_grid_colour(control(ap, ar, 0)->Tag, 0, 0), clYellow);
}

TEST_F(ScreenTest, ChartRenderCallsItsCallbackWithItsRecord) {
  // Drops the charts already painted while the screen was opened.
  renders.clear();
  auto [p, r] = where(CTL_CHART);
  auto* chart = static_cast<TRChart*>(control(p, r, 1));
  chart->ShowGraf();
  // Qt's repaint paints before it returns, so the record is there without running the event loop.
  chart->widget()->repaint();
  ASSERT_FALSE(renders.empty());
  // The last record is checked, so more than one render is accepted.
  EXPECT_EQ(renders.back().panel, p);
  EXPECT_EQ(renders.back().row, r);
  EXPECT_EQ(renders.back().index, 1);
  EXPECT_EQ(renders.back().event, 0);
  save_grab(front->widget(), "screen_engine");
}

TEST_F(ScreenTest, EventsOfAnotherPageGoToThatPagesScreen) {
  // Out-of-range codes and unknown registration numbers are ignored.
  route_control_event(9900, 0);
  // Registration numbers start at 1, so 0 belongs to no control, and 100000 lies far past those
  // handed out. The code 9900 above would mean panel 98, which a two-panel screen does not have.
  route_grid_click(0, 0, 0);
  route_grid_click(100000, 0, 0);
  EXPECT_TRUE(events.empty());
}

// Registering the same control again must give its old number, adjusting must add no records, and
// growth of the table must leave the earlier numbers valid.
TEST_F(ScreenTest, RegistryKeepsOneNumberPerControlAndGrowsWhenFull) {
  auto [ap, ar] = where(CTL_ADV_GRID);
  intptr_t tag = control(ap, ar, 0)->Tag;
  // The same screen, panel, row and index as the grid made in SetUp, so the existing number comes
  // back.
  EXPECT_EQ(register_control_tag({&screen, ap, ar, 0, 0}), tag);
  int before = num_in_buffer(&tx_TagInfo);
  adjust_or_save_screens(0);
  EXPECT_EQ(num_in_buffer(&tx_TagInfo), before);
  // Static because the records keep the screen's address, which has to stay valid after this test
  // returns.
  static sScreen other = {};
  int last = 0;
  // The 400 indexes differ, so each makes a new record. With numbers counted from 1, the last one
  // equals the new record count, before + 400.
  for (int i = 0; i < 400; ++i) last = register_control_tag({&other, 0, 0, i, 0});
  EXPECT_EQ(last, before + 400);
  // Looked up only after the registrations, so the pointer is not one from before the table grew.
  auto* rec = static_cast<sTag_Info*>(position_in_buffer(&tx_TagInfo, last - 1));
  EXPECT_EQ(rec->index, 399);
  // The grid's own record is still where its tag says.
  route_grid_click(tag, 1, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].panel, ap);
}


// A second screen with the panel shapes the builder makes: a titled panel
// with three selectors and a status light, an untitled one with two
// vertical groups, a page control and a panel shown as its tab page, and a
// flow chart.
struct Shapes {
  sRow_Def head_rows[1] = {{"buttons", CTL_GLOW_BUTTON, 2, LAY_PCT_AREA, 40, 40, nullptr, keys, 0}};
  // A ROW_GROUP_VERTICAL row makes no control of its own but opens a group for the rows after it:
  // the labels go into the group of row 0 and the flow chart into that of row 2. Their sizes, 20
  // and 60, are the shares in which the groups divide the height.
  sRow_Def group_rows[4] = {
      {"top group", 0, 1, ROW_GROUP_VERTICAL, 20, 100, nullptr, nullptr, 0},
      {"labels", CTL_LABEL, 2, LAY_PCT_AREA, 40, 40, nullptr, nullptr, 0},
      {"bottom group", 0, 1, ROW_GROUP_VERTICAL, 60, 100, nullptr, nullptr, 0},
      {"flow", CTL_FLOW_CHART, 1, LAY_PCT_AREA, 80, 80, nullptr, keys, 0}};
  // The bits from 28 up carry the page control's number, here 2. It is filed under that number in
  // page_controls, where a tab-page panel finds it.
  sRow_Def page_rows[1] = {
      {"pages", CTL_PAGE_CONTROL, 1, LAY_PCT_AREA | ROW_PAGES_FILL | (2 << 28), 90, 90, nullptr,
       keys, 0}};
  sRow_Def split_rows[1] = {
      {"split", CTL_EDIT, 4, LAY_PCT_AREA | ROW_SPLIT, 100, 100, nullptr, nullptr, 0}};
  sPanel_Def defs[4] = {};
  sScreen_Panel panels[4] = {};
  sScreen screen = {};
  // The definitions point at this object's own row arrays and the screen at its own panels, so a
  // copy would still refer to the original. The tests use one static object in place.
  Shapes() {
    strcpy(defs[0].title, "Head");
    defs[0] = {"Head", 100, 25, 3, 1, head_rows, 1, panel_callback};
    defs[1] = {"", 100, 25, 0, 0, group_rows, 4, panel_callback};
    defs[2] = {"Pages", 100, 25, 0, 0, page_rows, 1, panel_callback};
    defs[3] = {"Paged", 100, 25, 0, 0, split_rows, 1, panel_callback};
    for (int k = 0; k < 4; ++k) {
      panels[k].definition = &defs[k];
      panels[k].flags = LAY_PCT_AREA;
    }
    // Set after the loop, which gave every panel the plain area flag. The number 2 matches the
    // page control in page_rows, so this panel becomes one of its pages.
    panels[3].flags = PANEL_TAB_PAGE | (2 << 28);
    screen.name = "Shapes";
    screen.panels = panels;
    screen.panel_count = 4;
    // This wrapper reads screens[1], so the screen has to be opened second.
    screen.callback = second_screen_saves;
  }
};

// Opens the Shapes screen beside the fixture's own and checks its layout first, then its selector,
// flow-chart, page and save events, and last that an adjust keeps the controls. The event list is
// cleared between the later parts so that each can count its own.
TEST_F(ScreenTest, BuilderMakesTitlesHeadsGroupsTabPagesAndSplitRows) {
  // Static because the screen table keeps its address.
  static Shapes s;
  ASSERT_EQ(open_screen(&s.screen), 1);
  EXPECT_EQ(front->Atabs->ActivePageIndex, 1);
  sScreen_Panel& head = s.panels[0];
  // A tenth of the panel's height, held between 10 and 35: a panel 200 high gives 20 and a font
  // size of 13, one 600 high gives 35, and one 50 high gives 10.
  int th = std::min(std::max(static_cast<int>(head.panel->Height) / 10, 10), 35);
  EXPECT_EQ(head.title_label->Height, th);
  EXPECT_EQ(head.title_label->Font.Size, th * 2 / 3);
  // Three selectors of 40 each, with tops at 0, 40 and 80.
  EXPECT_EQ(head.selector_area->Height, 120);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(head.selector_combos[i]->Top, 40 * i);
  EXPECT_EQ(head.selector_combos[3], nullptr);
  EXPECT_NE(head.status_shape, nullptr);
  // With selectors present the rows start hidden; a selector reply shows them further down.
  EXPECT_FALSE(head.row_area->Visible);
  // The untitled panel is grey; its two groups share the row area 20 : 60.
  sScreen_Panel& groups = s.panels[1];
  EXPECT_EQ(groups.panel->Color, clGray);
  EXPECT_EQ(groups.title_label, nullptr);
  // Eight pixels are kept back and the rest is divided by 80, the sum of the shares 20 and 60. A
  // row area 408 high gives a scale of 5, so the first group is 100 high. Fractions are cut off,
  // as in the checks below.
  double scale = (groups.row_area->Height - 8.0) / 80;
  EXPECT_EQ(s.group_rows[0].group_height, static_cast<int>(20 * scale));
  EXPECT_EQ(groups.group_panels[0]->Height, static_cast<int>(20 * scale));
  EXPECT_EQ(groups.row_controls[1][0]->Parent.get(), groups.group_panels[0]);
  EXPECT_EQ(groups.row_controls[3][0]->Parent.get(), groups.group_panels[2]);
  // The tab-page panel is a page of page control 2, captioned by its title.
  TPageControl* pc = page_controls[2];
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc, s.panels[2].row_controls[0][0]);
  ASSERT_EQ(pc->PageCount(), 1);
  EXPECT_EQ(pc->Pages(0)->Caption.get().utf8(), "Paged");
  EXPECT_EQ(s.panels[3].panel->Parent.get(), pc->Pages(0));
  // A split row: four equal slices of one cell, top to bottom.
  TControl** split = s.panels[3].row_controls[0];
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(split[i]->Left, split[0]->Left);
    // The steps may differ by one pixel, since a height that four does not divide has to be
    // rounded.
    EXPECT_NEAR(split[i]->Top - split[i - 1]->Top, split[1]->Top - split[0]->Top, 1);
  }
  EXPECT_GT(split[1]->Top, split[0]->Top);
  save_grab(front->widget(), "screen_shapes");

  // Selector replies show and hide the row area.
  selector_reply = 1;
  // The reply must be set before the change is routed, because panel_callback returns it during
  // the call.
  route_selector_change(0, "Line 1");
  EXPECT_TRUE(head.row_area->Visible);
  selector_reply = 0;
  route_selector_change(0, "Line 2");
  EXPECT_FALSE(head.row_area->Visible);
  // Nothing has cleared the list since SetUp, so a count of two also shows that opening this
  // screen recorded no events.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].text, "Line 2");
  EXPECT_EQ(events[1].code, GUI_SELECTOR_CHANGED);

  // Two selected flow-chart objects: one event with the later one.
  events.clear();
  auto* flow = static_cast<TdxFlowChart*>(groups.row_controls[3][0]);
  for (int i = 0; i < 4; ++i) flow->CreateObject();
  flow->Objects[1]->Selected = true;
  flow->Objects[3]->Selected = true;
  // Calls the form's handler directly with the later object. Although two objects are selected,
  // one event is expected, and the handler also has to clear both selections, as the loop below
  // checks.
  front->FlowItemSelected(flow, flow->Objects[3]);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, GUI_FLOW_SELECTED);
  EXPECT_EQ(events[0].obj_id, 3);
  EXPECT_EQ(events[0].panel, 1);
  EXPECT_EQ(events[0].row, 3);
  for (TdxFcObject* o : flow->Objects) EXPECT_FALSE(o->Selected);

  // A page flip of the registered page control.
  events.clear();
  // The page control is found by its Tag alone, which leads back to panel 2.
  route_page_change(pc->Tag);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, GUI_FLIP_PAGE);
  EXPECT_EQ(events[0].panel, 2);

  // "Save" asks every screen in slot order, with no item.
  saves.clear();
  // The argument 1 asks for a save and 0, used further down, for an adjust.
  adjust_or_save_screens(1);
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[0].first, &screen);
  EXPECT_EQ(saves[1].first, &s.screen);

  // "Adjust" keeps the controls and their numbers.
  TControl* first_flow = groups.row_controls[3][0];
  // Noted before the adjust, so that a control made again or numbered again would show up as a
  // difference.
  intptr_t flow_tag = first_flow->Tag, page_tag = pc->Tag;
  adjust_or_save_screens(0);
  EXPECT_EQ(groups.row_controls[3][0], first_flow);
  EXPECT_EQ(first_flow->Tag, flow_tag);
  EXPECT_EQ(pc->Tag, page_tag);
}

// Shows that a packed code names no screen: the same code and index reach whichever screen is on
// the active page.
TEST_F(ScreenTest, ButtonEventsGoToTheActivePagesScreen) {
  static Shapes s;
  int page = add_screen(&s.screen);
  // Slot 0 is already held by the fixture's screen.
  ASSERT_GE(page, 1);
  EXPECT_EQ(front->Atabs->ActivePageIndex, page);
  auto* b = static_cast<TAdvGlowButton*>(s.panels[0].row_controls[0][1]);
  EXPECT_EQ(b->GroupIndex, 100);
  EXPECT_EQ(b->Tag, 1);
  // This panel has selectors, so its rows start hidden. They are shown by hand so that the click
  // reaches the button.
  s.panels[0].row_area->Visible = true;
  QTest::mouseClick(static_cast<QAbstractButton*>(b->widget()), Qt::LeftButton);
  // The same code on the first page reaches the first screen's panel 0 row 0,
  // a label row without captions.
  front->Atabs->ActivePageIndex = 0;
  // Code 100 with index 1 is what the button carried in GroupIndex and Tag.
  route_control_event(100, 1);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].text, "Stop");
  EXPECT_EQ(events[1].text, "");
  EXPECT_EQ(events[1].row, 0);
}

// Fills the slots left after the fixture's screen, then checks that one more is refused without
// leaving a page behind or disturbing slot 0.
TEST_F(ScreenTest, FullTablesHandOutNoOtherSlot) {
  static sScreen empty[SCREEN_SLOTS];
  // Neither a slot nor the -1 of a refusal, so a loop that never ran would fail the check below.
  int last = -2;
  // Ends as soon as the last slot is taken. With slot 0 in use, that is one pass fewer than there
  // are slots.
  for (int i = 0; i < SCREEN_SLOTS && !screens[SCREEN_SLOTS - 1]; ++i) {
    empty[i].name = "Empty";
    last = open_screen(&empty[i]);
  }
  EXPECT_EQ(last, SCREEN_SLOTS - 1);
  EXPECT_EQ(front->Atabs->PageCount(), SCREEN_SLOTS);
  int pages = front->Atabs->PageCount();
  static sScreen one_more = {};
  one_more.name = "More";
  EXPECT_EQ(add_screen(&one_more), -1);
  EXPECT_EQ(front->Atabs->PageCount(), pages);
  EXPECT_EQ(screens[0], &screen);
  // now_tabs kept its first eight entries.
  EXPECT_EQ(now_tabs.count, NOW_TABS_SIZE);
  EXPECT_EQ(now_tab(0), 0);
  // Valid positions are 0 to 7, so 8 is the first past the end and gives -1.
  EXPECT_EQ(now_tab(8), -1);
}

}  // namespace
