// What the operator screen tests share beside the object tab tests' hands.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/palletising/drop_procedure.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_services.h"
#include "app/plant_io/io_display.h"
#include "app/robot/teach_window.h"
#include "app/screens/screens.h"
#include "app/shell/alarms.h"
#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/store/dev_tree.h"
#include "app/store/line_copy.h"
#include "app/store/object_details.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "app/vision/editor/measurement_editor.h"
#include "app/vision/picture_lists.h"
#include "shared/variables.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/dialog_driving.h"
#include "tests/vcl/offscreen_app.h"

namespace operator_screens_test {

// The screen of that name among the main window's pages, or null.
inline sScreen* screen_named(const char* name) {
  for (sScreen* s : screens)
    if (s && std::string(s->name) == name) return s;
  return nullptr;
}

// Runs act once the code entry is up, without touching it first.
inline void when_entry_shown(std::function<void()> act) {
  auto tries = std::make_shared<int>(500);
  auto poll = std::make_shared<std::function<void()>>();
  // The poll holds itself only weakly; each pending timer holds it, so it is
  // released once it has acted or given up.
  *poll = [act, tries, weak = std::weak_ptr<std::function<void()>>(poll)] {
    if (dlog_number && dlog_number->widget()->isVisible() && dlog_number->ModalResult == mrNone) {
      run_for(50);
      act();
      return;
    }
    if (auto again = weak.lock(); again && --*tries > 0) QTimer::singleShot(20, [again] { (*again)(); });
  };
  QTimer::singleShot(20, [poll] { (*poll)(); });
}

// The page of the main window that holds the widget in front.
inline void bring_page_of(QWidget* w) {
  for (int i = 0; i < front->Atabs->PageCount(); i++)
    if (front->Atabs->Pages(i)->widget()->isAncestorOf(w)) front->Atabs->ActivePageIndex = i;
  run_for(30);
}

// Presses the function button of the line's column that runs the function,
// paging with "More" ("++") until it is shown; the column is back on its
// first page after.
inline void press_line_function(int line, const char* function) {
  sLine_Column* column = line_column(line);
  ASSERT_NE(column, nullptr);
  ASSERT_GT(column->button_count, 0);
  bring_page_of(column->buttons[0]->widget());
  auto shown_function = [&](int i) {
    const int k = line_button_page[line] + i;
    return k >= 0 && k < pall_function_button_count && pall_function_buttons[k].function &&
                   column->buttons[i]->Visible.get()
               ? std::string(pall_function_buttons[k].function)
               : std::string();
  };
  bool pressed = false;
  for (int page = 0; page < 10 && !pressed; page++) {
    int more = -1;
    for (int i = 0; i < column->button_count; i++) {
      if (shown_function(i) == function) {
        QTest::mouseClick(column->buttons[i]->widget(), Qt::LeftButton);
        pressed = true;
        break;
      }
      if (shown_function(i) == "++") more = i;
    }
    if (!pressed && more >= 0) QTest::mouseClick(column->buttons[more]->widget(), Qt::LeftButton);
  }
  EXPECT_TRUE(pressed) << function;
  for (int page = 0; page < 10 && line_button_page[line] != 0; page++)
    for (int i = 0; i < column->button_count; i++)
      if (shown_function(i) == "++") {
        QTest::mouseClick(column->buttons[i]->widget(), Qt::LeftButton);
        break;
      }
  run_for(30);
}

// Selects the item in the object tab of its group and presses the group's
// first button ("Edit:", "Show_Ios:").
inline void press_item_button(int group, const char* item) {
  object_tab_test::open_group_in_tab(group);
  object_tab_test::select_tree_item(item);
  run_for(50);
  TAdvGlowButton* button = object_tab_button("mt_Obj_But1");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button->widget(), Qt::LeftButton);
  run_for(50);
}

// A window of the program beside the main window: how a person opens it
// (the form it opened, or null) and how it is closed again.
struct CellWindow {
  const char* name;
  std::function<TForm*()> open;
  std::function<void()> close;
};

// The windows the cell's own work opens, each as a person opens it: the
// dropped-box procedure (the line's "Dropped" button), the alarm window (the
// header's alarm text while the safety door is open), the "Current IO's"
// window (the I/O board's "Show_Ios:"), Copy Line (the development tree's
// "Edit Lines"), the teach window (the "Teach" button of a location's field),
// the measurement editor and the Picture List (the "Edit:" of a measurement
// program and of a picture list).
inline std::vector<CellWindow> cell_windows() {
  auto form = [](auto* f) { return static_cast<TForm*>(f); };
  return {
      {"Dropped Boxes",
       [form] {
         press_line_function(0, "Dropped_Procedure");
         return form(Form_Drop_Proc);
       },
       [] { Form_Drop_Proc->Hide(); }},
      {"Alarms",
       [form] {
         make_variable("Door_Alarm", 0, 1);
         scan_alarm_list();
         run_for(30);
         QTest::mouseClick(front->flash_alarm->widget(), Qt::LeftButton);
         return form(form_alarms);
       },
       [] {
         QTest::mouseClick(form_alarms->but_ok->widget(), Qt::LeftButton);
         make_variable("Door_Alarm", 0, 0);
         scan_alarm_list();
       }},
      {"Current IO's",
       [form] {
         press_item_button(GRP_PC_CARDS, "Sim_IO");
         return form(form_show_ios);
       },
       [] { form_show_ios->Hide(); }},
      {"Copy Line",
       [form] {
         open_development_tree(1);
         TcxTreeList* tree = development_tree_list();
         if (!tree) return static_cast<TForm*>(nullptr);
         bring_page_of(tree->widget());
         for (int n = 0; n < tree->NodeCount(); n++)
           if (auto* item = static_cast<sMenu_Function_Item*>(tree->NodeData(n));
               item && std::string(item->caption) == "Edit Lines")
             tree->SelectNode(n);
         run_for(50);
         return form(Form_Copy_Pall_Line);
       },
       [] { Form_Copy_Pall_Line->Hide(); }},
      {"teach window",
       [form] {
         object_tab_test::open_group_in_tab(GRP_LOCATIONS);
         object_tab_test::select_tree_item("Home");
         run_for(50);
         TAdvStringGrid* details = object_details_grid();
         const int row = object_tab_test::details_row(details, "Location:");
         if (row <= 0) return static_cast<TForm*>(nullptr);
         QTest::mouseClick(details->button_widget(DETAILS_BUTTON_COLUMN, row), Qt::LeftButton);
         run_until([] { return form_tmik && form_tmik->Visible; }, 2000);
         return form(form_tmik);
       },
       [] { QTest::mouseClick(form_tmik->but_Cancel->widget(), Qt::LeftButton); }},
      {"measurement editor",
       [form] {
         press_item_button(GRP_MEZURE, "Exit_Program");
         return form(form_mez);
       },
       [] { QTest::mouseClick(form_mez->but_cancel->widget(), Qt::LeftButton); }},
      {"Picture List",
       [form] {
         press_item_button(GRP_PICS, "Samples");
         return form(form_pics);
       },
       [] { form_pics->Hide(); }},
  };
}

// A message box that opens next is looked at, then answered with button.
inline void when_box_shown(std::function<void(QMessageBox*)> look, QMessageBox::StandardButton button) {
  dialog_driving::add_answer(
      []() -> QWidget* { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
      [look, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        run_for(30);
        look(box);
        QTest::mouseClick(box->button(button), Qt::LeftButton);
      });
}

// The tests of a suite share one demo cell, started before the suite's
// first test (the folder is named after it): every suite its own.
class DemoCellTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { started_ = false; }
  void SetUp() override {
    if (!started_) {
      started_ = true;
      object_tab_test::start_demo_cell();
    }
  }

 private:
  static inline bool started_ = false;
};

}  // namespace operator_screens_test
