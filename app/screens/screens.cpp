// The table of screens, the registry of tagged controls and the routing of
// control events back to the panel callbacks.
#include "app/screens/screens.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <unordered_map>

#include "app/screens/control_factory.h"
#include "app/shell/front.h"
#include "app/shell/service_hooks.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/shell/window_texts.h"
#include "shared/lang_text.h"

sScreen* screens[SCREEN_SLOTS] = {};
sNow_Tabs now_tabs = {};
TPageControl* page_controls[PAGE_CONTROL_SLOTS] = {};
S0buffer tx_TagInfo = heap_buffer("tx_TagInfo", sizeof(sTag_Info), TAG_INFO_START_CAPACITY);
sUser screen_event_item;
sUser pp_job_item;

namespace {

bool fresh_texts_registered = false;
// While held, a new screen's texts wait for one refresh of them all.
int screen_texts_held = 0;
bool screen_texts_due = false;

sScreen* active_screen() {
  if (!front || !front->Atabs) return nullptr;
  int page = front->Atabs->ActivePageIndex;
  return page >= 0 && page < SCREEN_SLOTS ? screens[page] : nullptr;
}

sTag_Info* tag_record(intptr_t number) {
  if (number <= 0 || number > num_in_buffer(&tx_TagInfo)) return nullptr;
  return static_cast<sTag_Info*>(position_in_buffer(&tx_TagInfo, static_cast<int>(number - 1)));
}

void prepare_event_item(int panel, int row, int index) {
  memcpy(&screen_event_item, &pp_job_item, sizeof screen_event_item);
  screen_event_item.event_panel = panel;
  screen_event_item.group_index = row;
  screen_event_item.event_index = index;
  buf_check(&screen_event_item.params);
}

// The panel's definition when the panel, row and index lie within it.
sPanel_Def* panel_definition(sScreen* screen, int panel, int row, int index) {
  if (!screen || !screen->panels || panel < 0 || panel >= screen->panel_count) return nullptr;
  sPanel_Def* def = screen->panels[panel].definition;
  if (!def || !def->callback || !def->rows || row < 0 || row >= def->row_count) return nullptr;
  if (index < 0 || index >= def->rows[row].count) return nullptr;
  return def;
}

const char* caption_key(const sRow_Def& row, int index) {
  return row.captions && row.captions[index].tag ? row.captions[index].tag : "";
}

long route_grid(intptr_t tag, int row, int column, long code) {
  sTag_Info* r = tag_record(tag);
  if (!r) return 0;
  prepare_event_item(r->panel, r->row, r->index);
  screen_event_item.param_slots[0].event_grid_row = row;
  screen_event_item.param_slots[0].event_grid_col = column;
  sPanel_Def* def = panel_definition(r->screen, r->panel, r->row, r->index);
  if (!def || !def->rows[r->row].captions) return 0;
  return def->callback(caption_key(def->rows[r->row], r->index), code, &screen_event_item);
}

}  // namespace

void forget_screen_with_own_panels(sScreen* screen) {
  std::free(screen->panels);
  screen->panels = nullptr;
  screen->panel_count = 0;
  screen->tab_sheet = nullptr;
}

int add_screen(sScreen* screen) {
  if (!screen || !front || !front->Atabs) return -1;
  // A full table makes no page: page index and slot number stay equal, and
  // no other screen's slot is handed out.
  int slot = 0;
  while (slot < SCREEN_SLOTS && screens[slot]) ++slot;
  if (slot == SCREEN_SLOTS) {
    trace_pair("Screens Full", screen->name);
    return -1;
  }
  screen->tab_sheet = make_tab_sheet(front);
  if (!fresh_texts_registered) {
    fresh_texts_registered = true;
    add_fresh_text_fn("sfront_fresh_texts", sfront_fresh_texts);
  }
  if (!screen->tab_sheet) {
    trace_label("Not Tab Left");
    return -1;
  }
  screen->tab_sheet->TabVisible = false;
  screen->tab_sheet->PageControl = front->Atabs;
  screen->tab_sheet->Visible = true;
  screens[slot] = screen;
  build_screen(BUILD_CREATE | BUILD_LOOK | BUILD_PLACE, screen);
  const int built_width = screen->tab_sheet->Width, built_height = screen->tab_sheet->Height;
  screen->tab_sheet->TabVisible = true;
  front->Atabs->ActivePageIndex = screen->tab_sheet->PageIndex();
  // The first tab shown makes room for the tab row, so the page it was built
  // in is smaller now: its screen is placed again in the page as it is.
  if (screen->tab_sheet->Width != built_width || screen->tab_sheet->Height != built_height) {
    build_screen(BUILD_PANELS_ONLY, screen);
    build_screen(BUILD_PLACE, screen);
  }
  if (screen_texts_held > 0)
    screen_texts_due = true;
  else
    sfront_fresh_texts();
  return slot;
}

void hold_screen_texts() { ++screen_texts_held; }

void release_screen_texts() {
  if (screen_texts_held == 0 || --screen_texts_held > 0) return;
  if (screen_texts_due) sfront_fresh_texts();
}

int open_screen(sScreen* screen) {
  int slot = add_screen(screen);
  if (now_tabs.count >= NOW_TABS_SIZE) {
    trace_number("Now_Tab Full", slot);
    return slot;
  }
  now_tabs.entries[now_tabs.count++] = slot;
  trace_number("$$$$XX  Now_Tab[0]", slot);
  return slot;
}

int now_tab(int position) {
  return position >= 0 && position < now_tabs.count ? now_tabs.entries[position] : -1;
}

namespace {

// The defined caption each row button was last given here. A button whose
// caption is no longer that one shows what its owner set (a line's state,
// "STOP" in yellow): a refresh of the texts leaves it alone.
std::unordered_map<const TControl*, std::string> defined_captions;

// The buttons and check boxes of a screen's rows that still show their
// defined caption take it in the current language.
void caption_screen_buttons(sScreen* screen) {
  for (int p = 0; screen->panels && p < screen->panel_count; ++p) {
    const sScreen_Panel& panel = screen->panels[p];
    const sPanel_Def* def = panel.definition;
    for (int r = 0; def && def->rows && r < def->row_count && r < PANEL_MAX_ROWS; ++r) {
      const sRow_Def& row = def->rows[r];
      if ((row.kind != CTL_GLOW_BUTTON && row.kind != CTL_CHECK_BOX) || !row.captions || !panel.row_controls[r]) continue;
      for (int k = 0; k < row.count; ++k) {
        TControl* button = panel.row_controls[r][k];
        if (!button) continue;
        const std::string now = button->Caption.get().utf8();
        const std::string text = toto("BUTTON", row.captions[k].text).text;
        const auto given = defined_captions.find(button);
        const bool defined = (given != defined_captions.end() && now == given->second) ||
                             now.empty() || now == row.captions[k].text || now == text;
        if (!defined) continue;
        set_control_text(button, text.c_str());
        defined_captions[button] = text;
      }
    }
  }
}

}  // namespace

void sfront_fresh_texts() {
  screen_texts_due = false;
  // The program's own windows beside the pages.
  translate_windows();
  if (!front || !front->Atabs) return;
  // The header's tool buttons: the ongoing-details window's, which the
  // set-up's "Ongo:" names, the touch keyboard's and the developer's two.
  const std::pair<TToolButton*, const char*> tools[] = {{front->ToolButton3, "Ongo"},
                                                        {front->ToolButton7, "Guide"},
                                                        {front->TB_Pulse, "Pulse"},
                                                        {front->But_VidTime, "Times"}};
  for (const auto& [button, tag] : tools) {
    if (!button) continue;
    const sLangText t = toto("Setups", tag);
    button->Caption = String(t.status == 0 && t.text && t.text[0] ? t.text : tag);
  }
  for (int i = 0; i < SCREEN_SLOTS; ++i) {
    if (!screens[i] || i >= front->Atabs->PageCount()) continue;
    // A name the language table does not know leaves a caption the screen's
    // owner gave its page; a page without one shows the name.
    TTabSheet* page = front->Atabs->Pages(i);
    const sLangText caption = toto("Tab", screens[i]->name);
    if (caption.status == 0 || page->Caption.get().utf8().empty()) page->Caption = caption.text;
    caption_screen_buttons(screens[i]);
  }
}

void caption_screen_tab(sScreen* screen, const char* fallback) {
  if (!screen || !screen->tab_sheet) return;
  const sLangText t = toto("Tab", screen->name);
  const bool known = t.status == 0 && t.text && t.text[0] && strcmp(t.text, screen->name) != 0;
  screen->tab_sheet->Caption = String(known ? t.text : (fallback ? fallback : ""));
}

int register_control_tag(sTag_Info info) {
  if (!tx_TagInfo.data && quick_allocate_buffer(&tx_TagInfo) != 0) return 0;
  // A control registered again (a page control on every "Adjust") keeps
  // its number, so the registry holds each control once.
  int n = num_in_buffer(&tx_TagInfo);
  for (int i = 0; i < n; ++i) {
    auto* r = static_cast<sTag_Info*>(position_in_buffer(&tx_TagInfo, i));
    if (r->screen == info.screen && r->panel == info.panel && r->row == info.row &&
        r->index == info.index && r->page_control == info.page_control)
      return i + 1;
  }
  if (n >= tx_TagInfo.capacity) {
    // Full: a copy twice the size takes the records over in their order.
    S0buffer grown = heap_buffer(tx_TagInfo.name, tx_TagInfo.record_length, tx_TagInfo.capacity * 2);
    if (quick_allocate_buffer(&grown) != 0) {
      trace_number("Tag Registry Full", n);
      return 0;
    }
    for (int i = 0; i < n; ++i) add_to_buffer(&grown, position_in_buffer(&tx_TagInfo, i));
    release_buffer(&tx_TagInfo);
    tx_TagInfo = grown;
    trace_number("Tag Registry Grown", tx_TagInfo.capacity);
  }
  add_to_buffer(&tx_TagInfo, &info);
  return num_in_buffer(&tx_TagInfo);
}

void route_control_event(int code, int index) {
  sScreen* screen = active_screen();
  if (!screen) return;
  int panel = code / 100 - 1, row = code % 100;
  prepare_event_item(panel, row, index);
  sPanel_Def* def = panel_definition(screen, panel, row, index);
  if (!def) return;
  trace_number("Set Tag #", panel);
  def->callback(caption_key(def->rows[row], index), GUI_BUTTON, &screen_event_item);
}

long route_grid_colour(intptr_t tag, int row, int column) {
  return route_grid(tag, row, column, GUI_COLOUR_QUERY);
}

void route_grid_click(intptr_t tag, int row, int column) {
  route_grid(tag, row, column, GUI_ROW_SELECTED);
}

void route_grid_cells_changed(intptr_t tag, int left, int top) {
  route_grid(tag, top, left, GUI_OTHER_GRID_CHANGED);
}

void route_flow_selection(TdxFlowChart* chart) {
  if (!chart) return;
  memcpy(&screen_event_item, &pp_job_item, sizeof screen_event_item);
  sTag_Info* r = tag_record(chart->Tag);
  bool any = false;
  for (int i = 0; i < chart->ObjectCount(); ++i) {
    if (!chart->Objects[i]->Selected) continue;
    trace_number("Selected", i);
    screen_event_item.Obj_ID = i;
    any = true;
  }
  if (!r) return;
  screen_event_item.event_panel = r->panel;
  screen_event_item.group_index = r->row;
  screen_event_item.event_index = r->index;
  if (!any) return;
  buf_check(&screen_event_item.params);
  if (sPanel_Def* def = panel_definition(r->screen, r->panel, r->row, r->index))
    def->callback(nullptr, GUI_FLOW_SELECTED, &screen_event_item);
  for (int i = 0; i < chart->ObjectCount(); ++i) {
    if (!chart->Objects[i]->Selected) continue;
    trace_number("Un Selected", i);
    chart->Objects[i]->Selected = false;
  }
  chart->Repaint();
}

long route_selector_change(int panel, const char* text) {
  // A zeroed item of its own; it is too big for the stack.
  static sUser local_item;
  memset(&local_item, 0, sizeof local_item);
  trace_number("SELECT ", panel);
  sScreen* screen = active_screen();
  if (!screen || !screen->panels || panel < 0 || panel >= screen->panel_count) return 0;
  sScreen_Panel& p = screen->panels[panel];
  if (!p.definition || !p.definition->callback) return 0;
  trace_pair("sfront SELECT ", text);
  long reply = p.definition->callback(text ? text : "", GUI_SELECTOR_CHANGED, &local_item);
  if (p.row_area) p.row_area->Visible = reply != 0;
  return reply;
}

void route_page_change(intptr_t tag) {
  sTag_Info* r = tag_record(tag);
  if (!r) return;
  prepare_event_item(r->panel, r->row, r->index);
  if (sPanel_Def* def = panel_definition(r->screen, r->panel, r->row, r->index))
    def->callback("", GUI_FLIP_PAGE, &screen_event_item);
}

namespace {
constexpr int MAX_PLACEMENT_FNS = 20;
void (*placement_fns[MAX_PLACEMENT_FNS])() = {};
constexpr int MAX_PAGE_CHANGE_FNS = 10;
void (*page_change_fns[MAX_PAGE_CHANGE_FNS])() = {};

// Adds fn to the list once; a full list keeps what it has.
template <size_t N>
void add_once(void (*(&list)[N])(), void (*fn)()) {
  for (auto& slot : list) {
    if (slot == fn) return;
    if (!slot) {
      slot = fn;
      return;
    }
  }
}
}  // namespace

void add_page_change_fn(void (*fn)()) { add_once(page_change_fns, fn); }

void add_placement_fn(void (*fn)()) { add_once(placement_fns, fn); }

void adjust_or_save_screens(int mode) {
  for (int i = 0; i < SCREEN_SLOTS; ++i) {
    sScreen* s = screens[i];
    if (!s) continue;
    if (mode == 0) {
      build_screen(BUILD_PANELS_ONLY, s);
      build_screen(BUILD_PLACE, s);
    } else if (mode == 1 && s->callback) {
      s->callback("", GUI_SAVE_REQUEST, nullptr);
    }
  }
  if (mode == 0)
    for (auto fn : placement_fns)
      if (fn) fn();
}

// ---------------------------------------------------------------- main window handlers

// The panels' `panel_button_pressed` event (code 0x80).
void Tfront::but_x_Click(TObject* Sender) {
  if (auto* b = dynamic_cast<TAdvGlowButton*>(Sender))
    route_control_event(b->GroupIndex, static_cast<int>(b->Tag));
}

void Tfront::but_ck(TObject* Sender) {
  if (auto* c = dynamic_cast<TComponent*>(Sender))
    route_control_event(static_cast<int>(c->Tag / 1000), static_cast<int>(c->Tag % 1000));
}

void Tfront::combo_change(TObject* Sender) { but_ck(Sender); }

void Tfront::GenGridGetCellColor(TObject* Sender, int ARow, int ACol, int, TBrush* ABrush,
                                 TFont*) {
  auto* g = dynamic_cast<TComponent*>(Sender);
  if (g && ABrush) ABrush->Color = static_cast<TColor>(route_grid_colour(g->Tag, ARow, ACol));
}

void Tfront::GenGridClickCell(TObject* Sender, int ARow, int ACol) {
  if (auto* g = dynamic_cast<TComponent*>(Sender)) route_grid_click(g->Tag, ARow, ACol);
}

void Tfront::GenGridCellsChanged(TObject* Sender, TRect R) {
  if (auto* g = dynamic_cast<TComponent*>(Sender)) route_grid_cells_changed(g->Tag, R.Left, R.Top);
}

void Tfront::FlowItemSelected(TObject* Sender, TdxFcObject*) {
  route_flow_selection(dynamic_cast<TdxFlowChart*>(Sender));
}

// The panels' `panel_combo_selected` event (code 0x100, `GUI_LIST_CHOICE`).
void Tfront::LUC_combo_PartChange(TObject* Sender) {
  if (auto* c = dynamic_cast<TLUCombo*>(Sender))
    route_selector_change(static_cast<int>(c->Tag), to_text(c->Text()));
}


void Tfront::AtabsChange(TObject* Sender) {
  if (Sender == Atabs)
    for (auto fn : page_change_fns)
      if (fn) fn();
  if (auto* c = dynamic_cast<TComponent*>(Sender)) route_page_change(c->Tag);
}

void Tfront::RChart1BeforeRenderData(TObject* Sender, TCanvas* canvas) {
  if (auto* c = dynamic_cast<TComponent*>(Sender))
    graph_event(0, static_cast<int32_t>(c->Tag), canvas);
}

void Tfront::ChartMouseMoveInChart(TObject*, bool, int, double rMousePosX, double rMousePosY) {
  chart_mouse_position.X = rMousePosX;
  chart_mouse_position.Y = rMousePosY;
}

void Tfront::ChartClick(TObject* Sender) {
  if (auto* c = dynamic_cast<TComponent*>(Sender))
    graph_event(1, static_cast<int32_t>(c->Tag), Canvas);
}

void Tfront::PaintBoxPaint(TObject* Sender) {
  if (auto* c = dynamic_cast<TComponent*>(Sender)) paint_box_event(static_cast<int32_t>(c->Tag));
}

void Tfront::cxTreeListSelectionChanged(TObject* Sender) {
  auto* tree = dynamic_cast<TcxTreeList*>(Sender);
  if (!tree || !tree->Tag) return;
  const int node = tree->SelectedNode();
  if (node >= 0) reinterpret_cast<Tree_Node_FN>(tree->Tag)(tree->NodeData(node));
}

// Only the button editors exist in the window layer; the other codes (combo
// box, number masks, radio group, image) keep the cell's default editor.
void Tfront::TreeColGetEditingProperties(TcxTreeListColumn* Sender, int node,
                                         TcxEditRepositoryButtonItem*& AProperties) {
  if (!Sender || !Sender->Tag || node < 0) return;
  switch (reinterpret_cast<Tree_Column_FN>(Sender->Tag)(Sender, node)) {
    case 8: AProperties = cxEditButtons; break;
    case 9: AProperties = cxEditButtons2; break;
    case 10: AProperties = cxEditButtons3; break;
    case 11: AProperties = DevButton; break;
    default: break;
  }
}

namespace {

// A change of the reading direction places the arranged screens again,
// mirrored; the language choice below the engine calls it so.
const bool services_hooked = [] {
  service_hooks.screens_mirrored = [] { adjust_or_save_screens(0); };
  return true;
}();

}  // namespace
