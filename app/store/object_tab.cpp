// The object tab: its screen, the history of what it showed, the tree of
// the current group's items and the showing of one item.
#include "app/store/object_tab.h"

#include <strings.h>

#include <cstring>

#include "app/screens/control_factory.h"
#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/item_pictures.h"
#include "app/store/object_commands.h"
#include "app/store/object_details.h"
#include "app/store/object_grid.h"
#include "app/store/store_groups.h"
#include "app/store/store_menus.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

// The last entry is the newest and the one shown. current_object_entry points into this ring, so
// object_history_current has to run after an entry is added or removed.
S0buffer object_history =
    heap_buffer("tx_Menu_Obj", sizeof(sObject_Entry), OBJECT_HISTORY_SIZE);
sObject_Entry* current_object_entry = nullptr;

namespace {

// Limits of folder_parts: levels beyond the tenth are dropped, and a folder name is cut to 79
// bytes.
constexpr int TREE_MAX_LEVELS = 10;
constexpr int TREE_PART_SIZE = 80;

// Texts of the tab, block "OBJ", with the English shown when the
// language has none.
struct sObject_Text {
  const char* tag;
  const char* english;
};
const sObject_Text object_texts[] = {
    {"obnd_tree", "Objects"},     {"obnd_nums", "Details"},     {"otc_tree", "Object"},
    {"otc_Operator", "Set up by"}, {"otc_Time_Setup", "Time"},   {"td_title", "Field"},
    {"td_index", "#"},            {"td_Value", "Value"},        {"td_disp_units", "Units"},
    {"td_Buts", ""},              {"mt_Obj_Back", "Back"},      {"mt_folder_New", "New Folder"},
    {"mt_Obj_New", "New"},        {"mt_Obj_Del", "Delete"},     {"mt_Obj_Pic", "Picture"},
    {"mt_Obj_Copy", "Copy"},      {"mt_Obj_Rename", "Rename"},  {"mt_Obj_Save", "Save"},
    {"du_mm", "mm"},              {"du_meters", "m"},           {"du_degrees", "deg"},
    {"du_meters_per_sec", "m/s"}, {"du_yes_or_no", "Yes/No"},   {"du_option_from_list", "List"},
    {"du_percent", "%"},          {"du_count", "Count"},        {"du_text", "Text"},
    {"ask_Save_Changes", "Save the changes of"}};
// The order is that of the buttons in the "commands" row: object_tab_button looks up a tag here
// and takes the control with the same index. Another button also needs the count 8 raised in
// object_rows, caption_command_buttons and object_tab_button.
sLangText command_buttons[] = {
    {"mt_Obj_Back", "mt_Obj_Back"},     {"mt_folder_New", "mt_folder_New"},
    {"mt_Obj_New", "mt_Obj_New"},       {"mt_Obj_Del", "mt_Obj_Del"},
    {"mt_Obj_Pic", "mt_Obj_Pic"},       {"mt_Obj_Copy", "mt_Obj_Copy"},
    {"mt_Obj_Rename", "mt_Obj_Rename"}, {"mt_Obj_Save", "mt_Obj_Save"}};
// The index rule of command_buttons holds here too, with the count 5 in object_rows,
// show_group_buttons and object_tab_button.
sLangText group_buttons[] = {{"mt_Obj_But1", "mt_Obj_But1"},
                             {"mt_Obj_But2", "mt_Obj_But2"},
                             {"mt_Obj_But3", "mt_Obj_But3"},
                             {"mt_Obj_But4", "mt_Obj_But4"},
                             {"mt_Obj_But5", "mt_Obj_But5"}};
sLangText grid_names[] = {
    {"bsi_Obj_Back", "bsi_Obj_Back"}, {"bsi_Obj_Pic", "bsi_Obj_Pic"}, {"bsi_Obj_Copy", "bsi_Obj_Copy"}};

// Positions in object_rows, where the two "frame" rows take 0 and 4. A row inserted or moved there
// shifts these numbers.
constexpr int ROW_TREE = 1, ROW_PICTURE = 2, ROW_CHART = 3, ROW_TITLE = 5, ROW_COMMANDS = 6,
              ROW_PAGES = 7, ROW_GROUP_BUTTONS = 8;
// Goes into the flags of the "pages" row from bit 28 up. The details panel names the same number
// through page_control_flags(1), which ties it to this page control as a tab page.
constexpr int OBJECT_PAGE_CONTROL = 1;
constexpr int ROW_AREA = LAY_PCT_AREA | LAY_NEW_ROW;

sRow_Def object_rows[] = {
    {"frame", CTL_PANEL, 1, ROW_GROUP_HORIZONTAL, 100, 33, nullptr, nullptr, 0},
    {"tree", CTL_TREE_LIST, 1, ROW_AREA, 72, 100, nullptr, nullptr, 0},
    {"picture", CTL_PICTURE, 1, ROW_AREA, 20, 70, nullptr, nullptr, 0},
    {"chart", CTL_CHART, 1, LAY_PCT_AREA, 20, 28, nullptr, nullptr, 0},
    {"frame", CTL_PANEL, 1, ROW_GROUP_HORIZONTAL, 100, 67, nullptr, nullptr, 0},
    {"title", CTL_LABEL, 1, ROW_AREA, 6, 100, nullptr, nullptr, 0},
    {"commands", CTL_GLOW_BUTTON, 8, ROW_AREA, 7, 12, nullptr, command_buttons, 0},
    {"pages", CTL_PAGE_CONTROL, 1, ROW_AREA | (OBJECT_PAGE_CONTROL << 28), 76, 100, nullptr,
     nullptr, 0},
    {"group buttons", CTL_GLOW_BUTTON, 5, ROW_AREA, 7, 19, nullptr, group_buttons, 0},
};
sRow_Def details_rows[] = {
    {"details", CTL_ADV_GRID, 1, ROW_AREA, 99, 99, nullptr, grid_names, 0},
};
// The counts 9 and 1 in these two definitions must match the rows in object_rows and details_rows.
sPanel_Def object_panel_def = {"", 100, 100, 0, 0, object_rows, 9, object_tab_event};
sPanel_Def details_panel_def = {"", 100, 100, 0, 0, details_rows, 1, object_details_grid_event};
// object_screen uses two of these: panel 0 holds the tree, picture, buttons and page control,
// panel 1 the details grid. row_control takes these indexes.
sScreen_Panel object_panels[10] = {};
// The screen keeps a margin of half a percent of its height around its panel.
sScreen object_screen = {"ObjectTab", object_panels, 2, 0.5, object_tab_screen_event, "", nullptr};

// 0 until the screen is built, 1 built, -1 when it could not be built.
int screen_state = 0;
int screen_slot = -1;
// Set once refresh_object_tree has aligned picture and chart, so later refills leave their
// alignment alone.
bool tree_aligned = false;
// The node that was selected last, for the folder command.
int selected_node = -1;

// The control getters of the tab go through here. It gives null before the screen is built and for
// a row without controls, and dynamic_cast passes null on, so a caller tests only the final
// pointer. The index i is not checked against the row's count.
TControl* row_control(int panel, int row, int i) {
  if (screen_state <= 0) return nullptr;
  TControl** controls = object_panels[panel].row_controls[row];
  return controls ? controls[i] : nullptr;
}

}  // namespace

TRChart* object_tab_chart() { return dynamic_cast<TRChart*>(row_control(0, ROW_CHART, 0)); }

namespace {

// A field of the group stored under the key ("Title:" of a product).
bool group_has_field(const sAny_Group* group, const char* key) {
  for (int k = 0; group->fields != nullptr && k < group->field_count; k++)
    if (group->fields[k].key && strings_compare(group->fields[k].key, key)) return true;
  return false;
}

// The group title: "Title:" in the group's own block.
const char* group_title(sAny_Group* group) {
  if (!group) return "";
  // Only a title the texts file gives counts: an unknown tag would come back
  // as the bare word "Title". In a group with a field "Title:" of its own
  // that text is the field's caption ("Title"), not the group's title.
  if (is_text_known(group->name, "Title:") && !group_has_field(group, "Title:")) {
    sLangText t = toto(group->name, "Title:");
    if (t.status == 0 && t.text && t.text[0]) return t.text;
  }
  return group->title.text ? group->title.text : group->name;
}

// Compares addresses only and never reads the item, so it can be asked about a pointer left over
// from before a reload. The address must also fall on the start of a record: with records of 100
// bytes, offset 200 passes and offset 250 does not.
bool item_in_ring(sAny_Group* group, const sUser* item) {
  if (!group || !item || !group->items.data) return false;
  const char* begin = group->items.data;
  const char* end = begin + static_cast<size_t>(group->items.capacity) * group->items.record_length;
  const char* at = reinterpret_cast<const char*>(item);
  return at >= begin && at < end &&
         (at - begin) % group->items.record_length == 0;
}

// The entry's item, found again by name and folder when the group's ring
// no longer holds it where it was.
sUser* entry_item(sObject_Entry* entry) {
  if (!entry || !entry->item) return nullptr;
  sAny_Group* group = entry->group;
  // The ring test has to come first, because only then may the name be read. Name and folder are
  // compared as well, since after a reload the same place can hold another item.
  if (item_in_ring(group, entry->item) && entry->item->Name[0] &&
      !strcasecmp(entry->item->Name, entry->item_name) &&
      !strcmp(entry->item->folder, entry->item_folder))
    return entry->item;
  // Cleared before the search, so that a miss leaves null and not the old address.
  entry->item = nullptr;
  const int n = group ? num_in_buffer(&group->items) : 0;
  for (int i = 0; i < n; ++i) {
    auto* item = static_cast<sUser*>(position_in_buffer(&group->items, i));
    if (item && !item->is_folder && !strcasecmp(item->Name, entry->item_name) &&
        !strcmp(item->folder, entry->item_folder)) {
      entry->item = item;
      break;
    }
  }
  // A miss is final for this entry: with item null the next call returns at once, even if an item
  // of that name appears later.
  if (!entry->item) entry->item_name[0] = entry->item_folder[0] = 0;
  return entry->item;
}

// Name and folder are kept as copies because they must outlast the record, which may move or
// vanish when the group is reloaded. entry_item searches by them.
void store_entry_item(sObject_Entry* entry, sUser* item) {
  entry->item = item;
  str_set(entry->item_name, item ? item->Name : "", ITEM_TEXT_SIZE);
  str_set(entry->item_folder, item ? item->folder : "", ITEM_TEXT_SIZE);
}

void caption_command_buttons() {
  for (int i = 0; i < 8; ++i)
    if (auto* b = dynamic_cast<TAdvGlowButton*>(row_control(0, ROW_COMMANDS, i)))
      set_control_text(b, object_text(command_buttons[i].tag));
}

void show_group_buttons(bool shown) {
  for (int i = 0; i < 5; ++i)
    if (TControl* b = row_control(0, ROW_GROUP_BUTTONS, i)) b->Visible = shown;
}

// Splits a folder text at backslashes, slashes, tabs and line breaks.
int folder_parts(const char* folder, char parts[TREE_MAX_LEVELS][TREE_PART_SIZE]) {
  // Empty parts are skipped, so "A//B/" gives "A" and "B", and a text of separators alone gives 0
  // parts. The end of the text closes the last part just as a separator does.
  int n = 0, len = 0;
  for (const char* c = folder;; ++c) {
    const bool end = *c == 0;
    if (end || *c == '\\' || *c == '/' || *c == '\t' || *c == '\n' || *c == '\r') {
      if (len > 0) {
        parts[n][len] = 0;
        if (++n == TREE_MAX_LEVELS) return n;
      }
      len = 0;
      if (end) return n;
      continue;
    }
    if (len < TREE_PART_SIZE - 1) parts[n][len++] = *c;
  }
}

void on_tree_selection(TObject*) {
  TcxTreeList* tree = object_tree();
  if (!tree) return;
  trace_label("SEL CHANGE");
  const int node = tree->SelectedNode();
  if (node < 0) return;
  selected_node = node;
  // Only item nodes are given data by refresh_object_tree. The root and the folders arrive as
  // null, which object_tree_selection_changed takes as "no item chosen".
  object_tree_selection_changed(static_cast<sUser*>(tree->NodeData(node)));
}

}  // namespace

// ---------------------------------------------------------------- history

sAny_Group* current_object_group() {
  return current_object_entry ? current_object_entry->group : nullptr;
}

int current_object_group_number() {
  return current_object_entry ? current_object_entry->group_number : -1;
}

// Checks the stored pointer on each call and searches again if needed. Ask here again after
// anything that can reload the group, instead of keeping an older result.
sUser* current_object_item() { return entry_item(current_object_entry); }

void set_current_object_item(sUser* item) {
  if (current_object_entry) store_entry_item(current_object_entry, item);
}

// With an empty history current_object_entry is left as it is, so whoever empties the ring has to
// set it to null.
int object_history_current() {
  const int n = num_in_buffer(&object_history);
  if (n > 0) current_object_entry = static_cast<sObject_Entry*>(position_in_buffer(&object_history, n - 1));
  return n;
}

void object_history_back() {
  // The last remaining entry is kept: from A, B, C one step back shows B, the next shows A, and
  // further steps stay on A. Redrawing the tab is left to the caller.
  if (num_in_buffer(&object_history) > 1) remove_last_from_buffer(&object_history);
  object_history_current();
}

// ---------------------------------------------------------------- the tab

void open_object_tab(int show, int group_number, sUser* item, int clear) {
  // Another object or group (a ">>" reference, the chart) or the tab's end:
  // the edits of the shown object are saved or given up first. The item
  // asked for is found again by name, as a save reloads its group.
  if (object_edits_unsaved) {
    char wanted[ITEM_TEXT_SIZE] = "";
    // The name has to be taken before the question, because afterwards item may no longer point at
    // a record.
    if (item) str_set(wanted, item->Name, ITEM_TEXT_SIZE);
    ask_to_save_object_edits();
    if (item) item = get_item_by_name(group_number, wanted);
  }
  if (!object_history.data) quick_allocate_buffer(&object_history);
  if (clear) {
    quick_allocate_buffer(&object_history);
    current_object_entry = nullptr;
  }
  if (show) {
    sAny_Group* group = store_group(group_number);
    // An unknown group adds no entry, but a history that was to be cleared is already empty by
    // then.
    if (!group) return;
    static sObject_Entry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.group = group;
    entry.group_number = group_number;
    store_entry_item(&entry, item);
    // A full history gives up its oldest entry, so the newest is always kept.
    if (num_in_buffer(&object_history) >= object_history.capacity) get_from_buffer(&object_history);
    add_to_buffer(&object_history, &entry);
    // Has to follow the add: it makes the record in the ring current, not the static entry it was
    // filled from.
    object_history_current();
    // The screen is built when an object is first shown. A failed build sets -1 and is not tried
    // again until forget_object_tab puts the state back to 0.
    if (screen_state == 0) {
      object_panels[0].definition = &object_panel_def;
      object_panels[0].flags = LAY_PCT_AREA | LAY_COLUMNS_WHOLE;
      object_panels[1].definition = &details_panel_def;
      object_panels[1].flags =
          page_control_flags(1) | PANEL_TAB_PAGE | LAY_PCT_AREA | LAY_COLUMNS_WHOLE;
      object_panel_def.width_percent = object_panel_def.height_percent = 100;
      details_panel_def.width_percent = details_panel_def.height_percent = 100;
      screen_slot = add_screen(&object_screen);
      screen_state = screen_slot < 0 ? -1 : 1;
      trace_number("$$$$XX  Object Tab", screen_slot);
      if (screen_state < 0) return;
      // Comes after screen_state is set, because the text refresh returns at once while the screen
      // counts as not built.
      object_texts_refresh();
    }
    if (screen_state < 0) return;
    refresh_object_tab();
  } else if (TTabSheet* page = object_tab_page()) {
    page->TabVisible = false;
  }
  highlight_save_button(0);
}

// Puts the whole tab into its state without an item (tree filled, title empty, table pages hidden,
// details page in front) and selects the item last, so that what the selection fills in is not
// wiped again.
void refresh_object_tab() {
  sAny_Group* group = current_object_group();
  TTabSheet* page = object_tab_page();
  if (!group || !page) return;
  refresh_object_tree(group);
  page->Caption = group_title(group);
  page->TabVisible = true;
  if (front && front->Atabs) front->Atabs->ActivePageIndex = page->PageIndex();
  setup_details_grid();
  if (TLabel* title = object_title_label()) title->Caption = "";
  hide_table_pages();
  if (TPageControl* pages = object_pages()) pages->ActivePageIndex = 0;
  show_group_buttons(false);
  if (sUser* item = current_object_item()) select_object(item);
}

void refresh_object_tree(sAny_Group* group) {
  TcxTreeList* tree = object_tree();
  if (!tree || !group) return;
  if (TPageControl* pages = object_pages(); pages && pages->PageCount() > 0)
    pages->Pages(0)->Caption = toto("Tab", "Dets").text;
  if (tree->ColumnCount() != 3) {
    // Automatic width is switched off while the widths 300, 100 and 100 are set, and on again
    // afterwards. The columns are made only once; later language changes go through
    // object_texts_refresh.
    tree->ColumnAutoWidth = false;
    tree->SetColumnCount(3);
    tree->SetColumn(0, object_text("otc_tree"), 300);
    tree->SetColumn(1, object_text("otc_Operator"), 100);
    tree->SetColumn(2, object_text("otc_Time_Setup"), 100);
    tree->ColumnAutoWidth = true;
  }
  // Detached while the tree is emptied and refilled, so these changes do not run select_object on
  // a half-built tree. It is attached again after the last node.
  tree->OnSelectionChanged = nullptr;
  tree->Clear();
  selected_node = -1;
  const int root = tree->AddNode(-1, group_title(group));
  // The folder path of the previous item and its nodes. After "A/B", an item in "A/C" has one
  // level in common: node A is used again and only C is added below it.
  char last[TREE_MAX_LEVELS][TREE_PART_SIZE] = {};
  int last_count = 0;
  int nodes[TREE_MAX_LEVELS] = {};
  const int n = num_in_buffer(&group->items);
  for (int i = 0; i < n; ++i) {
    auto* item = static_cast<sUser*>(position_in_buffer(&group->items, i));
    if (!item) continue;
    int parent = root;
    if (item->folder[0]) {
      dll_trace_text("TREE FOLDER", item->folder);
      char parts[TREE_MAX_LEVELS][TREE_PART_SIZE];
      const int count = folder_parts(item->folder, parts);
      int same = 0;
      while (same < count && same < last_count && !strcmp(parts[same], last[same])) ++same;
      // Only the previous item is compared, so items of one folder share a node when they follow
      // each other in the ring. A folder that comes back later gets a new node.
      for (int d = same; d < count; ++d) {
        nodes[d] = tree->AddNode(d == 0 ? root : nodes[d - 1], parts[d]);
        str_set(last[d], parts[d], TREE_PART_SIZE);
      }
      last_count = count;
      if (count > 0) parent = nodes[count - 1];
    } else {
      // An item without a folder hangs on the root and ends the run of common levels, so the next
      // folder starts from the root again.
      last_count = 0;
    }
    // A folder record has done its work once its nodes exist. This is how an empty folder shows up
    // in the tree.
    if (item->is_folder) continue;
    const int node = tree->AddNode(parent, item->Name);
    tree->SetNodeText(node, 1, item->Setup_By);
    tree->SetNodeText(node, 2, item->file_date);
    // The node keeps a pointer into the group's ring, so the tree must be refilled whenever the
    // ring is reloaded.
    tree->SetNodeData(node, item);
  }
  tree->FullExpand();
  tree->Align = alLeft;
  tree->OnSelectionChanged = on_tree_selection;
  if (!tree_aligned) {
    tree_aligned = true;
    if (TAdvPicture* picture = object_picture()) picture->Align = alClient;
    if (TControl* chart = row_control(0, ROW_CHART, 0)) chart->Align = alRight;
  }
  set_object_buttons(0);
}

int object_tree_selection_changed(sUser* item) {
  if (item) return select_object(item);
  sAny_Group* group = current_object_group();
  // On a folder or the root only New is offered, with New Folder beside it when the group allows
  // sub folders. The pages are hidden because they would still show the item chosen before.
  set_object_buttons(group && (group->flags & GROUP_SUB_FOLDERS) ? 2 : 0);
  if (TPageControl* pages = object_pages()) pages->Visible = false;
  return 0;
}

int select_object(sUser* item) {
  // Choosing the shown item again asks nothing. For another one the edits are settled first, and
  // the item is then found again by name, since saving can reload the group; it may come back
  // null.
  if (item && object_edits_unsaved && item != current_object_item()) {
    char wanted[ITEM_TEXT_SIZE];
    str_set(wanted, item->Name, ITEM_TEXT_SIZE);
    ask_to_save_object_edits();
    item = get_item_by_name(current_object_group_number(), wanted);
  }
  sAny_Group* group = current_object_group();
  if (!item || !group) return 0;
  set_object_buttons(1);
  trace_label("OBJ");
  // Set before the callback, so that the callback sees the new item as current and the item can be
  // found again by its stored name afterwards.
  set_current_object_item(item);
  show_object_picture(item);
  if (group->callback) group->callback("", GUI_SELECTED, item);
  // The callback may have reloaded the group.
  item = current_object_item();
  if (!item) return 0;
  fill_object_details(group, item);
  if (TPageControl* pages = object_pages()) pages->Visible = true;
  // Freshly filled details count as saved.
  highlight_save_button(0);
  return 0;
}

void show_object_picture(sUser* item) {
  TAdvPicture* picture = object_picture();
  if (!picture) return;
  if (!item) {
    picture->Visible = false;
    return;
  }
  show_item_picture(picture, current_object_group_number(), item->Name);
}

// Set while the shown object has edits that are not saved.
int object_edits_unsaved = 0;

void ask_to_save_object_edits() {
  if (!object_edits_unsaved) return;
  // Cleared before the question, so that a page change or another selection while the dialog or
  // the save runs does not ask a second time.
  object_edits_unsaved = 0;
  sUser* item = current_object_item();
  if (!item || !current_object_group()) return;
  char question[200];
  format_text(question, sizeof question, "%s %s ?", object_text("ask_Save_Changes"), item->Name);
  trace_label("Unsaved Edits");
  if (ask_yes_no(question)) save_current_object();
  // Whatever the answer, the edits are settled now. The mark is cleared again in case the save set
  // it on its way.
  object_edits_unsaved = 0;
}

void highlight_save_button(int flag) {
  // The mark is set before the button is looked up, so it is right even when the screen has no
  // button to colour. Red stands for unsaved edits, green for none.
  object_edits_unsaved = flag ? 1 : 0;
  TAdvGlowButton* save = object_tab_button("mt_Obj_Save");
  if (!save) return;
  set_button_colour(save, flag ? clRed : clGreen);
  save->Repaint();
}

// mode is a set of bits: 1 shows the commands that need an item, 2 shows New Folder, and 0 leaves
// only New of these. Back is not touched.
void set_object_buttons(int mode) {
  // One test covers the whole row, as its buttons are made together; the lookups below rely on it
  // and use their results directly.
  if (!object_tab_button("mt_Obj_New")) return;
  object_tab_button("mt_Obj_New")->Visible = true;
  object_tab_button("mt_folder_New")->Visible = (mode & 2) != 0;
  for (const char* tag : {"mt_Obj_Del", "mt_Obj_Pic", "mt_Obj_Copy", "mt_Obj_Rename", "mt_Obj_Save"})
    object_tab_button(tag)->Visible = (mode & 1) != 0;
}

long object_tab_screen_event(const char*, long, sUser*) { return 0; }

void wake_objects_handling() {
  // Registering also runs it once.
  add_fresh_text_fn("object texts", [] { object_texts_refresh(); });
  // Another page of the main window leaves the object tab and its edits.
  add_page_change_fn([] {
    // Nothing is asked while the object tab itself is the active page, which includes the moment
    // refresh_object_tab brings it to the front.
    TTabSheet* page = object_tab_page();
    if (object_edits_unsaved && page && front && front->Atabs->ActivePage() != page)
      ask_to_save_object_edits();
  });
}

const char* object_text(const char* tag) {
  // Three sources in turn: the language's own text, the English of object_texts, and last whatever
  // toto returned. "mt_Obj_Back" without a translation gives "Back"; "mt_Obj_But1" is not in the
  // table and so ends at the third.
  sLangText t = toto("OBJ", tag);
  if (t.status == 0 && t.text && t.text[0]) return t.text;
  for (const sObject_Text& known : object_texts)
    if (!strcmp(known.tag, tag)) return known.english;
  return t.text ? t.text : "";
}

int object_texts_refresh() {
  if (screen_state <= 0) return 0;
  caption_command_buttons();
  // The page is captioned with its group's title (in the new language),
  // not with the screen's name the screens' own refresh gave it.
  sAny_Group* group = current_object_group();
  if (group && object_tab_page()) object_tab_page()->Caption = group_title(group);
  if (TPageControl* pages = object_pages(); pages && pages->PageCount() > 0)
    pages->Pages(0)->Caption = toto("Tab", "Dets").text;
  // Three columns mean that refresh_object_tree has set the tree up; before that there is nothing
  // to caption. SetColumn takes caption and width together, so the widths here have to match the
  // ones used there.
  if (TcxTreeList* tree = object_tree(); tree && tree->ColumnCount() == 3) {
    tree->SetColumn(0, object_text("otc_tree"), 300);
    tree->SetColumn(1, object_text("otc_Operator"), 100);
    tree->SetColumn(2, object_text("otc_Time_Setup"), 100);
    // The tree's root is the group's title.
    if (group && tree->NodeCount() > 0 && tree->NodeParent(0) < 0) tree->SetNodeText(0, 0, group_title(group));
  }
  caption_details_columns();
  // The tree and the details were made in the language of their time: their
  // columns follow the reading direction of the new one.
  for (TControl* c : {static_cast<TControl*>(object_tree()), static_cast<TControl*>(object_details_grid())})
    if (c) c->BiDiMode = language_bidi_mode();
  return 0;
}

// ---------------------------------------------------------------- controls

int object_tab_screen_number() { return screen_state > 0 ? screen_slot : screen_state; }

void forget_object_tab() {
  // With the state back at 0 the getters return null and the next open_object_tab builds the
  // screen anew. The controls are only forgotten here, not deleted.
  screen_state = 0;
  screen_slot = -1;
  tree_aligned = false;
  selected_node = -1;
  object_screen.tab_sheet = nullptr;
  for (sScreen_Panel& panel : object_panels) panel = sScreen_Panel{};
  // The history goes too, and with it the record current_object_entry points to, so that pointer
  // is set to null right after.
  quick_allocate_buffer(&object_history);
  current_object_entry = nullptr;
  object_edits_unsaved = 0;
  // Its table pages were pages of its page control.
  if (object_grids.data) quick_allocate_buffer(&object_grids);
}

TTabSheet* object_tab_page() { return screen_state > 0 ? object_screen.tab_sheet : nullptr; }

TcxTreeList* object_tree() { return dynamic_cast<TcxTreeList*>(row_control(0, ROW_TREE, 0)); }

TAdvPicture* object_picture() {
  return dynamic_cast<TAdvPicture*>(row_control(0, ROW_PICTURE, 0));
}

TLabel* object_title_label() { return dynamic_cast<TLabel*>(row_control(0, ROW_TITLE, 0)); }

TPageControl* object_pages() {
  return dynamic_cast<TPageControl*>(row_control(0, ROW_PAGES, 0));
}

// The only getter here that reads panel 1; its single row holds the grid.
TAdvStringGrid* object_details_grid() {
  return dynamic_cast<TAdvStringGrid*>(row_control(1, 0, 0));
}

TAdvGlowButton* object_tab_button(const char* tag) {
  // The tag must match exactly. Null means an unknown tag or a screen that is not built, so a
  // caller has to test the result before using it.
  if (!tag) return nullptr;
  for (int i = 0; i < 8; ++i)
    if (!strcmp(tag, command_buttons[i].tag))
      return dynamic_cast<TAdvGlowButton*>(row_control(0, ROW_COMMANDS, i));
  for (int i = 0; i < 5; ++i)
    if (!strcmp(tag, group_buttons[i].tag))
      return dynamic_cast<TAdvGlowButton*>(row_control(0, ROW_GROUP_BUTTONS, i));
  return nullptr;
}

void init_rect(TRect* rect, int left, int top, int right, int bottom) {
  if (!rect) return;
  rect->Left = left;
  rect->Top = top;
  rect->Right = right;
  rect->Bottom = bottom;
}
