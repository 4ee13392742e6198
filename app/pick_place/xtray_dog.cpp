#include "app/pick_place/xtray_dog.h"

#include <cstdio>
#include <cstring>

#include "app/pick_place/tray_run.h"
#include "app/robot/robot_serial_commands.h"
#include "app/robot/robot_serial_link.h"
#include "app/shell/alarms.h"
#include "app/shell/event_log.h"
#include "app/shell/message_line.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

sXtray_Dog xtray_dog;

// Each state named by its tag, the text the same and never translated. No
// transition leads to states 5 and 6; they keep their places.
sLangText xtray_dog_states[XTRAY_STATES] = {
    {"plan ", "plan "},
    {"XTRAY_com_robot ", "XTRAY_com_robot "},
    {"XTRAY_com_robot_wait ", "XTRAY_com_robot_wait "},
    {"XTRAY_Send_Eject ", "XTRAY_Send_Eject "},
    {"XTRAY_wait_remove ", "XTRAY_wait_remove "},
    {"XTRAY_STOP ", "XTRAY_STOP "},
    {"XTRAY_AM_STOPPED ", "XTRAY_AM_STOPPED "},
    {"XTRAY_error ", "XTRAY_error "},
    {"End ", "End "},
};

namespace {

enum { XT_PLAN, XT_RESET, XT_RESET_WAIT, XT_SEND, XT_WAIT, XT_STOP, XT_STOPPED, XT_ERROR, XT_END };

constexpr long WAITING = -100;
constexpr int EV_WARNING = 12;  // "ev_warning"

// The reply taken: the next state. A failure names the robot's words 3
// and 4.
int judge_eject_reply() {
  if (strings_compare(reply_word(2), "OK")) return XT_END;
  alarm_by_name(reply_word(3), reply_word(4));
  char why[XTRAY_TRACE_SIZE];
  std::snprintf(why, sizeof why, "%s%s%s", reply_word(3), reply_word(4)[0] ? " " : "",
                reply_word(4));
  report_eject_failure(why);
  return XT_ERROR;
}

}  // namespace

void report_eject_failure(const char* why) {
  char text[XTRAY_TRACE_SIZE + sizeof "Eject Failed "];
  std::snprintf(text, sizeof text, "%s%s%s", "Eject Failed", why[0] ? " " : "", why);
  flash_message(text);
  log_event_texts(EV_WARNING, "Eject Failed", why);
}

void end_tray_eject(const char* why) {
  sDog* d = &xtray_dog.dog;
  if (!d->active || d->step >= XT_ERROR) return;
  // The eject sent is given up and the robot stopped before the failure is
  // told; a cycle still in its link reset has sent nothing to stop.
  if (d->step == XT_WAIT) robot_machine_give_up(&xtray_dog, "CMOVED", true);
  report_eject_failure(why);
  d->step = XT_ERROR;
  xtray_dog_step(d);
}

int start_xtray_dog() {
  std::memset(static_cast<void*>(&xtray_dog), 0, sizeof xtray_dog);
  return start_robot_machine(&xtray_dog, "XTRAY X", xtray_dog_step, xtray_dog_states, XTRAY_STATES);
}

long xtray_dog_step(sDog* d) {
  auto* m = static_cast<sXtray_Dog*>(reinterpret_cast<sRobot_Machine*>(d));
  while (robot_machine_state(m)) {
    switch (d->step) {
      case XT_PLAN:
        d->step = XT_RESET;
        break;
      case XT_RESET:
        m->reset_registered = start_robot_com_reset();
        d->step = XT_RESET_WAIT;
        break;
      case XT_RESET_WAIT: {
        const int outcome = robot_com_reset_outcome(m->reset_registered);
        if (outcome == 0) return WAITING;
        d->step = outcome > 0 ? XT_SEND : XT_ERROR;
        break;
      }
      case XT_SEND:
        // No stored "CMOVED", by either word the search looks at, may
        // answer this eject.
        drop_robot_replies("CMOVED");
        send_robot_command_with(ROBOT_CMD_EJECT, 0);
        robot_machine_sent_move(m);
        // A cell that is not online sends nothing and waits for nothing.
        d->step = setup_online() ? XT_WAIT : XT_END;
        break;
      case XT_WAIT:
        // The reply limit bounds the wait for the robot's answer; once the
        // robot has confirmed the command it is moving, and the move limit
        // bounds the tray change. A lost link or a stop of the program's
        // own ends it at once. Given up, the link forgets the command and
        // the robot is stopped, so that no eject follows the failure.
        switch (await_robot_move(m, "CMOVED", XTRAY_TRACE_SIZE)) {
          case 0: return WAITING;
          case 1: d->step = judge_eject_reply(); break;
          default:
            report_eject_failure(m->failure);
            d->step = XT_ERROR;
        }
        break;
      case XT_STOP:
      case XT_STOPPED:
        // No transition leads here; a state set from outside ends the cycle.
        d->step = XT_END;
        break;
      case XT_ERROR:
        d->error = 1;
        dll_tracef("%s ", "ERROR");
        tray_stop();
        d->step = XT_END;
        break;
      case XT_END:
        d->active = 0;
        return WAITING;
    }
  }
  return -1;
}
