// The control factory: one maker per class of the controls the screens make
// at run time, each naming its control "<prefix>_<nnn>" from a counter of its
// own and giving it the settings all controls of the class share; the
// records binding charts and paint boxes to their screens' drawing
// callbacks; and the two small routines that colour glow buttons and set
// control texts.
#pragma once

#include <cstdint>

#include "platform/vcl/screen_controls.h"
#include "platform/vcl/vcl.h"

// Control kind codes of a screen row.
constexpr int CTL_LABEL = 1;
constexpr int CTL_DATE_PICKER = 2;
constexpr int CTL_BIT_BUTTON = 5;
constexpr int CTL_HTML_TEXT = 6;
constexpr int CTL_HTML_LIST = 7;
constexpr int CTL_EDIT = 8;
constexpr int CTL_COMBO = 9;
constexpr int CTL_GLOW_BUTTON = 10;
constexpr int CTL_CHART = 11;
constexpr int CTL_ADV_GRID = 12;
constexpr int CTL_GRID = 13;
constexpr int CTL_PANEL = 15;
constexpr int CTL_SPLITTER = 16;
constexpr int CTL_METER = 17;
constexpr int CTL_PICTURE = 18;
constexpr int CTL_NUM_LABEL = 19;
constexpr int CTL_CHECK_BOX = 21;
constexpr int CTL_TRACK_BAR = 23;
constexpr int CTL_PAINT_BOX = 24;
constexpr int CTL_PAGE_CONTROL = 25;
constexpr int CTL_SHAPE = 26;
constexpr int CTL_TREE_LIST = 27;
constexpr int CTL_ORG_CHART = 28;
constexpr int CTL_FLOW_CHART = 29;
constexpr int CTL_MEMO = 30;
constexpr int CTL_IMAGE = 31;

// What a chart or paint callback receives.
struct sGraph_Event {
  int32_t panel;
  int32_t row;
  int32_t index;
  int32_t event;  // 0 about to render, 1 clicked
  double mouse_x, mouse_y;  // last mouse position in the chart, in axis units
};

using Graph_FN = int (*)(sGraph_Event* event);

struct sGraph_Extra {
  Graph_FN callback;
  sGraph_Event event;
};

// One record per chart and per paint box, by the control's Tag; the number
// in use is the maker's name counter.
extern sGraph_Extra* pgraphs_Extra;
extern int pgraphs_Extra_capacity;
extern sGraph_Extra* pPaintBoxs_Extra;
extern int pPaintBoxs_Extra_capacity;
extern int32_t chart_counter;
extern int32_t paint_box_counter;
// The canvas of the latest chart event; chart callbacks draw through it.
extern TCanvas* chart_canvas;

// "<prefix>_<counter>" ("%s_%03d") in a shared buffer, valid until the next
// call; the counter goes up by one.
char* make_control_name(const char* prefix, int32_t* counter);

TLabel* make_label(TComponent* owner);
TEdit* make_edit(TComponent* owner);
TAdvGlowButton* make_glow_button(TComponent* owner);
TPanel* make_panel(TComponent* owner);
TShape* make_shape(TComponent* owner);
TComboBox* make_combo(TComponent* owner);
TMeter* make_meter(TComponent* owner);
TAdvPicture* make_picture(TComponent* owner);
TRChart* make_chart(TComponent* owner, Graph_FN callback, int panel, int row, int index);
TNumLab* make_numeric_label(TComponent* owner);
TTrackBar* make_track_bar(TComponent* owner);
TPaintBox* make_paint_box(TComponent* owner, Graph_FN callback, int index);
TAdvStringGrid* make_adv_string_grid(TComponent* owner);
TSplitter* make_splitter(TComponent* owner);
TStringGrid* make_string_grid(TComponent* owner);
TPageControl* make_page_control(TComponent* owner);
TTabSheet* make_tab_sheet(TComponent* owner);
TcxTreeList* make_tree_list(TComponent* owner);
TdxOrgChart* make_org_chart(TComponent* owner);
TMemo* make_memo(TComponent* owner);
TCheckBox* make_check_box(TComponent* owner);
TdxFlowChart* make_flow_chart(TComponent* owner);
TBitBtn* make_bit_button(TComponent* owner);
TPlannerDatePicker* make_date_picker(TComponent* owner);
TImage* make_image(TComponent* owner);
TLUCombo* make_lookup_combo(TComponent* owner);
THTMLStaticText* make_html_static_text(TComponent* owner);
THTMListBox* make_html_list_box(TComponent* owner);

// One chart event (0 render, 1 click) for the chart whose Tag is index.
int graph_event(int32_t event, int32_t index, TCanvas* canvas);
// One paint of the paint box whose Tag is index.
int paint_box_event(int32_t index);

// A one-colour look for a glow button: vertical gradients, and the "to" and
// mirror colours of the normal, checked and hot looks become the colour.
void set_button_colour(TAdvGlowButton* button, TColor colour);
// The 8-bit text of the system as the control's text.
void set_control_text(TControl* control, const char* text);

// The reading direction of the current language for a new control.
TBiDiMode language_bidi_mode();
