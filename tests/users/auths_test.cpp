// Authorisation checks against an Auths item loaded from a temporary store:
// every user level (nobody, an unknown type, 0 to 4) against every kind of
// check, the refusal texts in the main window's message line, and the
// answers without an Auths item.
#include <gtest/gtest.h>

#include <QDir>
#include <fstream>
#include <functional>
#include <string>

#include "app/shell/front.h"
#include "app/shell/message_line.h"
#include "app/store/operator_change.h"
#include "app/shell/trace.h"
#include "app/store/auths.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "tests/users/users_fixture.h"

using namespace users_test;

namespace {

class AuthsTest : public UsersTest {
 protected:
  void SetUp() override {
    UsersTest::SetUp();
    QDir(dir.path()).mkpath("DATA/Auths");
    const std::string auths = root + "/DATA/Auths";
    str_set(Any_Groups[GRP_AUTHS]->folder, auths.c_str(), GROUP_FOLDER_SIZE);
    std::ofstream(auths + "/Plant.txt") << "-{-----------------------------------------------------\n"
                                        << "Name:  Plant\n"
                                        << "Setup_Version:  3.3484\n"
                                        << "Obj_ID:  1\n"
                                        << "Notes: \n"
                                        << "Run_Screens: \n"
                                        << "Setup_Screens: Site Engineer\n"
                                        << "Log_Screens: Cleaner\n"
                                        << "Robot_Speed: Site Technician\n"
                                        << "-}-----------------------------------------------------\n\n";
    load_group_items(Any_Groups[GRP_AUTHS], GRP_AUTHS);
  }

  // Makes a user of that type current; null: nobody.
  void log_on_type(const char* type) {
    if (type == nullptr) {
      set_operator(nullptr);
      return;
    }
    sUser u{};
    fillin_empty_obj(Any_Groups[GRP_OPERATORS], GRP_OPERATORS, &u, "Tester");
    str_set(item_slot(&u, OPERATOR_FIELD_TYPE)->value, type, SLOT_VALUE_SIZE);
    set_operator(&u);
  }

  // The answer of the check and the message it flashed ("" for none).
  template <class Check>
  std::pair<int, std::string> ask(Check check) {
    front->msg1->Caption = String("");
    const int answer = check();
    return {answer, to_text(front->msg1->Caption)};
  }
};

const sLangText log_screens = {"log_screens:", "Log_Screens:"};
const sLangText setup_screens = {"Setup_Screens:", "Setup_Screens:"};
const sLangText other_screens = {"Other_Screens:", "Other_Screens:"};

// The user types of the table's rows: nobody, an unknown type, levels 0 to 4.
const char* const row_types[] = {nullptr,         "Cleaner",           "Operator",
                                 "Site Technician", "Site Engineer",   "System Integrator",
                                 "System Developer"};

}  // namespace

TEST_F(AuthsTest, EveryLevelAgainstEveryCheck) {
  ASSERT_EQ(take_auths_item("PLANT"), 1);
  const std::string N = AUTH_REFUSED_NOBODY, L = AUTH_REFUSED_TOO_LOW;
  const struct {
    const char* what;
    std::function<int()> check;
    int granted[7];  // by row type
  } checks[] = {
      // "Setup_Screens: Site Engineer"
      {"for setup", [] { return is_authorized_for_setup(); }, {0, 0, 0, 0, 1, 1, 1}},
      // slot 3 "Robot_Speed: Site Technician"
      {"slot 3", [] { return is_authorized_nth(AUTHS_FIELD_ROBOT_SPEED, 1); }, {0, 0, 0, 1, 1, 1, 1}},
      // slot 0 left empty: no requirement stated, the engineer's level
      {"slot 0", [] { return is_authorized_nth(AUTHS_FIELD_RUN_SCREENS, 1); }, {0, 0, 0, 0, 1, 1, 1}},
      // a text that is no user type: nobody either; the key's case does not count
      {"by key", [] { return is_authorized(&log_screens, 1); }, {0, 0, 0, 0, 0, 0, 0}},
      {"slot 2 by number", [] { return is_authorized_nth(AUTHS_FIELD_LOG_SCREENS, 1); }, {0, 0, 0, 0, 0, 0, 0}},
      {"setup by key", [] { return is_authorized(&setup_screens, 1); }, {0, 0, 0, 0, 1, 1, 1}},
      // a key the item lacks: the engineer's level
      {"missing key", [] { return is_authorized(&other_screens, 1); }, {0, 0, 0, 0, 1, 1, 1}},
      {"required type", [] { return check_user_level("System Integrator", 1); }, {0, 0, 0, 0, 0, 1, 1}},
      {"null requirement", [] { return check_user_level(nullptr, 1); }, {0, 0, 0, 0, 1, 1, 1}},
      {"blank requirement", [] { return check_user_level(" \t", 1); }, {0, 0, 0, 0, 1, 1, 1}},
  };
  for (const auto& c : checks) {
    for (int r = 0; r < 7; r++) {
      SCOPED_TRACE(std::string(c.what) + " / " + (row_types[r] ? row_types[r] : "nobody"));
      log_on_type(row_types[r]);
      const auto [answer, message] = ask(c.check);
      EXPECT_EQ(answer, c.granted[r]);
      EXPECT_EQ(message, answer ? "" : r == 0 ? N : L);
    }
  }
}

// A fresh installation has no Auths item yet: its engineer (and above) can
// still open the set-up screens, everyone below is refused.
TEST_F(AuthsTest, WithoutAnAuthsItemTheEngineersLevelIsNeeded) {
  const int granted[7] = {0, 0, 0, 0, 1, 1, 1};
  for (const char* name : {"", "Nowhere"}) {
    EXPECT_EQ(take_auths_item(name), 0);
    EXPECT_STREQ(auths_item.Name, "");
    for (int r = 0; r < 7; r++) {
      SCOPED_TRACE(std::string(name) + " / " + (row_types[r] ? row_types[r] : "nobody"));
      log_on_type(row_types[r]);
      EXPECT_EQ(is_authorized_for_setup(), granted[r]);
      EXPECT_EQ(is_authorized_nth(AUTHS_FIELD_ROBOT_SPEED, 0), granted[r]);
      EXPECT_EQ(is_authorized(&log_screens, 0), granted[r]);
    }
  }
}

TEST_F(AuthsTest, SilentChecksShowNothingAndTheCopyStaysAsTaken) {
  ASSERT_EQ(take_auths_item("Plant"), 1);
  for (const char* type : {static_cast<const char*>(nullptr), "Operator"}) {
    log_on_type(type);
    const auto [answer, message] = ask([] { return is_authorized_nth(AUTHS_FIELD_ROBOT_SPEED, 0); });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(message, "");
  }
  // Editing the store's item changes no answer until the item is taken again.
  str_set(item_slot(get_item_by_name(GRP_AUTHS, "Plant"), AUTHS_FIELD_ROBOT_SPEED)->value, "Operator",
          SLOT_VALUE_SIZE);
  EXPECT_EQ(is_authorized_nth(AUTHS_FIELD_ROBOT_SPEED, 0), 0);
  take_auths_item("Plant");
  EXPECT_EQ(is_authorized_nth(AUTHS_FIELD_ROBOT_SPEED, 0), 1);
  EXPECT_EQ(Auths_Gui_FN("Auths", GUI_LOADED, &auths_item), 0);
}

