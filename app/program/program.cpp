// The program's entry.
#include "app/program/program.h"

#include <exception>

#include "app/plant_io/io_display.h"
#include "app/robot/robot_test_window.h"
#include "app/robot/teach_window.h"
#include "app/shell/alarms.h"
#include "app/shell/front.h"
#include "app/shell/main_loop.h"
#include "app/shell/trace.h"
#include "app/program/windows.h"
#include "app/shell/dialog_forms.h"
#include "app/shell/dialogs.h"
#include "platform/vcl/vcl.h"

// Builds the application object and its windows, then hands control to the message loop until it
// ends. The windows are made after Initialize and before Run, so handlers run by the loop find the
// global form pointers already set. The start-up steps are not called here: the main window's
// first showing runs them.
void create_program_windows() {
  // The first form made through CreateForm becomes the application's main form, so this line has
  // to stay ahead of the others.
  Application->CreateForm(front);
  Application->CreateForm(form_about);
  // The splash is drawn as soon as it exists: its half second then runs
  // while the hidden windows are made, not after them.
  if (form_about) form_about->Repaint();
  Application->CreateForm(form_texts);
  Application->CreateForm(form_show_dde);
  Application->CreateForm(form_tmik);
  Application->CreateForm(form_alarms);
  Application->CreateForm(form_mez);
  Application->CreateForm(form_cam);
  Application->CreateForm(dlog_3n);
  Application->CreateForm(form_moto);
  Application->CreateForm(dlog_info);
  Application->CreateForm(form_pics);
  Application->CreateForm(form_adj_pal);
  Application->CreateForm(form_dpal);
  Application->CreateForm(form_show_ios);
  Application->CreateForm(form_eng_lots);
  Application->CreateForm(wrong_val_msg);
  Application->CreateForm(form_ask_for_info);
  Application->CreateForm(Video);
  Application->CreateForm(times_form);
  Application->CreateForm(frm_imath);
  Application->CreateForm(frm_test_moto);
  Application->CreateForm(win_dlift);
  Application->CreateForm(Win_Ongo);
  Application->CreateForm(Form_Copy_Pall_Line);
  Application->CreateForm(Form_Drop_Proc);
  Application->CreateForm(dlog_options);
}

int run_program(int argc, char** argv) {
  Application = new TApplication;
  try {
    Application->Initialize(argc, argv);
    Application->Title = APPLICATION_TITLE;
    create_program_windows();
    end_on_stop_signals();
    // Keeps Run from showing the main window on its own.
    Application->ShowMainForm = false;
    Application->Run();
  } catch (const std::exception& e) {
    // An exception from Initialize, the window creation or Run ends up here; the delete below
    // still runs, and the exit code is 0 as after a normal end.
    Application->ShowException(e.what());
  }
  delete Application;
  return 0;
}
