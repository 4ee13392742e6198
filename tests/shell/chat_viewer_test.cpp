// The chat viewer writing into a real HTML list box, the development menu
// list and the named nodes.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <string>

#include "shared/chat_viewer.h"
#include "tests/shell/program_run.h"
#include "tests/vcl/offscreen_app.h"

namespace {

class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    form = new TForm(nullptr);
    list = new THTMListBox(form);
    list->Parent = form;
    list->SetBounds(0, 0, 400, 300);
    chat = sChat{};
    chat.viewer = list;
    for (int i = 0; i < 8; ++i) chat.indents[i] = 10 * i;
  }
  void TearDown() override { delete form; }
  std::string item(int i) { return list->Items->Strings(i).utf8(); }
  TForm* form = nullptr;
  THTMListBox* list = nullptr;
  sChat chat;
};

}  // namespace

TEST_F(ChatTest, IndentAndColourMarkup) {
  struct Case {
    int flags;
    const char* expected;
  };
  const Case cases[] = {
      {0x204, "<ind x = \"20\"<font bgcolor = \"#008833\" color = \"#FFFFFF\">msg</font>"},
      {0x000, " <font color = \"#FFCCAA\">msg</font>"},
      {0x401, "<ind x = \"0\" <font bgcolor = \"#990099\">msg</font>"},
      {0x802, "<ind x = \"10\" <font color = \"#DDDDDD\">msg</font>"},
      {0x600, "<font bgcolor = \"#008833\" color = \"#FFFFFF\">msg</font>"},
      {0x030, "<ind x = \"40\" <font color = \"#FFCCAA\">msg</font>"},
  };
  for (const Case& c : cases) {
    chat.chat_msg(c.flags, const_cast<char*>("msg"));
    EXPECT_EQ(item(list->Items->Count() - 1), c.expected) << std::hex << c.flags;
  }
  EXPECT_EQ(list->line_count(), 6);
}

TEST_F(ChatTest, PendingPiecesJoinTheNextMessage) {
  chat.chat_msg(0x100, "Frame");
  chat.chat_msg(0x100, "Tool");
  EXPECT_EQ(list->Items->Count(), 0);
  chat.chat_msg(0x200, "OK");
  ASSERT_EQ(list->Items->Count(), 1);
  EXPECT_EQ(item(0),
            " <font color = \"#FFCCAA\">Frame</font> &nbsp;  <font color = \"#FFCCAA\">Tool</font>"
            " &nbsp; <font bgcolor = \"#008833\" color = \"#FFFFFF\">OK</font>");
  EXPECT_EQ(chat.pending[0], 0);
  chat.chat_msg(0x100, "dropped");
  chat.chat_msg(0x80, "alone");  // 0x80 empties the pending line first
  EXPECT_EQ(item(1), "<ind x = \"70\" <font color = \"#FFCCAA\">alone</font>");
  chat.chat_2msgs(0, "Robot", "Ready");
  EXPECT_EQ(item(2), " <font color = \"#FFCCAA\">Robot Ready</font>");
  save_grab(list->widget(), "chat_viewer");
  chat.chat_zero();
  EXPECT_EQ(list->Items->Count(), 0);
  EXPECT_EQ(list->line_count(), 0);
}

TEST_F(ChatTest, NothingWithoutTextOrViewerAndOverlongPiecesAreDropped) {
  chat.chat_msg(0, "");
  chat.chat_msg(0, nullptr);
  EXPECT_EQ(list->Items->Count(), 0);
  std::string big(500, 'b');
  chat.add_to_saved(big.c_str());
  size_t held = strlen(chat.pending);
  EXPECT_EQ(held, 508u);
  chat.add_to_saved(big.c_str());  // would pass 900 characters
  EXPECT_EQ(strlen(chat.pending), held);
  chat.viewer = nullptr;
  chat.chat_msg(0x80, "x");  // still empties the pending line
  EXPECT_EQ(chat.pending[0], 0);
  chat.chat_zero();
}

// A cell that runs for days adds a line at every robot read: the list keeps
// the newest lines only, and a line costs the same on a full list as on an
// empty one (each line used to be a label widget that laid out all before it).
TEST_F(ChatTest, TheListKeepsTheNewestLinesAndAddsInFlatTime) {
  form->Show();
  auto add_timed = [&](int from, int n) {
    QElapsedTimer t;
    t.start();
    for (int i = from; i < from + n; ++i) {
      chat.chat_msg(0x200, const_cast<char*>(("line " + std::to_string(i)).c_str()));
      QCoreApplication::processEvents();
    }
    return t.nsecsElapsed() / n;
  };
  std::vector<qint64> early, late;
  int next = 0;
  for (int round = 0; round < 5; ++round) {
    early.push_back(add_timed(next, 50));
    next += 50;
  }
  next = THTMListBox::MAX_LINES * 3;
  for (int i = 250; i < next; ++i) {
    chat.chat_msg(0x200, const_cast<char*>(("line " + std::to_string(i)).c_str()));
    if (i % 100 == 0) QCoreApplication::processEvents();
  }
  for (int round = 0; round < 5; ++round) {
    late.push_back(add_timed(next, 50));
    next += 50;
  }
  ASSERT_EQ(list->Items->Count(), THTMListBox::MAX_LINES);
  EXPECT_EQ(list->line_count(), THTMListBox::MAX_LINES);
  EXPECT_EQ(item(0), "<font bgcolor = \"#008833\" color = \"#FFFFFF\">line " +
                         std::to_string(next - THTMListBox::MAX_LINES) + "</font>");
  EXPECT_EQ(item(THTMListBox::MAX_LINES - 1),
            "<font bgcolor = \"#008833\" color = \"#FFFFFF\">line " + std::to_string(next - 1) + "</font>");
  std::sort(early.begin(), early.end());
  std::sort(late.begin(), late.end());
  // Medians of five rounds; a list that grows with its lines is many times slower.
  EXPECT_LT(late[2], 3 * early[2] + 20000) << "ns per line: early " << early[2] << ", late " << late[2];
  // The view shows the lines it holds, the newest at the bottom.
  auto* view = static_cast<QAbstractItemView*>(list->widget());
  EXPECT_EQ(view->model()->data(view->model()->index(0, 0)).toString().contains("line " +
                QString::number(next - THTMListBox::MAX_LINES)), true);
  chat.chat_zero();
  EXPECT_EQ(list->line_count(), 0);
}

// The view takes the lines at the next pass of the event loop, all that came
// meanwhile at once: what it shows then is what the list holds, whatever
// happened between (lines past the full list dropping the oldest, the list
// emptied and filled again).
TEST_F(ChatTest, TheViewTakesTheLinesOfAPassTogether) {
  form->Show();
  auto* view = static_cast<QAbstractItemView*>(list->widget());
  auto row = [&](int r) { return view->model()->data(view->model()->index(r, 0)).toString().toStdString(); };
  auto add = [&](const std::string& text) { chat.chat_msg(0x200, const_cast<char*>(text.c_str())); };
  add("first");
  EXPECT_EQ(view->model()->rowCount(), 0) << "taken in the next pass, not in the tick that adds it";
  QCoreApplication::processEvents();
  ASSERT_EQ(view->model()->rowCount(), 1);
  EXPECT_NE(row(0).find("first"), std::string::npos);
  struct Case {
    const char* what;
    bool clear_first;
    int lines;  // added in one pass after "first" (and the clearing)
  } cases[] = {
      {"a few", false, 3},
      {"past the full list", false, THTMListBox::MAX_LINES + 25},
      {"emptied and filled again", true, 5},
      {"emptied and filled past the full list", true, THTMListBox::MAX_LINES + 7},
  };
  for (const Case& c : cases) {
    if (c.clear_first) chat.chat_zero();
    const int before = list->Items->Count();
    for (int i = 0; i < c.lines; ++i) add("line " + std::to_string(i));
    QCoreApplication::processEvents();
    const int held = list->Items->Count();
    EXPECT_EQ(held, std::min(THTMListBox::MAX_LINES, before + c.lines)) << c.what;
    ASSERT_EQ(view->model()->rowCount(), held) << c.what;
    // Row r shows line r of the list (its text, closed as the rich text closes it).
    auto text_of = [&](int r) { return QString::fromStdString(item(r)).section('>', 1).section('<', 0, 0).toStdString(); };
    for (int r : {0, held / 2, held - 1})
      EXPECT_NE(row(r).find(text_of(r) + "</span>"), std::string::npos)
          << c.what << ", row " << r << ": " << row(r) << " for " << item(r);
    EXPECT_EQ(text_of(held - 1), "line " + std::to_string(c.lines - 1)) << c.what;
  }
  // Asked before the next pass, the list brings its view up to date.
  add("asked at once");
  EXPECT_EQ(list->line_count(), THTMListBox::MAX_LINES);
  EXPECT_NE(row(THTMListBox::MAX_LINES - 1).find("asked at once"), std::string::npos);
  chat.chat_zero();
}

namespace {
int menu_fn() { return 0; }
sMenu_Function_Item menu_item(const char* caption, const char* category) {
  sMenu_Function_Item m{};
  strncpy(m.caption, caption, sizeof m.caption - 1);
  m.function = menu_fn;
  m.category = category;
  return m;
}
}  // namespace

TEST_F(DevelopmentMenus, CategoriesAndAFullList) {
  static const char own[] = "MGRP_lang";
  set_development_menu_cat("MGRP_Names");
  sMenu_Function_Item a = menu_item("Names", nullptr);
  sMenu_Function_Item b = menu_item("Lang", own);
  EXPECT_EQ(add_development_menu_item(&a), 0);
  add_development_menu_item(&b);
  EXPECT_STREQ(a.category, "MGRP_Names");  // the caller's record takes it too
  set_development_menu_cat("MGRP_BACKUP");
  sMenu_Function_Item c = menu_item("Backup App_Dir", nullptr);
  add_development_menu_item(&c);
  ASSERT_EQ(num_in_buffer(&buf_Integration_Functions), 3);
  auto at = [](int i) { return static_cast<sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, i)); };
  EXPECT_STREQ(at(0)->category, "MGRP_Names");
  EXPECT_EQ(at(1)->category, own);
  EXPECT_STREQ(at(2)->category, "MGRP_BACKUP");
  EXPECT_STREQ(at(2)->caption, "Backup App_Dir");
  for (int i = 3; i < 205; ++i) {
    sMenu_Function_Item m = menu_item("more", nullptr);
    add_development_menu_item(&m);
  }
  EXPECT_EQ(num_in_buffer(&buf_Integration_Functions), 200);
  EXPECT_STREQ(at(0)->caption, "Names");  // the first ones stay

  int table[3] = {1, 2, 3};
  sLayered_Menu layered[1] = {{0, 0, "Cell"}};
  EXPECT_EQ(set_engineering_menu(table, 3), 0);
  set_layered_engineering_menu(layered, 1);
  set_simple_engineering_menu(layered, 1);
  EXPECT_EQ(set_layered_setup_menu(layered, 1), 0);
  EXPECT_EQ(eng_list, table);
  EXPECT_EQ(num_in_eng_list, 3);
  EXPECT_EQ(mlist_menu, layered);
  EXPECT_EQ(num_in_simple_operator_menu, 1);
}

TEST(NamedNodes, LookupByNameAndKey) {
  zero_tnodes();
  EXPECT_EQ(get_already_info(5), nullptr);
  auto add = [](int key, const char* name) {
    sTNode n{};
    n.key = key;
    strncpy(n.name, name, sizeof n.name - 1);
    add_to_buffer(&tx_TNODE, &n);
  };
  add(10, "ten");
  EXPECT_EQ(get_already_info(1)->key, 10);  // the only node
  add(20, "twenty");
  add(30, "thirty");
  EXPECT_EQ(is_already_node("twenty"), 1);
  EXPECT_EQ(is_already_node("forty"), 0);
  EXPECT_EQ(get_already_info(5), nullptr);  // the first is greater
  EXPECT_EQ(get_already_info(10)->key, 10);
  EXPECT_EQ(get_already_info(25)->key, 20);
  EXPECT_EQ(get_already_info(99)->key, 30);
  zero_tnodes();
  EXPECT_EQ(is_already_node("ten"), 0);
}

TEST_F(ChatTest, LocationsAndLines) {
  double pos[3] = {100.7, -20.2, 5.9};
  sMatrix loc = matrix_create_4x4_unit_trans("P", nullptr, nullptr, pos);
  loc.config = 3;
  chat.chat_msg_loc(0, "Place", loc);
  chat.chat_msg_xy_loc(0, "Pick", loc);
  loc.valid = 0;
  chat.chat_msg_loc(0, "Place", loc);
  chat.chat_msg_xy_loc(0, "Pick", loc);
  sLine line{};
  line.gradient = 1;
  line.intercept = 2;
  line.valid = LINE_VALID;
  chat.chat_msg_line(0, "Edge", line);
  line.valid = 0;
  chat.chat_msg_line(0, "Edge", line);
  const char* expected[] = {"Place 100,-20,5, 0,0,0, 3 OK", "Pick 100,-20 OK", "Place INVALID LOC",
                            "Pick INVALID LOC", "Edge Gradient   1.0 Eqc   2.0 Angle  45.0 OK",
                            "Edge INVALID LINE"};
  ASSERT_EQ(list->Items->Count(), 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(item(i), std::string(" <font color = \"#FFCCAA\">") + expected[i] + "</font>") << i;
}
