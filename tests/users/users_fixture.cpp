#include "tests/users/users_fixture.h"

#include <QDir>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/store/operator_change.h"
#include "app/program/program.h"
#include "app/program/start_up.h"
#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/store_groups.h"
#include "app/store/users.h"
#include "shared/folders.h"
#include "shared/periodic_tasks.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"
#include "tests/vcl/offscreen_app.h"

namespace users_test {

const char* const CANCEL = "\x1b";

CodeDialogs::CodeDialogs(std::vector<std::string> answers, std::function<void()> before)
    : answers_(std::move(answers)), before_(std::move(before)) {
  if (!dlog_number) new Tdlog_number(Application);
  QObject::connect(&timer_, &QTimer::timeout, [this] { step(); });
  timer_.start(20);
}

CodeDialogs::~CodeDialogs() { timer_.stop(); }

// A showing is new while the dialog is on screen and has no result yet (the
// dialog keeps its result until it is shown again).
void CodeDialogs::step() {
  TForm* d = dlog_number;
  if (!d || d->widget()->isHidden() || d->ModalResult != mrNone) return;
  hints_.push_back(to_text(dlog_number->lab_2->Caption));
  shown_texts_.push_back(to_text(dlog_number->Edit->Text));
  const size_t n = static_cast<size_t>(shown_++);
  if (before_) before_();
  if (n >= answers_.size() || answers_[n] == CANCEL) {
    d->widget()->close();
    return;
  }
  EXPECT_EQ(dlog_number->Edit->PasswordChar, L'*');
  // Typed as a person types: into whatever the field holds when it opens.
  dlog_number->Edit->widget()->setFocus();
  QTest::keyClicks(dlog_number->Edit->widget(), QString::fromStdString(answers_[n]));
  QTest::mouseClick(dlog_number->but_ok->widget(), Qt::LeftButton);
}

void UsersTest::SetUpTestSuite() {
  ensure_application();
  // One set of program windows for every suite of the program: the users'
  // tab is built once, on the main window shown first.
  if (front == nullptr) create_program_windows();
  start_up_done = 1;  // the tests set up what they need themselves
  front->SetBounds(0, 0, 1024, 768);
  register_host_callbacks();
  prance_init();
}

void UsersTest::SetUp() {
  root = dir.path().toStdString();
  QDir(dir.path()).mkpath("bin");
  QDir(dir.path()).mkpath("logs");
  QDir(dir.path()).mkpath("DATA/Users");
  users = root + "/DATA/Users";
  str_set(WORKING_DIRECTORY, (root + "/bin").c_str(), TEXT_SIZE);
  str_set(Any_Groups[GRP_OPERATORS]->folder, users.c_str(), GROUP_FOLDER_SIZE);
  // Nobody is logged on, without a log-off record of a user a case before
  // left on in this case's log.
  std::memset(static_cast<void*>(&operator_item), 0, sizeof(sUser));
  set_operator(nullptr);
  clear_code_failures();
  // Every trace line is kept from here on.
  Win_Ongo->Visible = true;
  ongo_trace_on = 1;
  ongo_clear_list();
}

void UsersTest::write_user(const std::string& name, const std::string& code,
                           const std::string& type, const std::string& version) {
  std::ofstream(user_file(name)) << "-{-----------------------------------------------------\n"
                                 << "Name:  " << name << "\n"
                                 << "Setup_Version:  " << version << "\n"
                                 << "Setup_By:  Installer\n"
                                 << "Obj_ID:  1\n"
                                 << "Notes: test user\n"
                                 << "Code: " << code << "\n"
                                 << "Type: " << type << "\n"
                                 << "-}-----------------------------------------------------\n\n";
}

void UsersTest::load_users() { load_group_items(Any_Groups[GRP_OPERATORS], GRP_OPERATORS); }

std::string UsersTest::user_file(const std::string& name) const {
  return users + "/" + name + ".txt";
}

std::vector<std::string> UsersTest::log_records() const {
  std::ifstream in(root + "/logs/log.txt");
  std::vector<std::string> r;
  for (std::string l; std::getline(in, l);) r.push_back(l.substr(l.find('|', l.find('|') + 1)));
  return r;
}

std::vector<std::string> UsersTest::trace_lines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < num_in_buffer(&ongo_lines); i++)
    lines.push_back(static_cast<const sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text);
  return lines;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string stored_code(const std::string& file_text) {
  const size_t at = file_text.find("\nCode: ");
  if (at == std::string::npos) return "<none>";
  const size_t start = at + 7;
  return file_text.substr(start, file_text.find('\n', start) - start);
}

}  // namespace users_test
