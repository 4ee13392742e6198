// The camera tuning tab: its screen, its panel callbacks, the mouse on its
// picture and the periodic task "Displays" that follows the pages.
#include "app/vision/tuning_tab.h"

#include <cstring>

#include "app/palletising/line_services.h"
#include "app/plant_io/telegram_link.h"
#include "app/screens/control_factory.h"
#include "app/screens/control_placement.h"
#include "app/shell/main_loop.h"
#include "app/shell/trace_format.h"
#include "app/vision/roi_parameters.h"
#include "app/vision/video_frames.h"
#include "shared/lang_text.h"
#include "shared/periodic_tasks.h"
#include "shared/ring_buffer.h"
#include "shared/setup_items.h"
#include "shared/variables.h"

// Kept from one run of watch_tuning_tabs to the next, which is how a page change is noticed.
sDisplay_Watch_Slot display_watch_slots[3];

namespace {

// The slots requested for the panel block, of which the tab fills three; forget_tuning_tab clears
// this many, so both must use the same number.
constexpr int TUNING_PANEL_SLOTS = 30;
// The panels' slot flags: the frame holding the page controls, the picture
// page (page control 1) and the capture page (page control 0).
constexpr int FRAME_PANEL_FLAGS = 0x00040008;
constexpr int PICTURE_PANEL_FLAGS = 0x18040008;
constexpr int CAPTURE_PANEL_FLAGS = 0x08040008;
// The rows of the capture panel.
constexpr int ROW_GRID = 0, ROW_VALUE_LABELS = 1, ROW_BUTTONS = 2;
// These are positions in button_captions and also the event_index values that capture_panel_event
// switches on.
constexpr int BUTTON_CAM1 = 0, BUTTON_CAM2 = 1, BUTTON_DEFAULT = 2;
// The page controls of the frame panel's rows.
constexpr int UPPER_PAGES = 0, LOWER_PAGES = 1;

sLangText grid_captions[1] = {{"Tab", "Tab"}};
// The default button's caption: "default".
sLangText button_captions[3] = {{"Cam1", "Cam1"}, {"Cam2", "Cam2"}, {"Save", "ברירת מחדל"}};
sLangText video_texts[2] = {{"bt_video_on"}, {"bt_video_of"}};
// Holds tags only until setup_roi_value_labels looks the texts up; place_capture_controls then
// copies them to the labels.
sLangText value_label_captions[4] = {{"jv_roi_XX"}, {"jv_roi_NX"}, {"jv_roi_YY"}, {"jv_roi_NY"}};

sRow_Def frame_rows[2] = {
    {"", CTL_PAGE_CONTROL, 1, 0x10048000, 65, 100, nullptr, nullptr, 0},
    {"", CTL_PAGE_CONTROL, 1, 0x00048000, 35, 100, nullptr, nullptr, 0},
};
sRow_Def picture_rows[1] = {{"", CTL_IMAGE, 1, 0x00048000, 99, 99, nullptr, nullptr, 0}};
sRow_Def capture_rows[3] = {
    {"", CTL_ADV_GRID, 1, 0x00048002, 49, 40, nullptr, grid_captions, 0},
    {"", CTL_NUM_LABEL, 4, 0x00048002, 33, 10, nullptr, nullptr, 0},
    {"", CTL_GLOW_BUTTON, 3, 0x0004A000, 33, 10, nullptr, button_captions, 0},
};

// In each definition the number after the rows must equal the length of its row array, because
// tab_control trusts it as a bound.
sPanel_Def frame_panel_def = {"", 100, 100, 0, 0, frame_rows, 2, tuning_frame_event};
sPanel_Def picture_panel_def = {"", 100, 100, 0, 0, picture_rows, 1, picture_panel_event};
sPanel_Def capture_panel_def = {"", 100, 100, 0, 0, capture_rows, 3, capture_panel_event};

// The capture panel's controls; the value labels lie at and below the
// panel's lower edge, labels 0 and 2 (and 1 and 3) at one place.
sControl_Place capture_places[8] = {
    {ROW_GRID, 0, 0, 0, 99, 30, nullptr, 12, 0, nullptr},
    {ROW_BUTTONS, BUTTON_CAM1, 0, 56, 45, 13, nullptr, 12, 0, nullptr},
    {ROW_BUTTONS, BUTTON_CAM2, 50, 56, 45, 13, nullptr, 12, 0, nullptr},
    {ROW_BUTTONS, BUTTON_DEFAULT, 0, 70, 45, 13, nullptr, 12, 0, nullptr},
    {ROW_VALUE_LABELS, 0, 0, 98, 45, 13, nullptr, 12, 0, nullptr},
    {ROW_VALUE_LABELS, 2, 0, 98, 45, 13, nullptr, 12, 0, nullptr},
    {ROW_VALUE_LABELS, 1, 50, 112, 45, 13, nullptr, 12, 0, nullptr},
    {ROW_VALUE_LABELS, 3, 50, 112, 45, 13, nullptr, 12, 0, nullptr},
};

// Falls back from the text to the tag and then to an empty string, so the result is never null.
const char* text_of(const sLangText& t) { return t.text ? t.text : (t.tag ? t.tag : ""); }

// The language's text of the tag, or the fallback where it has none.
const char* language_text(const char* group, const char* tag, const char* fallback) {
  // A text equal to its own tag counts as untranslated: if "jv_full_picture" comes back as
  // "jv_full_picture", the fallback is shown.
  const sLangText t = toto(group, tag);
  return t.status == 0 && t.text && t.text[0] && strcmp(t.text, tag) != 0 ? t.text : fallback;
}

// Null without a main window or for an index outside its pages, so callers test the result instead
// of the index.
TTabSheet* main_page(int index) {
  if (!front || !front->Atabs || index < 0 || index >= front->Atabs->PageCount()) return nullptr;
  return front->Atabs->Pages(index);
}

TTabSheet* page_of(int which, int index) {
  TPageControl* pages = tuning_page_control(which);
  return pages && index >= 0 && index < pages->PageCount() ? pages->Pages(index) : nullptr;
}

// A missing page control reads as page 0, which is also the value the watch slots start with.
int active_page(TPageControl* pages) { return pages ? static_cast<int>(pages->ActivePageIndex) : 0; }

}  // namespace

sScreen tuning_screen = {"Xv_techTab", nullptr, 3, 0.0f, tuning_screen_event, "", nullptr};

// Fills the panel table, has the screen engine build the screen, and only then sets the built flag
// that most of the other functions test first. If add_screen fails, slot and flag stay 0, so a
// later call tries again.
void build_video_tuning_tab() {
  if (tuning_tab_built || tuning_tab_state.screen_slot != 0) return;
  // The pointer goes in as well as out: after forget_tuning_tab the earlier block is still in
  // panels and is handed over again.
  void* storage = tuning_screen.panels;
  check_jelly("Xv_techs", &storage, TUNING_PANEL_SLOTS, sizeof(sScreen_Panel));
  tuning_screen.panels = static_cast<sScreen_Panel*>(storage);
  if (!tuning_screen.panels) return;
  sPanel_Def* definitions[3] = {&frame_panel_def, &picture_panel_def, &capture_panel_def};
  const int flags[3] = {FRAME_PANEL_FLAGS, PICTURE_PANEL_FLAGS, CAPTURE_PANEL_FLAGS};
  for (int k = 0; k < 3; k++) {
    definitions[k]->width_percent = definitions[k]->height_percent = 100;
    tuning_screen.panels[k].definition = definitions[k];
    tuning_screen.panels[k].flags = flags[k];
  }
  // These indexes follow the order of definitions above; tab_control finds every control of the
  // tab through them, so the two must change together.
  tuning_tab_state.frame_panel = 0;
  tuning_tab_state.picture_panel = 1;
  tuning_tab_state.capture_panel = 2;
  tuning_tab_state.picture_page = 0;
  tuning_tab_state.capture_page = 0;
  tuning_screen.panel_count = 3;
  const int slot = add_screen(&tuning_screen);
  if (slot < 0) {
    // No page or no screen slot was left: no tab, and nothing else of it
    // (task, files, grid) runs.
    trace_label("Tuning Tab Not Built");
    return;
  }
  // Slot and flag must be set before the calls below, since captioning, label setup and every
  // control lookup give up while the flag is 0.
  tuning_tab_state.screen_slot = slot;
  tuning_tab_built = 1;
  if (TTabSheet* page = main_page(slot)) page->TabVisible = true;
  // Captioned now and again after every change of language (a tab built
  // again on a new main window finds the captioning registered already).
  caption_tuning_pages();
  add_fresh_text_fn("tuning tab captions", caption_tuning_pages);
  setup_roi_value_labels();
  load_roi_variables();
  // A region changed since the last page change is written at shutdown too.
  add_exit_fn(save_roi_if_changed);
}

void caption_tuning_pages() {
  if (!tuning_tab_built) return;
  // "Full picture", "capture area" and "technical": the language's texts,
  // the cell's Hebrew captions where the language has none.
  if (TTabSheet* page = page_of(UPPER_PAGES, tuning_tab_state.picture_page))
    page->Caption = String(language_text("jv_roi", "jv_full_picture", "  תמונה מלאה  "));
  if (TTabSheet* page = page_of(LOWER_PAGES, tuning_tab_state.capture_page))
    page->Caption = String(language_text("jv_roi", "jv_capture_area", " אזור צילום "));
  caption_screen_tab(&tuning_screen, "טכני");
}

// Fetches the texts before the first placement, because place_capture_controls copies them into
// the labels.
void setup_roi_value_labels() {
  if (!tuning_tab_built) return;
  toto_list("jv_roi", video_texts, 2);
  toto_list("MZ_RUN", value_label_captions, 4);
  place_capture_controls();
  // The screen engine lays the rows out again after a new window size, a
  // change of reading direction and "Adjust": the capture panel's own
  // placement follows each time.
  add_placement_fn(place_capture_controls);
}

// Can run any number of times: it derives everything from the controls' present size and the
// current language and keeps nothing between calls.
void place_capture_controls() {
  if (!tuning_tab_built) return;
  // Placement comes first because the label measures below are taken from the Width it leaves. The
  // last argument must equal the length of capture_places.
  place_panel_controls(0, nullptr, &tuning_screen.panels[tuning_tab_state.capture_panel], capture_places, 8);
  for (int i = 0; i < 3; i++)
    if (TAdvGlowButton* button = tuning_button(i)) button->Font.Size = 14;
  const bool rtl = is_rtl_language(&Plint_Lang);
  for (int i = 0; i < 4; i++) {
    TNumLab* label = tuning_value_label(i);
    if (!label) continue;
    label->Font.Size = 11;
    // Multiplying before dividing keeps the rounding small: a width of 123 gives 492 / 10 = 49
    // here and 738 / 10 = 73 for LeftSpace below, together at most the full width.
    label->LabelWidth = label->Width * 4 / 10;
    const String caption = text_of(value_label_captions[i]);
    // Each branch also empties the opposite text; otherwise a change of reading direction would
    // leave the old caption standing on the other side.
    if (rtl) {
      label->LeftSpace = 0;
      label->LeftTextAlignment = label->RightTextAlignment = taRightJustify;
      label->RightText = caption;
      label->LeftText = String();
    } else {
      label->LeftSpace = label->Width * 6 / 10;
      label->LeftTextAlignment = label->RightTextAlignment = taLeftJustify;
      label->LeftText = caption;
      label->RightText = String();
    }
    label->ColorOutBakG = clBlue;
    label->Precision = 0;
    label->Repaint();
  }
}

// Brings the picture page to the front and starts video and grid for tuning_camera, so callers
// must set that camera first. Used by the two camera buttons and by watch_tuning_tabs.
void show_picture_page() {
  if (!tuning_tab_built) return;
  set_picture_page_visible(true);
  if (TPageControl* upper = tuning_page_control(UPPER_PAGES)) upper->ActivePageIndex = tuning_tab_state.picture_page;
  start_tab_video(tuning_tab_state.tuning_camera, 1);
  show_camera_parameter_grid(tuning_tab_state.tuning_camera);
}

void set_picture_page_visible(bool visible) {
  if (TTabSheet* page = page_of(UPPER_PAGES, tuning_tab_state.picture_page)) page->TabVisible = visible;
}

// Connects the picture's mouse events, fills the view and hands it to the video code. It runs at
// each showing of the page, so handlers and view are simply assigned anew. Without a picture
// control it changes nothing.
void start_tab_video(int camera, int on) {
  TImage* picture = tuning_picture();
  if (!picture) return;
  // The handlers capture nothing and look at front when the event arrives, so they neither hold on
  // to a main window nor fail when there is none.
  picture->OnMouseMove = [](TObject* sender, TShiftState shift, int x, int y) {
    if (front) front->v_image_MouseMove(sender, shift, x, y);
  };
  picture->OnDblClick = [](TObject* sender) {
    if (front) front->v_image_DblClick(sender);
  };
  picture->OnClick = [](TObject* sender) {
    if (front) front->v_image_Click(sender);
  };
  picture->OnMouseDown = [](TObject* sender, TMouseButton, TShiftState, int, int) {
    if (front) front->v_image_MouseDown(sender);
  };
  // There is one hook for image events; forget_tuning_tab releases it only while it still points
  // to this function.
  image_event_hook = roi_mouse_event;
  sVideo_View& view = tuning_tab_state.tuning_view;
  view.image = picture;
  view.requested_on = on;
  view.flags = VIDEO_FULL_SENSOR | VIDEO_ROI;
  // The view gets its own copy of the region; dragging a marker changes this copy, and
  // roi_mouse_event publishes the new values from it.
  view.roi_top = tuning_roi.top;
  view.roi_left = tuning_roi.left;
  view.roi_height = tuning_roi.height;
  view.roi_width = tuning_roi.width;
  view.marker_count = 2;
  // Comes last because the view must be complete when it is handed over.
  setup_video_frames(&view, camera, on);
}

void show_camera_parameter_grid(int camera) {
  // A camera other than 0 or 1 has no list, and the grid is then left as it is.
  if (const int* list = tuning_camera_parameters(camera)) fill_camera_parameter_grid(tuning_parameter_grid(), list, 1);
}

// Serves three kinds of event: a colour query, whose answer is the return value, a selected grid
// row, which steps a parameter of the tuned camera, and a button press. Grid events carry their
// cell in parameter slot 0, buttons their row and index in group_index and event_index.
long capture_panel_event(const char* text, long code, sUser* item) {
  if (!item) return 0;
  const int grid_row = item->param_slots[0].event_grid_row;
  const int grid_column = item->param_slots[0].event_grid_col;
  // Row 0 gets a colour of its own; the other rows share one.
  if (code == GUI_COLOUR_QUERY) return grid_row == 0 ? 0xFF0000 : 0xFFFFFF;
  if (code == GUI_ROW_SELECTED) {
    trace_number("Clicked row", grid_row);
    // The list is chosen by the camera being tuned, so the same grid cell acts on whichever camera
    // was picked last.
    if (const int* list = tuning_camera_parameters(tuning_tab_state.tuning_camera))
      step_camera_parameter(tuning_parameter_grid(), list, 1, grid_column, grid_row);
    return 0;
  }
  if (code != GUI_BUTTON) return 0;
  tracef("%s %s", "But ", text ? text : "");
  trace_number("Pressed Row", item->group_index);
  trace_number("Pressed Button", item->event_index);
  // The index alone is ambiguous: index 1 in the value label row would otherwise pass for "Cam2".
  if (item->group_index != ROW_BUTTONS) return 0;
  switch (item->event_index) {
    case BUTTON_CAM1:
      // Set before the call, which reads it to choose the video and the grid.
      tuning_tab_state.tuning_camera = 0;
      show_picture_page();
      break;
    case BUTTON_CAM2:
      tuning_tab_state.tuning_camera = 1;
      show_picture_page();
      break;
    case BUTTON_DEFAULT: reset_roi_variables(); break;
    default: break;
  }
  return 0;
}

// The picture panel needs no handling here, since the mouse on the picture arrives through
// roi_mouse_event.
long picture_panel_event(const char*, long, sUser*) { return 0; }
long tuning_frame_event(const char*, long, sUser*) { return 0; }
long tuning_screen_event(const char*, long, sUser*) { return 0; }

// Code 0 is a mouse move and code 1 a click. A click tries to grab a marker, a move with the left
// button held drags the grabbed one, and other moves only check whether a marker is within reach.
// The region is published during the drag but written to its file later, by save_roi_if_changed.
void roi_mouse_event(sImage_Event* event) {
  if (!event) return;
  sVideo_View* view = &tuning_tab_state.tuning_view;
  // Joins two bytes, the low one first. The unsigned casts prevent sign extension: a low byte of
  // 0x80 would otherwise become 0xFFFFFF80 and swamp the high byte.
  const TShiftState shift = static_cast<unsigned char>(event->shift[0]) |
                            (static_cast<unsigned char>(event->shift[1]) << 8);
  // The comparison is exact, so a move with the left button and Ctrl together is no drag and falls
  // through to the marker check.
  if (event->code == 0 && shift == ssLeft) {
    tracef("%s:%d:%d", "Mouse Move Left", event->x, event->y);
    // The drag is tried only while a marker is grabbed, and a non-zero answer ends the event with
    // nothing published or marked as changed.
    if (!view->marker_grabbed || drag_roi_marker(view, event->x, event->y) != 0) return;
    make_variable("cam_xx", 0, view->roi_left);
    make_variable("cam_nx", 0, view->roi_width);
    make_variable("cam_yy", 0, view->roi_top);
    make_variable("cam_ny", 0, view->roi_height);
    show_roi_variables();
    // Only marks the region for saving, so that a drag with its many moves does not write the file
    // each time.
    tuning_tab_state.roi_changed = 1;
  } else if (event->code == 0) {
    check_roi_marker_grab(view, event->x, event->y);
  } else if (event->code == 1) {
    tracef("%s:%d:%d", "Mouse click", event->x, event->y);
    grab_roi_marker(view, event->x, event->y);
  }
}

// Compares the three active pages with those of the previous run. A change of the main tab or the
// lower page stops the video and saves a changed region; if the capture page is then in front, the
// picture starts again.
int watch_tuning_tabs() {
  if (!tuning_tab_built) return 0;
  // The old values are moved over before the new ones are read, so each change is reported in one
  // run only.
  for (sDisplay_Watch_Slot& slot : display_watch_slots) slot.previous = slot.current;
  display_watch_slots[0].current = front && front->Atabs ? static_cast<int>(front->Atabs->ActivePageIndex) : 0;
  display_watch_slots[1].current = active_page(tuning_page_control(LOWER_PAGES));
  display_watch_slots[2].current = active_page(tuning_page_control(UPPER_PAGES));
  int count = 0;
  for (int i = 0; i < 3; i++) {
    sDisplay_Watch_Slot& slot = display_watch_slots[i];
    slot.changed = slot.previous != slot.current;
    if (!slot.changed) continue;
    trace_number("Changed Tab", i);
    // The upper page control is traced but not counted: show_picture_page itself switches that
    // page, and counting it would restart the video on the next run.
    if (i < 2) count++;
  }
  if (count) {
    // Stopping must come before the start below, or it would end the picture just started.
    setup_video_frames(nullptr, 0, 0);
    save_roi_if_changed();
  }
  // With the tab in slot 5 and the capture page in front, going from main page 2 to 5 stops and
  // restarts the video, while going from 5 to 2 only stops it.
  if (count && display_watch_slots[0].current == tuning_tab_state.screen_slot &&
      display_watch_slots[1].current == tuning_tab_state.capture_page) {
    trace_number("Tab ROI Changed", display_watch_slots[1].current);
    show_picture_page();
  }
  return 0;
}

// Called at page changes and at exit; without a change since the last save it leaves the file
// alone.
void save_roi_if_changed() {
  if (tuning_tab_state.roi_changed) save_roi_variables();
}

// The name must stay the same as in forget_tuning_tab, which removes the task by it.
void register_video_display_task() {
  if (!tuning_tab_built) return;
  register_plant_task("Displays", 500, watch_tuning_tabs);
}

// The tab is built first because registering the task does nothing while the built flag is 0.
void start_camera_tuning() {
  build_video_tuning_tab();
  register_video_display_task();
  load_roi_variables();
  load_camera_parameters();
}

// Detaches everything that could still reach the old window's controls, then resets the state. The
// video has to stop first, because the view holds a pointer to the old picture control.
void forget_tuning_tab() {
  if (current_video_view == &tuning_tab_state.tuning_view) setup_video_frames(nullptr, 0, 0);
  // A hook that someone else has set in the meantime is left in place.
  if (image_event_hook == roi_mouse_event) image_event_hook = nullptr;
  prs displays{};
  str_set(displays.name, "Displays", sizeof displays.name);
  del_prance(&SYS_prance, displays);
  // The block itself is kept for the next build; clearing its slots drops the pointers to the old
  // window's controls.
  if (tuning_screen.panels)
    for (int k = 0; k < TUNING_PANEL_SLOTS; k++) tuning_screen.panels[k] = sScreen_Panel{};
  tuning_screen.tab_sheet = nullptr;
  for (sDisplay_Watch_Slot& slot : display_watch_slots) slot = sDisplay_Watch_Slot{};
  // Both the slot, reset here, and the built flag below must be 0, or build_video_tuning_tab would
  // return at once.
  tuning_tab_state = sTuning_Tab_State{};
  tuning_tab_built = 0;
}

// Only stores the function; nothing is built until the palletising start-up calls it.
void register_camera_tuning_hooks() { pall_owner_hooks.start_camera_tuning = start_camera_tuning; }
