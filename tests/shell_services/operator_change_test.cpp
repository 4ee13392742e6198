// Logging users on and off: the log-on and log-off records of the event log
// and the engineering pages that follow the level, on real screens of the
// main window.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "app/screens/screens.h"
#include "app/store/dev_tree.h"
#include "app/shell/event_log.h"
#include "app/shell/front.h"
#include "app/store/operator_change.h"
#include "app/store/item_lookup.h"
#include "app/store/store_browser.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/text_utils.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// The development tree and the variables page are the real ones, built by
// the first log-on of a user above level 3.
sScreen& dtree = development_tree_screen;
sScreen& showv = show_variables_screen;

class OperatorChange : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ensure_application();
    new Tfront(nullptr);
    front->SetBounds(0, 0, 1024, 768);
    link_library_groups();
  }
  QTemporaryDir dir;
  std::string log;
  void SetUp() override {
    QDir(dir.path()).mkpath("bin");
    QDir(dir.path()).mkpath("logs");
    str_set(WORKING_DIRECTORY, (dir.path() + "/bin").toUtf8().constData(), TEXT_SIZE);
    log = (dir.path() + "/logs/log.txt").toStdString();
    set_operator(nullptr);
    std::remove(log.c_str());
  }
  sUser user(const char* name, const char* type) {
    sUser u{};
    fillin_empty_obj(Any_Groups[GRP_OPERATORS], GRP_OPERATORS, &u, name);
    s1P* slot = item_slot(&u, OPERATOR_FIELD_TYPE);
    if (slot) str_set(slot->value, type, sizeof slot->value);
    return u;
  }
  std::vector<std::string> records() {
    std::ifstream in(log);
    std::vector<std::string> r;
    for (std::string l; std::getline(in, l);) r.push_back(l.substr(l.find('|', l.find('|') + 1)));
    return r;
  }
};

}  // namespace

TEST_F(OperatorChange, PagesFollowTheLevel) {
  struct Case {
    const char* type;
    int level;
    bool dtree_showv, infos;
  };
  const Case cases[] = {{"System Developer", 4, true, true},
                        {"Site Engineer", 2, false, true},
                        {"Operator", 0, false, false},
                        {"Cleaner", -1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    sUser u = user("U", c.type);
    set_operator(&u);
    EXPECT_EQ(current_user_level(), c.level);
    EXPECT_EQ(dtree.tab_sheet->TabVisible, c.dtree_showv);
    EXPECT_EQ(showv.tab_sheet->TabVisible, c.dtree_showv);
    // The store browser is built on its first showing.
    ASSERT_NE(info_screen.tab_sheet, nullptr);
    EXPECT_EQ(info_screen.tab_sheet->TabVisible, c.infos);
  }
  set_operator(nullptr);
  EXPECT_EQ(current_user_level(), -1);
  EXPECT_FALSE(info_screen.tab_sheet->TabVisible);
}

TEST_F(OperatorChange, LogOnAndOffRecords) {
  set_operator(nullptr);  // nobody logged on: no record
  sUser a = user("Anna", "Operator"), b = user("Ben", "Site Engineer");
  set_operator(&a);
  set_operator(&b);  // replaces Anna without a log-off record for her
  set_operator(nullptr);
  EXPECT_EQ(records(), (std::vector<std::string>{"|8,ev_user_on| |0| Anna| ",
                                                 "|8,ev_user_on| |0| Ben| ",
                                                 "|9,ev_user_off| |0| Ben| "}));
}
