#include "app/pick_place/xgeneric_dog.h"

#include <cstring>

#include "app/pick_place/generic_run.h"
#include "app/pick_place/xtray_dog.h"
#include "app/robot/robot_serial_commands.h"
#include "app/robot/robot_serial_link.h"
#include "shared/library_trace.h"

sXgeneric_Dog xgeneric_dog;

// Each state named by its tag, the text the same and never translated.
sLangText xgeneric_dog_states[XGENERIC_STATES] = {
    {"plan ", "plan "},
    {"XGENERIC_com_robot ", "XGENERIC_com_robot "},
    {"XGENERIC_com_robot_wait ", "XGENERIC_com_robot_wait "},
    {"XGENERIC_STOP ", "XGENERIC_STOP "},
    {"XGENERIC_AM_STOPPED ", "XGENERIC_AM_STOPPED "},
    {"XGENERIC_error ", "XGENERIC_error "},
    {"End ", "End "},
};

namespace {

enum { XG_PLAN, XG_RESET, XG_RESET_WAIT, XG_STOP, XG_STOPPED, XG_ERROR, XG_END };

constexpr long WAITING = -100;

}  // namespace

void end_generic_eject(const char* why) {
  sDog* d = &xgeneric_dog.dog;
  if (!d->active || d->step >= XG_ERROR) return;
  report_eject_failure(why);
  d->step = XG_ERROR;
  xgeneric_dog_step(d);
}

void start_xgeneric_dog() {
  std::memset(static_cast<void*>(&xgeneric_dog), 0, sizeof xgeneric_dog);
  start_robot_machine(&xgeneric_dog, "XGENERIC X", xgeneric_dog_step, xgeneric_dog_states,
                      XGENERIC_STATES);
}

long xgeneric_dog_step(sDog* d) {
  auto* m = static_cast<sXgeneric_Dog*>(reinterpret_cast<sRobot_Machine*>(d));
  while (robot_machine_state(m)) {
    switch (d->step) {
      case XG_PLAN:
        d->step = XG_RESET;
        break;
      case XG_RESET:
        m->reset_registered = start_robot_com_reset();
        d->step = XG_RESET_WAIT;
        break;
      case XG_RESET_WAIT: {
        const int outcome = robot_com_reset_outcome(m->reset_registered);
        if (outcome == 0) return WAITING;
        d->step = outcome > 0 ? XG_STOP : XG_ERROR;
        break;
      }
      case XG_STOP:
        d->stop = 1;
        // The link's losses and stops from here on end the wait.
        robot_machine_sent(m);
        d->step = XG_STOPPED;
        break;
      case XG_STOPPED: {
        if (!d->stop) {
          d->step = XG_END;
          break;
        }
        // The wait is bounded by the robot's move limit. The eject sends
        // the robot nothing of its own, so no answer is owed: a wait that
        // runs out ends the eject as succeeded, online as offline. A lost
        // link or another stop during it fails the eject.
        const char* why = robot_machine_interrupted(m);
        if (!why && robot_machine_waited(m) > robot_move_limit_ms()) {
          d->stop = 0;
          break;
        }
        if (!why) return WAITING;
        report_eject_failure(why);
        d->step = XG_ERROR;
        break;
      }
      case XG_ERROR:
        d->error = 1;
        dll_tracef("%s ", "ERROR");
        generic_state_stopped();
        d->step = XG_END;
        break;
      case XG_END:
        d->active = 0;
        return WAITING;
    }
  }
  return -1;
}
