/*
 * Lets the object commands run against real files and real dialogs with nobody at the screen.
 * ObjectStore copies the fixture, puts test_group into its slot of Any_Groups and loads it; from
 * then on record_event turns the group's callbacks into lines of the shared events list.
 * ScriptedUser runs a timer that keeps firing while a command waits in a modal dialog, and poll()
 * answers what is open with the next scripted answer. A ScriptedUser must therefore be created
 * before the command it answers for. The group, the events and the probe are globals, which SetUp
 * resets for each test.
 */
#include "tests/object_commands/object_test_support.h"

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/shell/dialogs.h"
#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace object_test {

std::vector<std::string> events;
std::function<void(long code, sUser* item)> event_probe;

namespace {

// A null text leaves the space behind the event name, so a reload is recorded as "GROUP_LOADED "
// with a trailing blank, and the tests compare against that. The probe runs first and so sees the
// list without the current event.
long record_event(const char* text, long code, sUser* item) {
  if (event_probe) event_probe(code, item);
  std::string line = event_name(code) + " " + (text ? text : "");
  if (item) line += std::string(" [") + item->Name + "]";
  events.push_back(line);
  return 0;
}

sTitles point_columns[] = {
    {"X.", "X.", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Y.", "Y.", nullptr, nullptr, 0, 0, nullptr, 0},
};
// The last number of the Points row is the length of point_columns; a column added there needs it
// raised as well.
sTitles test_fields[] = {
    {"Type:", "Type:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Speed:", "Speed:", nullptr, nullptr, TYPE_INTEGER, 0, nullptr, 0},
    {"Points:", "Points:", nullptr, nullptr, TYPE_TABLE, 0, point_columns, 2},
};
sLangText test_buttons[] = {{"Teach_All", "Teach All"}, {"Check_All", "Check All"}};

}  // namespace

// The values are matched to the members of sAny_Group by position, so a member added to that
// struct shifts everything after it. The field count follows test_fields by itself, but the 2
// after test_buttons has to be kept in step by hand.
sAny_Group test_group = {"Cell_Things", {"Cell_Things", "Cell Things", nullptr, nullptr, 0, {}},
                         "STUB\\Cell_Things", record_event, nullptr, test_fields,
                         sizeof test_fields / sizeof test_fields[0], nullptr, 0, test_buttons,
                         2, GROUP_SUB_FOLDERS, TEST_GROUP, "",
                         heap_buffer("Cell_Things", sizeof(sUser), 0)};

std::string event_name(long code) {
  switch (code) {
    case GUI_LOADED: return "LOADED";
    case GUI_DELETE: return "DELETE";
    case GUI_CALC: return "CALC";
    case GUI_TEACH: return "TEACH";
    case GUI_BUTTON: return "BUTTON";
    case GUI_SELECTED: return "SELECTED";
    case GUI_GROUP_LOADED: return "GROUP_LOADED";
    case GUI_CREATED: return "CREATED";
    case GUI_FLIP_PAGE: return "FLIP_PAGE";
    default: return "code " + std::to_string(code);
  }
}

std::vector<std::string> events_but_loads() {
  std::vector<std::string> out;
  // The blank in "LOADED " belongs to the match, and both tests are anchored at the start:
  // "GROUP_LOADED" does contain LOADED, but not at position 0, so it needs its own test.
  for (const std::string& e : events)
    if (e.rfind("LOADED ", 0) != 0 && e.rfind("GROUP_LOADED", 0) != 0) out.push_back(e);
  return out;
}

int group_loads() {
  return static_cast<int>(std::count_if(events.begin(), events.end(), [](const std::string& e) {
    return e.rfind("GROUP_LOADED", 0) == 0;
  }));
}

ScriptedUser::ScriptedUser(std::initializer_list<Answer> answers) : answers_(answers) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [this] { poll(); });
  timer->start();
  timer_ = timer;
}

// The header holds the timer as void* and so needs no Qt type. The cast back is required for the
// right destructor to run, and deleting the timer ends the calls into this object, whose address
// the connected lambda holds.
ScriptedUser::~ScriptedUser() { delete static_cast<QTimer*>(timer_); }

// Handles at most one question per tick, looking for the text entry first, then a file chooser,
// then a message box. Answers are matched to questions by order alone, so one question too many
// shifts all later answers.
void ScriptedUser::poll() {
  // Null once the script is used up; each branch below then cancels its question, so a command
  // does not hang on it.
  const Answer* answer = next_ < answers_.size() ? &answers_[next_] : nullptr;
  // An answered entry keeps its result until it is opened again.
  if (dlog_number && dlog_number->Visible && dlog_number->ModalResult == mrNone) {
    asked.push_back("ask " + std::string(to_text(dlog_number->Caption)) + " [" +
                    to_text(dlog_number->Edit->Text) + "]");
    if (answer && answer->kind == Answer::Text) {
      dlog_number->Edit->Text = String(answer->text.c_str());
      QTest::mouseClick(dlog_number->but_ok->widget(), Qt::LeftButton);
    } else {
      // A scripted cancel is expected; an exhausted script or an answer of another kind, such as
      // Yes for a text entry, cancels the entry too but is counted.
      if (!answer || answer->kind != Answer::CancelText) unexpected++;
      dlog_number->ModalResult = mrCancel;
      dlog_number->widget()->close();  // the close box
    }
    // Advances even past the end of the script. With two answers and three questions next_ becomes
    // 3, so all_used() is false as well as unexpected being 1.
    next_++;
    return;
  }
  if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      chooser && chooser->isVisible() && !chooser->property("answered").toBool()) {
    // The chooser can still be the active window at the next tick, and the mark keeps it from
    // taking a second answer.
    chooser->setProperty("answered", true);
    asked.push_back("file");
    next_++;
    if (answer && answer->kind == Answer::File) {
      // The path typed in full, as an engineer would.
      if (auto* edit = chooser->findChild<QLineEdit*>("fileNameEdit"))
        edit->setText(QString::fromStdString(answer->text));
      else
        chooser->selectFile(QString::fromStdString(answer->text));
      // Queued, so the chooser closes from the event loop after poll() has returned, not in the
      // middle of it.
      QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
    } else {
      unexpected++;
      QMetaObject::invokeMethod(chooser, "reject", Qt::QueuedConnection);
    }
    return;
  }
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible() || box->property("answered").toBool()) return;
  box->setProperty("answered", true);
  asked.push_back("box " + box->text().toStdString());
  QMessageBox::StandardButton pressed = QMessageBox::NoButton;
  if (answer) {
    switch (answer->kind) {
      case Answer::Ok: pressed = QMessageBox::Ok; break;
      case Answer::Cancel: pressed = QMessageBox::Cancel; break;
      case Answer::Yes: pressed = QMessageBox::Yes; break;
      case Answer::No: pressed = QMessageBox::No; break;
      default: break;
    }
  }
  // button() gives null when the box does not offer the scripted button. That case joins the
  // missing answer below: counted as unexpected and left through the escape button.
  QAbstractButton* button = pressed != QMessageBox::NoButton ? box->button(pressed) : nullptr;
  if (button == nullptr) {
    unexpected++;
    button = box->escapeButton();
  }
  next_++;
  if (button) QTest::mouseClick(button, Qt::LeftButton);
}

void ObjectStore::SetUp() {
  ensure_application();
  store_test::record_host();
  folder = store_test::fresh_folder() / "Cell_Things";
  store_test::copy_fixture("objects", folder);
  saved_slot_ = Any_Groups[TEST_GROUP];
  Any_Groups[TEST_GROUP] = &test_group;
  str_set(test_group.folder, folder.c_str(), sizeof test_group.folder);
  // Cleared before the load, which already sends events: a probe left by an earlier test could
  // refer to that test's dead locals.
  event_probe = nullptr;
  load_group_items(&test_group, TEST_GROUP);
  // Comes last, so a test starts with an empty list and sees only the events it causes.
  events.clear();
}

// The edits a test left on the object tab go with its group: the next test's
// tab asks nothing about them.
void ObjectStore::TearDown() {
  object_edits_unsaved = 0;
  Any_Groups[TEST_GROUP] = saved_slot_;
}

std::vector<std::string> ObjectStore::item_names() const {
  std::vector<std::string> names;
  for (int i = 0;; i++) {
    auto* item = static_cast<sUser*>(position_in_buffer(&test_group.items, i));
    if (item == nullptr) break;
    if (item->is_folder) continue;
    std::string folder_part = item->folder;
    // An item in the group's own folder gives its bare name, one in a subfolder "Tools/Gripper".
    names.push_back(folder_part.empty() ? item->Name : folder_part + "/" + item->Name);
  }
  return names;
}

std::vector<std::string> ObjectStore::flashes() const {
  return store_test::traces_starting("Flashing ");
}

std::vector<std::string> ObjectStore::files() const {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    out.push_back(fs::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
  // The directory iterator promises no order, so the list is sorted to make it comparable.
  std::sort(out.begin(), out.end());
  return out;
}

// A file that cannot be opened reads as an empty text, the same as an empty file; tests that need
// the difference check existence too.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_picture(const fs::path& p, const char* format) {
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
  ASSERT_TRUE(image.save(QString::fromStdString(p.string()), format)) << p;
}

}  // namespace object_test
