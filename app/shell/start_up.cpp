// The start-up sequence.
#include "app/shell/start_up.h"

#include <cfenv>

#include "app/shell/front.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "shared/host_callbacks.h"
#include "shared/periodic_tasks.h"
#include "shared/watchdog.h"

int trace_window_at_start = 0;

void register_host_callbacks() {
  cKey_Base keys{};
  keys.trace_switch = &ongo_trace_on;
  keys.trace_line = log_line;
  keys.dog_row = show_dog_row;
  keys.task_row = show_task_row;
  keys.fatal = fatal_box;
  keys.warn = show_msg_10s;
  keys.program_version = &program_version;
  keys.user_name = nullptr;  // the operator record comes with the log-on
  keys.number = 6;
  keys.question = is_trace_page_shown;
  store_zero_functions(keys);
}

void start_step(const char*) {}

void run_start_up_steps() {
  register_host_callbacks();
  // Invalid operations, division by zero and overflow give infinities or
  // not-a-number values instead of raising.
  fedisableexcept(FE_ALL_EXCEPT);
  start_step("dog_init");
  dog_init(0);
  start_step("Prance");
  prance_init();
  if (Win_Ongo) {
    Win_Ongo->Visible = trace_window_at_start != 0;
    ongo_trace_on = Win_Ongo->Visible ? 1 : 0;
  }
  if (form_about) form_about->Hide();
  if (front && front->Atabs->PageCount() > 0) front->Atabs->ActivePageIndex = 0;
}
