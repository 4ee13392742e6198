// The code entry as a user at the keyboard meets it: the cursor waits in the
// entry, Enter is OK and Escape cancels, a right-to-left language turns the
// entry and its lines round; and the touch keyboard types into it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <cctype>
#include <functional>
#include <string>

#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/store/operator_change.h"
#include "app/store/users.h"
#include "app/shell/trace.h"
#include "shared/lang_text.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/operator_screens/demo_screens.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;
using operator_screens_test::when_entry_shown;

QPushButton* touch_key(const char* name) {
  return front->PopKeys->widget()->findChild<QPushButton*>(name);
}

class LogOnDialog : public operator_screens_test::DemoCellTest {
 protected:
  void SetUp() override {
    DemoCellTest::SetUp();
    if (current_language != 0) set_language(0);
    set_operator(nullptr);
  }
};

TEST_F(LogOnDialog, TheCodeIsTypedAtOnceAndEnterLogsOn) {
  bool focused = false;
  when_entry_shown([&] {
    focused = QApplication::focusWidget() == dlog_number->Edit->widget();
    save_grab(dlog_number->widget(), "log_on_dialog");
    QTest::keyClicks(QApplication::focusWidget(), "2222");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  log_on_user("Technician");
  EXPECT_TRUE(focused) << "the cursor is in the code entry";
  EXPECT_STREQ(operator_item.Name, "Technician");
}

TEST_F(LogOnDialog, EscapeCancels) {
  when_entry_shown([] {
    QTest::keyClicks(QApplication::focusWidget(), "3333");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  log_on_user("Engineer");
  EXPECT_FALSE(dlog_number->widget()->isVisible());
  EXPECT_STREQ(operator_item.Name, "");
}

TEST_F(LogOnDialog, InARightToLeftLanguageTheEntryReadsRightToLeft) {
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  Qt::LayoutDirection entry = Qt::LeftToRight, hint = Qt::LeftToRight;
  when_entry_shown([&] {
    entry = dlog_number->Edit->widget()->layoutDirection();
    hint = dlog_number->lab_2->widget()->layoutDirection();
    save_grab(dlog_number->widget(), "log_on_dialog_hebrew");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  log_on_user("Engineer");
  EXPECT_EQ(entry, Qt::RightToLeft);
  EXPECT_EQ(hint, Qt::RightToLeft);
  EXPECT_EQ(dlog_number->Edit->BiDiMode, bdRightToLeft);
  EXPECT_EQ(dlog_number->lab_2->BiDiMode, bdRightToLeft);
}

// The touch keyboard has what a QWERTY touch keyboard has; its Enter is the
// dialog's OK like the real key.
TEST_F(LogOnDialog, TheTouchKeyboardTypesShiftsErasesAndEnters) {
  for (const char* name : {"key_backspace", "key_space", "key_enter", "key_shift"})
    ASSERT_NE(touch_key(name), nullptr) << name;
  front->ToolButton7Click(front->ToolButton7);
  ASSERT_TRUE(front->PopKeys->Visible());
  save_grab(front->PopKeys->widget(), "touch_keyboard");
  std::string typed, named;
  when_entry_shown([&] {
    auto* keys = front->PopKeys->widget();
    auto letter = [keys](const char* k) {
      for (QPushButton* b : keys->findChildren<QPushButton*>())
        if (b->text() == k) return b->click();
      ADD_FAILURE() << "no key " << k;
    };
    // A key shows what it types: small letters, capitals after Shift.
    letter("a");
    touch_key("key_shift")->click();
    letter("B");
    letter("c");
    touch_key("key_space")->click();
    letter("d");
    touch_key("key_backspace")->click();
    typed = to_text(dlog_number->Edit->Text);
    // Every character an item's name may hold.
    dlog_number->Edit->Text = String("");
    for (const char c : std::string("Test_Boxes-2.a")) {
      if (std::isupper(static_cast<unsigned char>(c))) touch_key("key_shift")->click();
      letter(std::string(1, c).c_str());
    }
    named = to_text(dlog_number->Edit->Text);
    dlog_number->Edit->Text = String("1111");
    touch_key("key_enter")->click();
  });
  log_on_user("Operator");
  front->ToolButton7Click(front->ToolButton7);
  EXPECT_EQ(typed, "aBc ");
  EXPECT_EQ(named, "Test_Boxes-2.a");
  EXPECT_STREQ(operator_item.Name, "Operator");
}

}  // namespace
