// Products: the pattern a product uses on a line, directly or through the
// rows of a conditional pattern; the group's callback; the import of
// products from text and CSV files; the Products tab in a real main window.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "app/pallet_design/products.h"
#include "app/shell/front.h"
#include "app/store/item_lookup.h"
#include "app/store/nav_chart.h"
#include "app/store/store_groups.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vcl/main_window.h"

namespace {

namespace fs = std::filesystem;
using pall_test::Cell;
using pall_test::start_cell;
using pall_test::table;

// A row reads as variable, comparison, value and the pattern to use when the row matches.
const std::vector<std::string> ifs_columns{"Var.", "Condition.", "Value.", "Instead:"};

// "List" decides where "Arrange" is looked up: 0 among the patterns, 1 among the conditional
// patterns, 2 nowhere. "Nothing" and "Missing" name no item on purpose. The patterns have no
// fields, since the cases look at their names alone.
Cell product_cell() {
  Cell cell;
  cell.line_robots = {"A", "A", "A"};
  cell.items["Pallettes"]["PA"] = {};
  cell.items["Pallettes"]["PB"] = {};
  cell.items["Pallettes"]["PC"] = {};
  cell.items["Products"]["Direct"] = {"List: 0, Pallet", "Arrange: PA"};
  cell.items["Products"]["DirectMissing"] = {"List: 0, Pallet", "Arrange: Nothing"};
  cell.items["Products"]["ByLine"] = {"List: 1, Conditional_Pallet", "Arrange: C1"};
  cell.items["Products"]["Always"] = {"List: 1, Conditional_Pallet", "Arrange: C2"};
  cell.items["Products"]["NoCond"] = {"List: 1, Conditional_Pallet", "Arrange: Nothing"};
  cell.items["Products"]["Other"] = {"List: 2, Else", "Arrange: PA"};
  // Line 2 (0-based 1) gets PB, a ">" row never matches, other lines PC
  // through a row without a variable.
  cell.items["Cond_Palls"]["C1"] = table("Ifs:", ifs_columns,
                                         {{"Palletising_Line", ">", "0", "PA"},
                                          {"Palletising_Line", "==", "2", "PB"},
                                          {"Other_Var", "==", "1", "PA"},
                                          {"", "", "", "PC"}});
  // Both rows match without a condition. The first names a missing pattern and the second a real
  // one, so a search that went on after a failed lookup would be noticed.
  cell.items["Cond_Palls"]["C2"] = table("Ifs:", ifs_columns, {{"", "", "", "Missing"}, {"", "", "", "PA"}});
  return cell;
}

TEST(Products, PatternOfAProductOnALine) {
  start_cell(product_cell());
  struct Case {
    const char* product;
    int line;
    const char* pattern;  // null: none
  } cases[] = {
      {"Direct", 0, "PA"},     {"Direct", 2, "PA"},   {"DirectMissing", 0, nullptr},
      {"ByLine", 0, "PC"},     {"ByLine", 1, "PB"},   {"ByLine", 2, "PC"},
      // The first matching row decides, even when its pattern is missing.
      {"Always", 1, nullptr},  {"NoCond", 0, nullptr}, {"Other", 0, nullptr},
  };
  for (const Case& c : cases) {
    sUser* product = get_item_by_name(GRP_PRODUCT, c.product);
    ASSERT_NE(product, nullptr) << c.product;
    sUser* pattern = get_product_pallette(product, c.line);
    // The null case is kept apart because the name is read through the pointer in the other
    // branch.
    if (c.pattern == nullptr) {
      EXPECT_EQ(pattern, nullptr) << c.product << " line " << c.line;
    } else {
      ASSERT_NE(pattern, nullptr) << c.product << " line " << c.line;
      EXPECT_STREQ(pattern->Name, c.pattern) << c.product << " line " << c.line;
    }
  }
  EXPECT_EQ(get_product_pallette(nullptr, 0), nullptr);
}

// The editor's reference for "Arrange:" follows the product's "List" value, so the same field
// leads to patterns for one product and to conditional patterns for another. Without a product, or
// with a list that has no group, the answer is 0.
TEST(Products, CallbackNamesTheGroupOfTheArrangement) {
  start_cell(product_cell());
  EXPECT_EQ(Product_Gui_FN("Arrange:", GUI_REF_GROUP, get_item_by_name(GRP_PRODUCT, "Direct")), GRP_PALLETTE);
  EXPECT_EQ(Product_Gui_FN("Arrange:", GUI_REF_GROUP, get_item_by_name(GRP_PRODUCT, "ByLine")), GRP_COND_PALLS);
  EXPECT_EQ(Product_Gui_FN("Arrange:", GUI_REF_GROUP, get_item_by_name(GRP_PRODUCT, "Other")), 0);
  EXPECT_EQ(Product_Gui_FN("Arrange:", GUI_REF_GROUP, nullptr), 0);
  EXPECT_EQ(Product_Gui_FN("Product", GUI_MENU_QUERY, nullptr), 0) << "shown in menus and charts";
  EXPECT_EQ(Product_Gui_FN("Other:", GUI_BUTTON, nullptr), 0);
  // The return value 0 says little here, as other queries give it too; the trace shows that the
  // press arrived.
  EXPECT_TRUE(pall_test::traced("L Button Pressed Other:"));
}

// Reads the saved file, not the store, so a case can tell what was written to disk from what is
// held in memory.
std::string product_file(const fs::path& root, const std::string& name) {
  return app_setup_test::read_file(root / "APP_DATA/Applications/Cell/Products" / (name + ".txt"));
}

TEST(Products, ImportOfATabSeparatedFileStopsAtTheFirstGap) {
  const fs::path root = start_cell(product_cell());
  sProduct_Import done{};
  const std::string file = std::string(TEST_FIXTURES) + "/products/import.txt";
  import_products_file(file.c_str(), &done);
  EXPECT_EQ(done.taken, 2);
  EXPECT_EQ(done.skipped, 2) << "after the gap nothing is taken";
  EXPECT_EQ(done.replaced, 0);
  // Looked up after the import, because the import reloads the group and an item pointer taken
  // earlier could be out of date.
  sUser* p100 = get_item_by_name(GRP_PRODUCT, "P100");
  ASSERT_NE(p100, nullptr) << "the group is reloaded";
  struct Field {
    int k;
    const char* value;
  } fields[] = {{PRODUCT_FIELD_TITLE, "White boxes"}, {PRODUCT_FIELD_NUM, "1"},
                {PRODUCT_FIELD_LIST, "1, Conditional_Pallet"}, {PRODUCT_FIELD_ARRANGE, "012-003"},
                {PRODUCT_FIELD_HIGHT, "250"}, {PRODUCT_FIELD_LAYERS, "5"}};
  // Fields are compared as text, so "012-003" must keep its leading zeros.
  for (const Field& f : fields) EXPECT_STREQ(item_field_value(p100, f.k), f.value) << f.k;
  EXPECT_STREQ(item_field_value(get_item_by_name(GRP_PRODUCT, "P200"), PRODUCT_FIELD_ARRANGE), "007-045");
  EXPECT_EQ(get_item_by_name(GRP_PRODUCT, "P500"), nullptr);
  EXPECT_EQ(get_item_by_name(GRP_PRODUCT, "P400"), nullptr);
  EXPECT_NE(get_item_by_name(GRP_PRODUCT, "Direct"), nullptr) << "other products stay";
  // The fraction of the height has to survive the writing of the file; the file's text is printed
  // if it does not.
  EXPECT_NE(product_file(root, "P200").find("Hight: 10.5"), std::string::npos) << product_file(root, "P200");
  EXPECT_TRUE(pall_test::traced("Import: 2 products, 0 replaced, 0 refused, 2 lines skipped"));
}

// The extension is in capitals and is still taken as CSV. When a code comes twice the later row
// wins, so C1 ends with the title "First again".
TEST(Products, ImportOfACsvFileRefusesCodesThatAreNoPlainNames) {
  const fs::path root = start_cell(product_cell());
  sProduct_Import done{};
  const std::string file = std::string(TEST_FIXTURES) + "/products/import.CSV";
  import_products_file(file.c_str(), &done);
  EXPECT_EQ(done.taken, 2);
  EXPECT_EQ(done.refused, 2);
  EXPECT_EQ(done.replaced, 1) << "C1 came twice";
  EXPECT_EQ(done.skipped, 0);
  sUser* c1 = get_item_by_name(GRP_PRODUCT, "C1");
  ASSERT_NE(c1, nullptr);
  EXPECT_STREQ(item_field_value(c1, PRODUCT_FIELD_TITLE), "First again");
  EXPECT_STREQ(item_field_value(c1, PRODUCT_FIELD_ARRANGE), "002-002");
  // A code becomes a file name, so one with path parts could leave the products' folder. "../C2"
  // would land at this place, one folder up, and a code of "." would give "..txt".
  EXPECT_FALSE(fs::exists(root / "APP_DATA/Applications/Cell/C2.txt"));
  EXPECT_FALSE(fs::exists(root / "APP_DATA/Applications/Cell/Products/..txt"));
  EXPECT_TRUE(pall_test::traced("Import: 2 products, 1 replaced, 2 refused, 0 lines skipped"));
  EXPECT_TRUE(pall_test::traced("Selected CSV "));

  // A file that does not open still reloads the group, and says so.
  import_products_file("/nonexistent/none.txt", &done);
  // The result struct is used again from the import above, so after the failed call just this
  // field is checked. C1 is found afterwards because the reload reads it back from its saved file.
  EXPECT_EQ(done.opened, 0);
  EXPECT_TRUE(pall_test::traced("Import: cannot open /nonexistent/none.txt"));
  EXPECT_NE(get_item_by_name(GRP_PRODUCT, "C1"), nullptr);
}

TEST(Products, TabShowsTheProductGroupBelowItsCategory) {
  show_main_window();
  start_cell(product_cell());
  // Index 0 stands for a tab that has not been made yet. The first call that shows it creates the
  // page and sets the index.
  ASSERT_EQ(products_tab_index, 0);
  show_products_tab(1);
  ASSERT_GT(products_tab_index, 0);
  TTabSheet* tab = front->Atabs->Pages(products_tab_index);
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->TabVisible.get());
  TdxOrgChart* chart = products_chart();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->Count(), 1);
  TdxOcNode* category = chart->Items(0);
  EXPECT_EQ(category->Text.utf8(), "Products");
  ASSERT_EQ(category->Count(), 1);
  // The node holds the group number plus one, so code that reads it has to subtract one.
  EXPECT_EQ(category->Items(0)->Data, GRP_PRODUCT + 1);
  front->Atabs->ActivePageIndex = products_tab_index;
  // The event loop needs time to lay out and paint the page that was just made active, or the
  // picture would be taken too early.
  run_for(200);
  QImage image = front->widget()->grab().toImage();
  // Saving an image does not create missing folders.
  fs::create_directories(fs::path(TEST_BUILD_DIR) / "screens");
  EXPECT_TRUE(image.save(QString::fromStdString((fs::path(TEST_BUILD_DIR) / "screens" / "products_tab.png").string())));
  // Hiding keeps the page: the same tab pointer is still valid and merely reports that it is not
  // visible.
  show_products_tab(0);
  EXPECT_FALSE(tab->TabVisible.get());
}

}  // namespace
