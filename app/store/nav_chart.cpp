// The navigation chart "OrgTab", tabs built on first showing, and the text
// buttons of button editors.
#include "app/store/nav_chart.h"

#include <algorithm>
#include <map>
#include <vector>

#include <utility>

#include <cstring>

#include "app/screens/charts.h"
#include "app/screens/panel_arrangement.h"
#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/file_tests.h"
#include "shared/lang_text.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

sLayered_Menu operator_menu_table[OPERATOR_MENU_ENTRIES] = {
    {0, 0, "Operator Related"}, {1, GRP_OPERATORS, nullptr}, {1, GRP_AUTHS, nullptr},
    {1, GRP_LANGUAGES, nullptr},
};

sLayered_Menu setup_menu_table[SETUP_MENU_ENTRIES] = {
    {0, 0, "Application Related"}, {1, GRP_SETUPS, nullptr}, {1, GRP_APPLICATIONS, nullptr},
    {1, GRP_LAYOUTS, nullptr},     {1, GRP_WORK_AREAS, nullptr}, {1, GRP_NAMES, nullptr},
    {0, 0, "Hardware Related"},    {1, GRP_ROBOTS, nullptr},   {1, 13, nullptr},  // PC Cards
    {1, GRP_SERIAL, nullptr},      {1, GRP_ETHERNET, nullptr}, {1, 14, nullptr},  // Modbus
    {1, 50, nullptr},              {1, 51, nullptr},           {1, 52, nullptr},  // vision, cameras
    {0, 0, "Alarm Related"},       {1, GRP_ALARM, nullptr},    {1, GRP_STATUS_LISTS, nullptr},
};

int org_tab_index = 0;

namespace {

constexpr int ORG_PANELS = 10;
constexpr int ORG_PANEL_FLAGS = LAY_PCT_AREA | LAY_FIXED;
constexpr int ORG_ROW_FLAGS = LAY_PCT_AREA | LAY_FIXED | LAY_INSET_100;

long answer_nothing(const char*, long, sUser*) { return 0; }

// One row: the organisation chart filling the panel.
sRow_Def org_rows[1] = {
    {"Orgs", CTL_ORG_CHART, 1, ORG_ROW_FLAGS, 100.0, 100.0, nullptr, nullptr, 0},
};
sPanel_Def org_panel_def = {"", 100, 100, 0, 0, org_rows, 1, answer_nothing};

}  // namespace

// No margin around the panel: the chart fills the page.
sScreen org_screen = {"OrgTab", nullptr, 0, 0, answer_nothing, "", nullptr};

void show_org_tab(int show) { show_dynamic_tab(show, &org_tab_index, build_nav_chart); }

void show_dynamic_tab(int show, int* tab_index, int (*builder)()) {
  if (!tab_index || *tab_index < 0 || !front || !front->Atabs) return;
  TPageControl* tabs = front->Atabs;
  auto page = [tabs](int i) { return i >= 0 && i < tabs->PageCount() ? tabs->Pages(i) : nullptr; };
  if (*tab_index == 0) {
    if (!show) return;
    int before = tabs->ActivePageIndex;
    if (builder) builder();
    TTabSheet* made = page(*tab_index);
    if (*tab_index <= 0 || !made) return;
    // Built tabs come to the front; hiding and showing again lists the new
    // tab while the page that was in front goes back there.
    made->TabVisible = false;
    tabs->ActivePageIndex = 0;
    tabs->ActivePageIndex = before;
    made->TabVisible = true;
    return;
  }
  if (TTabSheet* p = page(*tab_index)) p->TabVisible = show != 0;
}

void make_org_tab(int* tab_index, sScreen* screen) {
  if (!tab_index || !screen) return;
  void* panels = nullptr;
  check_jelly("Orgs", &panels, ORG_PANELS, sizeof(sScreen_Panel));
  screen->panels = static_cast<sScreen_Panel*>(panels);
  if (!screen->panels) {
    *tab_index = -1;
    return;
  }
  screen->panels[0].definition = &org_panel_def;
  org_panel_def.width_percent = 100;
  org_panel_def.height_percent = 100;
  screen->panels[0].flags = ORG_PANEL_FLAGS;
  screen->panel_count = 1;
  *tab_index = add_screen(screen);
  if (*tab_index >= 0) trace_number("$$$$XX  Org Tab", *tab_index);
}

TdxOrgChart* org_tab_chart(sScreen* screen) {
  if (!screen || !screen->panels || screen->panel_count < 1) return nullptr;
  TControl** row = screen->panels[0].row_controls[0];
  return row ? dynamic_cast<TdxOrgChart*>(row[0]) : nullptr;
}

void setup_nav_chart(TdxOrgChart* chart) {
  setup_org_chart(chart, nav_chart_selected, front ? front->Grp_Images : nullptr);
}

namespace {

// The category boxes of the charts with the menu caption each shows the
// text of, so that a language change can caption them again. Only boxes
// found on a chart shown now are looked up here: a box of a chart made
// before may be gone.
std::map<TdxOcNode*, const char*> category_boxes;
// The charts filled from menu tables beside the navigation chart.
std::vector<TdxOrgChart* (*)()> other_charts;

void caption_chart(TdxOrgChart* chart) {
  if (!chart) return;
  for (TdxOcNode* n : chart->all_nodes()) {
    if (n->Data > 0) {
      if (sAny_Group* group = store_group(static_cast<int>(n->Data - 1)))
        n->Text = group->title.text ? group->title.text : group->name;
      continue;
    }
    const auto box = category_boxes.find(n);
    if (box == category_boxes.end()) continue;
    const char* shown = toto("Menu", box->second).text;
    n->Text = shown ? shown : box->second;
  }
  chart->Invalidate();
}

// Every box in the current language: a group's title (translated with the
// groups), a category's "Menu" text.
void caption_nav_chart() {
  caption_chart(nav_chart());
  for (TdxOrgChart* (*chart)() : other_charts) caption_chart(chart());
}

}  // namespace

void caption_with_nav_chart(TdxOrgChart* (*chart)()) {
  if (!chart) return;
  if (std::find(other_charts.begin(), other_charts.end(), chart) == other_charts.end()) other_charts.push_back(chart);
  add_fresh_text_fn("navigation chart texts", caption_nav_chart);
  caption_chart(chart());
}

int build_nav_chart() {
  make_org_tab(&org_tab_index, &org_screen);
  if (org_tab_index < 0) return 0;
  TdxOrgChart* chart = org_tab_chart(&org_screen);
  if (!chart) return 0;
  setup_nav_chart(chart);
  int categories = 0, depth = 0;
  for (int pass = 0; pass < 2; ++pass) {
    bool count_only = pass == 0;
    if (!count_only && categories != 0 && depth != 0) {
      // Boxes share the chart's width among the categories and its height
      // along the longest chain, never taller than wide over 1.618.
      int width = chart->Width / categories * 98 / 100;
      chart->DefaultNodeWidth = width;
      int a = static_cast<int>(chart->DefaultNodeWidth / 1.618);
      int b = chart->Height / depth * 95 / 100;
      chart->DefaultNodeHeight = a <= b ? a : b;
      chart->Clear();
      add_fresh_text_fn("navigation chart texts", caption_nav_chart);
    }
    fill_nav_chart(chart, operator_menu_table, OPERATOR_MENU_ENTRIES, count_only, &categories,
                   &depth);
    fill_nav_chart(chart, setup_menu_table, SETUP_MENU_ENTRIES, count_only, &categories, &depth);
    fill_nav_chart(chart, mlist_menu, mlist_menu ? num_in_mlist_menu : 0, count_only,
                   &categories, &depth);
  }
  chart->FullExpand();
  return 0;
}


int fill_nav_chart(TdxOrgChart* chart, sLayered_Menu* table, int count, bool count_only,
                   int* categories, int* depth) {
  if (!table || !categories || !depth || (!count_only && !chart)) return 0;
  int chain = 0;
  TdxOcNode* last = nullptr;
  bool in_category = false;
  auto give_icon = [](TdxOcNode* node, const char* name) {
    int icon = load_menu_icon(name);
    if (icon < 0) return;
    node->ImageIndex = icon;
    node->ImageAlign = iaTC;
  };
  for (int i = 0; i < count; ++i) {
    const sLayered_Menu& entry = table[i];
    if (entry.caption) {
      const char* shown = toto("Menu", entry.caption).text;
      chain = 1;
      in_category = true;
      if (count_only) {
        ++*categories;
        continue;
      }
      last = chart->AddChild(nullptr, 0);
      category_boxes.insert_or_assign(last, entry.caption);
      last->Text = shown ? shown : entry.caption;
      last->Color = clLime;
      give_icon(last, entry.caption);
      continue;
    }
    // Groups ahead of the table's first category have no chain to hang in.
    if (!in_category) {
      trace_number("Menu Group Without Category", entry.group);
      continue;
    }
    sAny_Group* group = store_group(entry.group);
    if (!group) continue;
    if (group->callback && group->callback(group->name, GUI_MENU_QUERY, nullptr) != 0) continue;
    ++chain;
    if (count_only) {
      if (*depth < chain) *depth = chain;
      continue;
    }
    last = chart->AddChild(last, entry.group + 1);
    last->Text = group->title.text ? group->title.text : group->name;
    last->Color = clYellow;
    give_icon(last, group->name);
  }
  return 0;
}

int load_menu_icon(const char* name) {
  int result = -2;
  char path[TEXT_SIZE];
  format_text(path, sizeof path, "../icons/%s.bmp", name ? name : "");
  if (!front || !front->Grp_Images || !file_exist_qn(path)) return result;
  TBitmap bitmap;
  if (!bitmap.LoadFromFile(path)) {
    trace_label("Menu Icon Not A Picture");
    return result;
  }
  front->Grp_Images->Add(&bitmap, nullptr);
  return front->Grp_Images->Count() - 1;
}

// Each opening empties the object tab's history, so a click that also
// changed the selection (two openings) leaves one entry: the group.
int nav_chart_selected(int data) {
  if (data - 1 >= 0) open_object_tab(1, data - 1, nullptr, 1);
  return 0;
}

TdxOrgChart* nav_chart() { return org_tab_index > 0 ? org_tab_chart(&org_screen) : nullptr; }

TdxOcNode* nav_chart_group_node(int group) {
  TdxOrgChart* chart = nav_chart();
  if (!chart) return nullptr;
  for (TdxOcNode* n : chart->all_nodes())
    if (n->Data == group + 1) return n;
  return nullptr;
}

int choose_nav_chart_group(int group) {
  TdxOcNode* node = nav_chart_group_node(group);
  if (!node) return -1;
  nav_chart()->click_node(node);
  return 0;
}

void fill_edit_buttons(TcxEditRepositoryButtonItem* editor, sLangBlock* block) {
  if (!editor || !block) return;
  toto_block(block);
  editor->Properties.Buttons.Clear();
  for (int i = 0; block->texts && i < block->count; ++i) {
    TcxEditButton* b = editor->Properties.Buttons.Add();
    b->Caption = block->texts[i].text ? block->texts[i].text : "";
    b->Kind = bkText;
  }
}

int current_object_tag(int) { return 0; }

void Tfront::cxEditButtonsPropertiesButtonClick(TObject*, int AButtonIndex) {
  current_object_tag(AButtonIndex);
}

void Tfront::cxEditButtons2PropertiesButtonClick(TObject*, int AButtonIndex) {
  current_object_tag(AButtonIndex);
}
