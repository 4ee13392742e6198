/*
 * Builds the tray application's front page and keeps the batch, part and tray it works with. The
 * start-up loads the texts, opens the screen, brings up the robot and fills the list with the
 * batches still within their limits. A choice in that list arrives through tray_gui_loop at
 * select_tray_batch, which copies the stored items into the current ones and shows them. Batch and
 * part fields are read by position, so the enums here must follow the field order of those stores.
 */
#include "app/pick_place/tray_start.h"

#include <cstring>

#include "app/pick_place/pp_run_screen.h"
#include "app/pick_place/pp_start.h"
#include "app/pick_place/tray_run.h"
#include "app/robot/robot_link_setup.h"
#include "app/robot/robot_serial_link.h"
#include "app/shell/basics.h"
#include "app/shell/start_steps.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/item_pictures.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "platform/vcl/system_beep.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"

sUser pp_tray_item;
// The default is four Hebrew letters of two bytes each, 9 bytes with the terminator, and fits the
// buffer's 13.
char tray_start_text[TRAY_START_TEXT_SIZE] = "התחל";
sLangText (&tray_pp_texts)[PICK_PLACE_TEXTS] = pick_place_texts;

// The first entry points at the writable tray_start_text, so a rewritten buffer changes the
// caption without a change to this table.
sLangText tray_button_captions[TRAY_BUTTONS] = {
    {"Start:", tray_start_text},
    {"Home:", "נקודת אפס"},
    {"Eject:", "החלף מגש"},
    {"Rgo:", "בטוח"},
};

// Heights and widths in percent of the rows' area, as the engine places
// rows; the same page as the generic application's.
sRow_Def tray_front_rows[TRAY_ROWS] = {
    {"", CTL_PICTURE, TRAY_PICTURES, 0x202, 25, 45, nullptr, nullptr, 0},
    {"", CTL_LABEL, TRAY_LABELS, 0x2102, 5, 45, nullptr, nullptr, 0},
    {"", CTL_METER, TRAY_METERS, 0x12, 12, 30, nullptr, nullptr, 0},
    {"", CTL_GLOW_BUTTON, TRAY_BUTTONS, 0x42c10, 8, 45, nullptr, tray_button_captions, 0},
};

sPanel_Def tray_front_panel = {"Pick_and_Place", 97, 97, 1, 0, tray_front_rows, TRAY_ROWS, tray_gui_loop};

namespace {

sScreen_Panel tray_panels[1] = {{&tray_front_panel, 0x40801}};

// A batch's fields by position.
enum { BATCH_PART, BATCH_MAX_TRAYS, BATCH_MAX_PARTS, BATCH_NUM_TRAYS, BATCH_NUM_PARTS };
// A part's fields by position.
enum { PART_TOOL, PART_TRAY };

// The six meters: caption and maximum; the thresholds 5/6 and 1/6 of the
// maximum as the meter holds it, where given so, else these.
struct Meter_Setting {
  const char* caption;
  double maximum;
  // When true, high and low are ignored and set_up_meter works them out: "PPM" with its maximum of
  // 30 gets 25 and 5.
  bool thresholds_by_maximum;
  double high, low;
};
// Entry k is applied to the meter at index k of the meter row, so the order here decides which
// meter gets which caption.
const Meter_Setting meter_settings[TRAY_METERS] = {
    {"PPM", 30, true, 0, 0},        {"Parts", 1000, false, 990, 10},   {"Trays", 10, false, 10, 0},
    {"Tray Time", 10, true, 0, 0}, {"Last Tray", 10, true, 0, 0}, {"Failures", 10, false, 10, 0},
};

// Copies the whole record byte for byte, params included, then runs buf_check on the copy's
// params, not the source's.
void copy_item(sUser* to, const sUser* from) {
  std::memcpy(static_cast<void*>(to), from, sizeof *to);
  buf_check(&to->params);
}

void clear_item(sUser* item) { std::memset(static_cast<void*>(item), 0, sizeof *item); }

void set_up_meter(TMeter* meter, const Meter_Setting& setting) {
  meter->Caption = String(setting.caption);
  // Set before the thresholds, which read the maximum back from the meter.
  meter->MeterMaxValue = setting.maximum;
  meter->ThresholdHigh = setting.thresholds_by_maximum ? meter->MeterMaxValue * 5.0 / 6.0 : setting.high;
  meter->ThresholdLow = setting.thresholds_by_maximum ? meter->MeterMaxValue * 1.0 / 6.0 : setting.low;
  meter->ColorBakG = clBlack;
  meter->ColorCover = clTeal;
  meter->Font.Color = clRed;
  meter->FontCaption.Color = clYellow;
  meter->MeterDecPlaces = 0;
  meter->NeedleLayout.ColorBody = clYellow;
  meter->NeedleLayout.ColorOutline = clYellow;
  meter->RimSide = 0;
  meter->RimTop = 0;
  meter->RimBottom = 0;
  meter->ScaleBkVisible = true;
  meter->Repaint();
}

// The current part and tray of the batch: a missing one is cleared, so that
// no run starts with another batch's part or tray.
void take_part_and_tray(sUser* part) {
  if (!part) {
    clear_item(&pp_part_item);
    clear_item(&pp_tray_item);
    return;
  }
  // Copied first, because the tray's name is then read from pp_part_item.
  copy_item(&pp_part_item, part);
  sUser* tray = get_item_by_name(GRP_TRAYS, item_field_value(&pp_part_item, PART_TRAY));
  if (!tray) {
    clear_item(&pp_tray_item);
    return;
  }
  copy_item(&pp_tray_item, tray);
  trace_pair(TRAY_TRACE_TAG, tray->Name);
}

// Each control is looked up and passed over when it is missing. With a null panel nothing is
// shown, yet the batch chosen by the caller stays current.
void show_batch(sScreen_Panel* panel, sUser* batch) {
  const char* part_name = item_field_value(batch, BATCH_PART);
  if (auto* part_label = panel_control<TLabel>(panel, TRAY_LABEL_ROW, 0)) {
    part_label->Caption = String(part_name);
    const char* tool = get_obj_attribute(batch, "Part:,Tool:", 1);
    if (auto* tool_label = panel_control<TLabel>(panel, TRAY_LABEL_ROW, 1))
      tool_label->Caption = String(tool ? tool : "???");
  }
  if (auto* picture = panel_control<TAdvPicture>(panel, TRAY_PICTURE_ROW, 0))
    show_item_picture(picture, GRP_PARTS, part_name);
  if (auto* picture = panel_control<TAdvPicture>(panel, TRAY_PICTURE_ROW, 1))
    if (sUser* part = get_item_by_name(GRP_PARTS, part_name))
      show_item_picture(picture, GRP_TOOLS, item_field_value(part, PART_TOOL));
  for (int k = 0; k < TRAY_METERS; k++)
    if (auto* meter = panel_control<TMeter>(panel, TRAY_METER_ROW, k)) set_up_meter(meter, meter_settings[k]);
}

}  // namespace

sScreen tray_screen = {"RunTab", tray_panels, 1, 0, nullptr, "", nullptr};

// Rows that begin with 0 are headings with a caption and no group; rows that begin with 1 name a
// store group and no caption. TRAY_MENU_ENTRIES counts both kinds: 2 headings and 12 groups.
sLayered_Menu tray_app_menu[TRAY_MENU_ENTRIES] = {
    {0, 0, "Parts etc"},
    {1, GRP_TRAYS, nullptr},
    {1, GRP_ASSORTED_IOS, nullptr},
    {1, GRP_ASSORTED_LOCATIONS, nullptr},
    {1, GRP_PP_TO_TRAY_APP_DETAILS, nullptr},
    {1, GRP_PARTS, nullptr},
    {0, 0, "TFL Related"},
    {1, GRP_TOOLS, nullptr},
    {1, GRP_FRAMES, nullptr},
    {1, GRP_LOCATIONS, nullptr},
    {1, GRP_PATHS, nullptr},
    {1, GRP_CONVEYORS, nullptr},
    {1, GRP_CAMERAS, nullptr},
    {1, GRP_LIGHTINGS, nullptr},
};

// Moves end forward one whole character at a time, taking bytes of the form 10xxxxxx as the rest
// of the character before them. For three two-byte Hebrew letters end goes 2, 4, 6, and six bytes
// and a terminator are written.
void copy_first_characters(char* out, int size, const char* text, int n) {
  if (!out || size <= 0) return;
  int end = 0;
  for (int characters = 0; text && text[end] && characters < n; characters++) {
    int next = end + 1;
    while ((static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) next++;
    // A character ending at next == size would leave no byte for the terminator, so it is dropped
    // whole. With size 5 and two-byte letters, two letters are kept.
    if (next >= size) break;
    end = next;
  }
  // With a null text end is still 0, and out becomes an empty string.
  if (text) std::memcpy(out, text, static_cast<size_t>(end));
  out[end] = 0;
}

// The batch must not be null; the list filling checks that before it calls. Reaching a limit is
// enough to be refused: with a maximum of 10, a count of 9 is listed and 10 is not. Parts are
// tested first, so a batch at both limits traces only the parts line.
bool tray_batch_within_limits(sUser* batch) {
  const int32_t max_trays = atol_text(item_field_value(batch, BATCH_MAX_TRAYS));
  const int32_t max_parts = atol_text(item_field_value(batch, BATCH_MAX_PARTS));
  const int32_t num_trays = atol_text(item_field_value(batch, BATCH_NUM_TRAYS));
  const int32_t num_parts = atol_text(item_field_value(batch, BATCH_NUM_PARTS));
  trace_pair("BAT", batch->Name);
  trace_number("MaxT", max_trays);
  trace_number("MaxP", max_parts);
  trace_number("NumT", num_trays);
  trace_number("NumP", num_parts);
  if (max_parts != 0 && num_parts >= max_parts) {
    trace_number("Over Li Parts", num_parts);
    return false;
  }
  if (max_trays != 0 && num_trays >= max_trays) {
    trace_number("Over Li Trays", num_trays);
    return false;
  }
  return true;
}

int select_tray_batch(const char* name) {
  sUser* batch = get_item_by_name(GRP_BATCH, name);
  set_tray_start_mode(0, 3);
  // An unknown name returns here, before any copy, so the current job, part and tray stay as they
  // were.
  if (!batch) return 0;
  sUser* part = get_item_by_name(GRP_PARTS, item_field_value(batch, BATCH_PART));
  copy_item(&pp_job_item, batch);
  // The part may be null here; the current part and tray are then cleared while the batch is still
  // taken.
  take_part_and_tray(part);
  show_batch(first_screen_panel(&tray_screen), batch);
  // A newly chosen batch is not running, so "Home:" and "Eject:" look available again.
  set_tray_buttons_for_run(0);
  return 1;
}

void init_tray_pp_app() {
  toto_list("X_PICK_PLACE", tray_pp_texts, PICK_PLACE_TEXTS);
  // Done before the screen is opened, so that the caption table already leads to the translated
  // text when the buttons are made.
  copy_first_characters(tray_start_text, TRAY_START_TEXT_SIZE, tray_pp_texts[0].text, TRAY_START_CHARACTERS);
  open_screen(&tray_screen);
  // The title follows a language change from the start, whether or not
  // anything has been chosen in the screen's list.
  add_fresh_text_fn("tray run title", [] { caption_pp_panel_title(&tray_screen); });
  if (robot0_is_serial_make()) {
    for (int i = 0; i < 10; i++) MessageBeep(MB_OK);
    start_step("rs_init");
    open_robot_serial_link();
  } else {
    // A robot of another make talks over its driver: nothing else in a tray
    // cell installs it or connects the robots.
    start_cell_robots();
  }
  set_layered_engineering_menu(tray_app_menu, TRAY_MENU_ENTRIES);
  // Needs the opened screen: before that first_screen_panel gives null and the list would stay
  // unfilled.
  fill_first_screen_list(&tray_screen, GRP_BATCH, tray_batch_within_limits);
}
