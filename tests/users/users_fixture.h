// What the user tests share: a small installation in a temporary folder
// (working folder, logs, the Users folder of the store), the program's
// windows offscreen with the trace on, and a driver that answers the code
// entry dialog as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "shared/store_item.h"

namespace users_test {

// One answer to the code entry: the text typed before OK, or CANCEL.
extern const char* const CANCEL;

// Answers every showing of the code entry with the next of the answers (a
// showing beyond them is cancelled), and notes the hint line and whether the
// picture of a wrong code was asked for.
class CodeDialogs {
 public:
  // before runs at each showing, before the answer is typed.
  explicit CodeDialogs(std::vector<std::string> answers, std::function<void()> before = {});
  ~CodeDialogs();
  int shown() const { return shown_; }
  const std::vector<std::string>& hints() const { return hints_; }
  // What the code field held at each showing, before anything was typed.
  const std::vector<std::string>& shown_texts() const { return shown_texts_; }

 private:
  void step();
  std::vector<std::string> answers_;
  std::function<void()> before_;
  std::vector<std::string> hints_;
  std::vector<std::string> shown_texts_;
  int shown_ = 0;
  QTimer timer_;
};

class UsersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;

  // Writes an Operators item file into the Users folder.
  void write_user(const std::string& name, const std::string& code, const std::string& type,
                  const std::string& version = "3.3484");
  // Loads the Operators group from its folder.
  void load_users();
  std::string user_file(const std::string& name) const;
  // The event-log records "|type,name| subject|..." of the general log.
  std::vector<std::string> log_records() const;
  // Every trace line written since the test began.
  std::vector<std::string> trace_lines() const;

  QTemporaryDir dir;
  std::string root, users;
};

std::string read_file(const std::string& path);
// The text after "Code: " in an item file.
std::string stored_code(const std::string& file_text);

}  // namespace users_test
