// Robot talk: one complete write or read of a serial robot's variable or
// position in one blocking exchange, servicing the serial message link
// itself and giving up after 3000 ms.
#pragma once

#include "shared/matrix.h"

constexpr int ROBOT_TALK_LABEL = 40;
constexpr int ROBOT_TALK_LIMIT_MS = 3000;
constexpr int ROBOT_TALK_WAKE_MS = 4000;

constexpr int ROBOT_TALK_WRITE = 2;
constexpr int ROBOT_TALK_READ = 1;

// Also known as `rob_talk_request`.
struct robot_talk_rec {
  char label[ROBOT_TALK_LABEL];
  int flags;  // 2 write, 1 read (write wins); the bits from 4 up: the kind
  int last;
  int values[6];
  double real_value;
  sMatrix position;
  int result;  // 0 after success, -1 after a refused request
};

enum rob_talk_state {
  ROB_WAIT_ROBOT_READY,
  ROB_WAIT_ROBOT_READY2,
  ROB_TALK_WAIT,
  ROB_TALK_WRITE_START,
  ROB_TALK_WRITE_WAIT_RESP,
  ROB_TALK_READ_START,
  ROB_TALK_READ_WAIT_RESP,
  ROB_TALK_ERR,
  ROB_TALK_OK
};

// 0 when the robot confirmed the request, -1 when it refused it or the
// 3000 ms ran out.
// Also known as `robot_talk_step`.
int robot_talk(robot_talk_rec* request);
