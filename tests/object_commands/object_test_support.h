// What the object command tests share: a small store group over a copy of
// the fixture store whose callback records every event it receives, and a
// user who answers the modal questions (text entry, OK/Cancel, Yes/No) in
// the order a test scripts them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shared/store_item.h"

namespace object_test {

namespace fs = std::filesystem;

// The slot the test group takes in Any_Groups while a test runs.
constexpr int TEST_GROUP = 2;

// Events the group callback received: "<event name> <text> [<item name>]".
extern std::vector<std::string> events;
// Called with each event before it is recorded, when set (cleared by every
// test's set-up).
extern std::function<void(long code, sUser* item)> event_probe;
// The name of an event code ("CREATED", "LOADED", ...).
std::string event_name(long code);
// The group events without GUI_LOADED and GUI_GROUP_LOADED, which each
// reload adds; and the reloads, counted by their GUI_GROUP_LOADED.
std::vector<std::string> events_but_loads();
int group_loads();

extern sAny_Group test_group;

// One answer of the scripted user.
struct Answer {
  enum Kind { Text, CancelText, Ok, Cancel, Yes, No, File } kind;
  std::string text = {};  // for Text and File: what is typed
};

// Answers the modal questions as they open. Each question asked is kept
// as "ask <caption> [<start text>]", "box <text>" or "file"; a question beyond the
// script is cancelled and counted as unexpected.
class ScriptedUser {
 public:
  ScriptedUser(std::initializer_list<Answer> answers = {});
  void then(const Answer& answer) { answers_.push_back(answer); }
  ~ScriptedUser();
  std::vector<std::string> asked;
  int unexpected = 0;
  bool all_used() const { return next_ == answers_.size(); }

 private:
  void poll();
  std::vector<Answer> answers_;
  size_t next_ = 0;
  void* timer_;
};

// Sets up the host that records traces and warnings, puts the test group
// into its slot over a fresh copy of the fixture store and loads it.
class ObjectStore : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The group's folder and a file in it.
  fs::path folder;
  fs::path file(const std::string& name) const { return folder / name; }
  // The names of the items loaded now, in ring order ("Tools/Gripper").
  std::vector<std::string> item_names() const;
  // The texts flashed in the message line, in order.
  std::vector<std::string> flashes() const;
  // All files under the group's folder, relative, sorted.
  std::vector<std::string> files() const;

 private:
  sAny_Group* saved_slot_ = nullptr;
};

std::string read_all(const fs::path& p);
// A small real picture file.
void write_picture(const fs::path& p, const char* format);

}  // namespace object_test
