// The demo's event log across language changes: the records written after
// a change name their types with the texts of the language then current.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/shell/lang_choice.h"
#include "app/store/operator_change.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/store/users.h"
#include "app/shell/trace.h"
#include "shared/lang_text.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

// The records of the general log without their date and time.
std::vector<std::string> log_tails(const fs::path& root) {
  std::ifstream in(root / "logs" / "log.txt");
  std::vector<std::string> tails;
  for (std::string l; std::getline(in, l);) tails.push_back(l.substr(l.find('|', l.find('|') + 1)));
  return tails;
}

TEST(DemoEventLog, TypeNamesStayRightAcrossLanguageChanges) {
  const fs::path root = start_demo_cell();
  const size_t before = log_tails(root).size();
  // To Hebrew and back, the way the flag does it, with the engineer's
  // log-off in Hebrew and the operator's log-on and off in English: each
  // record names its type in the language of its moment.
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  set_operator(nullptr);
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "English");
  set_operator(get_item_by_name(GRP_OPERATORS, "Operator"));
  set_operator(nullptr);
  const std::vector<std::string> tails = log_tails(root);
  ASSERT_EQ(tails.size(), before + 3);
  EXPECT_EQ(std::vector<std::string>(tails.begin() + before, tails.end()),
            (std::vector<std::string>{"|9,משתמש התנתק| |0| Engineer| ",
                                      "|8,User On| |0| Operator| ",
                                      "|9,User Off| |0| Operator| "}));
}

}  // namespace
