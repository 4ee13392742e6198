/*
 * Looks up the pallet pattern of a product for a palletising line, shows the product group as a
 * chart and fills that group from a delimited file. The group's callback starts the import, which
 * passes from the file dialog to the line reader; each accepted line is saved as one item, and the
 * group is reloaded at the end. The import stores a list choice and an arrange name in each item,
 * and the pattern look-up reads the same two fields back. The tab functions share one page index
 * and one screen record.
 */
#include "app/pallet_design/products.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/screens/screens.h"
#include "app/shell/basics.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/nav_chart.h"
#include "app/store/store_groups.h"
#include "shared/file_tests.h"
#include "shared/item_file.h"
#include "shared/lang_text.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

int products_tab_index = 0;

namespace {

// Import fields by position.
constexpr int IMPORT_NUMBER = 0;
constexpr int IMPORT_CODE = 2;
constexpr int IMPORT_FIRST = 4;
constexpr int IMPORT_SECOND = 5;
constexpr int IMPORT_HIGHT = 6;
constexpr int IMPORT_LAYERS = 9;
constexpr int IMPORT_TITLE = 11;

constexpr int COND_PALLS_FIELD_IFS = 0;

// The fields belong to the latest breakpars call. A position past the end of a short line reads as
// empty text, so callers need no count check of their own.
const char* word(int k) { return k < npari ? pars[k] : ""; }

// An item without a slot for the field is left as it is, with no message.
void set_value(sUser* item, int field, const char* text) {
  if (s1P* slot = item_slot(item, field)) str_set(slot->value, text, SLOT_VALUE_SIZE);
}

// The text of option n of the product group's "List:" field, as the
// language has made it.
const char* list_option(int n) {
  // The group, its fields and the options may each be absent, and each case gives empty text. Only
  // the upper end of n is checked, so n must not be negative.
  sAny_Group* group = store_group(GRP_PRODUCT);
  if (group == nullptr || group->fields == nullptr || group->field_count <= PRODUCT_FIELD_LIST) return "";
  const sTitles& list = group->fields[PRODUCT_FIELD_LIST];
  if (list.options == nullptr || n >= list.count) return "";
  const char* text = static_cast<sLangText*>(list.options)[n].text;
  return text ? text : "";
}

long answer_nothing(const char*, long, sUser*) { return 0; }

sScreen products_screen = {"Products", nullptr, 0, 0, answer_nothing, "", nullptr};
// build_products_tab passes the number of these rows as a literal 2, which must change with the
// table.
sLayered_Menu products_menu[] = {{0, 0, "Products"}, {1, GRP_PRODUCT, nullptr}};

// The item an import fills before it is saved (items are too large for the
// stack).
sUser imported;

}  // namespace

long Product_Gui_FN(const char* text, long code, sUser* item) {
  if (code == GUI_BUTTON) {
    trace_pair("L Button Pressed", text);
    if (text && strcmp(text, "Import:") == 0) {
      trace_label("pr_Import Pressed");
      import_products_csv();
    }
    return 0;
  }
  // The list value is read by its leading number, so an empty text counts as 0 and the product is
  // linked to the pattern group.
  if (code == GUI_REF_GROUP && item != nullptr) {
    const int n = atoi(item_field_value(item, PRODUCT_FIELD_LIST));
    if (n == 0) return GRP_PALLETTE;
    if (n == 1) {
      trace_label("Cond Pall");
      return GRP_COND_PALLS;
    }
  }
  return 0;
}

// The arrange text names a pattern when the list choice is 0 and a conditional pattern when it is
// 1; any other choice gives null.
sUser* get_product_pallette(sUser* product, int line) {
  if (product == nullptr) return nullptr;
  const int n = atoi(item_field_value(product, PRODUCT_FIELD_LIST));
  const char* arrange = item_field_value(product, PRODUCT_FIELD_ARRANGE);
  if (n == 0) return get_item_by_name(GRP_PALLETTE, arrange);
  if (n != 1) return nullptr;
  sUser* conditional = get_item_by_name(GRP_COND_PALLS, arrange);
  if (conditional == nullptr) return nullptr;
  s1P* ifs = item_slot(conditional, COND_PALLS_FIELD_IFS);
  if (ifs == nullptr) return nullptr;
  // Row order decides: a row with an empty variable matches on each line, so it serves as the
  // default and hides the rows below it.
  for (int r = 0; r < num_in_buffer(&ifs->blines); r++) {
    const sBLine* row = static_cast<sBLine*>(position_in_buffer(&ifs->blines, r));
    const char* var = bline_cell(row, IFS_COL_VAR);
    const bool matches =
        var[0] == 0 || (strcmp(var, "Palletising_Line") == 0 && strcmp(bline_cell(row, IFS_COL_CONDITION), "==") == 0 &&
                        atoi(bline_cell(row, IFS_COL_VALUE)) - 1 == line);
    // The first match ends the search even when its pattern is not found; later rows are not
    // tried.
    if (matches) return get_item_by_name(GRP_PALLETTE, bline_cell(row, IFS_COL_INSTEAD));
  }
  return nullptr;
}

void show_products_tab(int show) { show_dynamic_tab(show, &products_tab_index, build_products_tab); }

int build_products_tab() {
  make_org_tab(&products_tab_index, &products_screen);
  // A negative index means the page could not be made, so the chart is not asked for.
  if (products_tab_index < 0) return 0;
  TdxOrgChart* chart = org_tab_chart(&products_screen);
  if (chart == nullptr) return 0;
  setup_nav_chart(chart);
  int categories = 0, depth = 0;
  fill_nav_chart(chart, products_menu, 2, false, &categories, &depth);
  // Expanding comes after the filling because it opens only the nodes that exist by then.
  chart->FullExpand();
  caption_with_nav_chart(products_chart);
  return 0;
}

// Both the unbuilt 0 and a negative index give null, so callers need a single test.
TdxOrgChart* products_chart() { return products_tab_index > 0 ? org_tab_chart(&products_screen) : nullptr; }

int import_products_csv() {
  static TOpenDialog* dialog = nullptr;
  // The dialog is created on the first import and kept for later ones; clearing its file name
  // keeps the previous choice from being offered again.
  if (dialog == nullptr) dialog = new TOpenDialog(nullptr);
  dialog->Filter = "Text|*.txt|CSV|*.csv";
  dialog->FileName = String("");
  if (!dialog->Execute()) return 0;
  char name[TEXT_SIZE];
  str_set(name, to_text(dialog->FileName), sizeof name);
  sProduct_Import done{};
  return import_products_file(name, &done);
}

int import_products_file(const char* file_name, sProduct_Import* done) {
  *done = sProduct_Import{};
  sAny_Group* group = store_group(GRP_PRODUCT);
  if (group == nullptr) return 0;
  trace_pair("US File", file_name);
  if (FILE* f = fopen(file_name, "r")) {
    done->opened = 1;
    int mode = '\t';
    const int length = lengthstr(file_name);
    // The length test comes first so that the pointer cannot fall before the start of a short
    // name.
    if (length >= 3 && strcasecmp(file_name + length - 3, "csv") == 0) {
      mode = ',';
      trace_label("Selected CSV");
    }
    int expected = 1;
    char line[TEXT_SIZE];
    while (fgets(line, sizeof line, f)) {
      rtrail(line);
      breakpars(line, mode);
      if (atoi(word(IMPORT_NUMBER)) != expected) {
        // Headers come before the first product; what follows it was meant
        // to be imported.
        if (expected > 1 && line[0]) done->skipped++;
        continue;
      }
      // The number advances before the code is checked, so a refused line uses up its number and
      // the next line is still in sequence.
      expected++;
      trace_pair("Li", line);
      trace_pair("Makat", word(IMPORT_CODE));
      // The code becomes a file name in the product folder: anything that
      // would lead elsewhere is refused.
      if (!is_safe_item_name(word(IMPORT_CODE))) {
        done->refused++;
        trace_pair("Refused product code", word(IMPORT_CODE));
        continue;
      }
      char arrange[64];
      // Fields "7" and "12" give "007-012", the name by which get_product_pallette later finds the
      // conditional pattern.
      format_text(arrange, sizeof arrange, "%03d-%03d", atoi(word(IMPORT_FIRST)), atoi(word(IMPORT_SECOND)));
      char code[TEXT_SIZE], number[TEXT_SIZE], hight[TEXT_SIZE], layers[TEXT_SIZE], title[TEXT_SIZE];
      // Own copies keep the values independent of the tokenizer's shared fields during the item
      // calls below.
      str_set(code, word(IMPORT_CODE), sizeof code);
      str_set(number, word(IMPORT_NUMBER), sizeof number);
      str_set(hight, word(IMPORT_HIGHT), sizeof hight);
      str_set(layers, word(IMPORT_LAYERS), sizeof layers);
      str_set(title, word(IMPORT_TITLE), sizeof title);
      char path[ITEM_TEXT_SIZE];
      // Asked before the save, so that the file this line writes is not itself counted as a
      // replacement.
      if (make_group_file_name(path, GRP_PRODUCT, code, "txt") == 0 && file_exist_qn(path)) done->replaced++;
      // One item serves all lines, so it is set up afresh before its fields are filled.
      fillin_empty_obj(group, GRP_PRODUCT, &imported, code);
      set_value(&imported, PRODUCT_FIELD_TITLE, title);
      set_value(&imported, PRODUCT_FIELD_NUM, number);
      // Choice 1 makes get_product_pallette look for the arrange name among the conditional
      // patterns.
      set_value(&imported, PRODUCT_FIELD_LIST, make_numbered_text(1, list_option(1)));
      set_value(&imported, PRODUCT_FIELD_ARRANGE, arrange);
      set_value(&imported, PRODUCT_FIELD_HIGHT, hight);
      set_value(&imported, PRODUCT_FIELD_LAYERS, layers);
      trace_pair("Prod Tit", title);
      Save_Any_Item(group, &imported);
      done->taken++;
    }
    fclose(f);
  } else {
    trace_pair("Couldnt open", file_name);
  }
  // An import in which every numbered line became a new product shows no message.
  if (!done->opened || done->skipped || done->refused || done->replaced) {
    char message[TEXT_SIZE];
    if (!done->opened)
      format_text(message, sizeof message, "Import: cannot open %s", file_name);
    else
      format_text(message, sizeof message, "Import: %d products, %d replaced, %d refused, %d lines skipped",
                  done->taken, done->replaced, done->refused, done->skipped);
    trace_text(message);
    flash_message(message);
  }
  // The reload also runs when the file could not be opened.
  return load_group_items(group, GRP_PRODUCT);
}
