// Products (store group 31): how one kind of box is palletised, by one
// pallet pattern or by a conditional pattern (group 55) whose rows choose a
// pattern by the palletising line. The group's callback, the look-up of a
// product's pattern on a line, the Products tab of the main window and the
// import of products from a text or CSV file.
#pragma once

#include "shared/store_item.h"

// Fields of a product item.
constexpr int PRODUCT_FIELD_TITLE = 0;
constexpr int PRODUCT_FIELD_NUM = 1;
constexpr int PRODUCT_FIELD_LIST = 2;
constexpr int PRODUCT_FIELD_ARRANGE = 3;
constexpr int PRODUCT_FIELD_HIGHT = 4;
constexpr int PRODUCT_FIELD_LAYERS = 5;

// Columns of a conditional pattern's "Ifs:" rows.
constexpr int IFS_COL_VAR = 0;
constexpr int IFS_COL_CONDITION = 1;
constexpr int IFS_COL_VALUE = 2;
constexpr int IFS_COL_INSTEAD = 3;

// "Import:" runs the import; the linked-group query answers 41 for a
// product on a pattern, 55 for one on a conditional pattern; else 0.
long Product_Gui_FN(const char* text, long code, sUser* item);

// The pattern (group 41) the product uses on the line (0-based), or null:
// its "Arrange:" pattern, or the "Instead:" pattern of the first row of its
// conditional pattern that matches: a row with an empty "Var." always, a
// "Palletising_Line" "==" row when "Value." - 1 is the line, no other row.
sUser* get_product_pallette(sUser* product, int line);

// Shows or hides the Products tab, building it on the first showing.
void show_products_tab(int show);
// The tab's builder: a navigation chart of the category "Products" with
// the product group below it. Always 0.
int build_products_tab();
// The tab's chart, null before it is built.
class TdxOrgChart;
TdxOrgChart* products_chart();
// The tab's page index; 0 before it is built, negative when it could not be.
extern int products_tab_index;

// Asks for the file and imports it; the dialog's result when cancelled,
// else the result of reloading the group.
int import_products_csv();

// What one import did.
struct sProduct_Import {
  int taken;      // lines that became products
  int replaced;   // of them, products whose file existed already
  int refused;    // taken lines whose code is no plain file name
  int skipped;    // lines after the first taken one that were left out
  int opened;     // 0 when the file could not be opened
};
// Imports the file: tab-separated, or comma-separated when the name ends in
// "csv" (any case). A line is taken when its first field is the next running
// number (from 1); field 2 names the product, 4 and 5 its conditional
// pattern ("%03d-%03d"), 6 its "Hight:", 9 its "Layers:", 11 its "Title:".
// Reloads the group and returns its result; what was done goes into *done
// and, when lines were skipped, refused or products replaced, into one
// message.
int import_products_file(const char* file_name, sProduct_Import* done);
