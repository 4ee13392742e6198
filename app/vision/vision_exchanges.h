// The two conversations with the outside vision program, as watchdogs that
// take one step per main-loop tick: the model query (the part's model
// references, then execution switched on) and the vision command (an
// optional robot I/O sequence, then one bracketed command and its
// response). Texts travel over the DDE items of the robot link.
#pragma once

#include "app/vision/camera_acquisition.h"
#include "shared/store_item.h"
#include "shared/watchdog.h"

constexpr double VISION_TIMEOUT_MS = 8000;
constexpr int VISION_TEXT_SIZE = 900;

struct sVision_Models_Dog {
  sDog dog;
  double since;  // when the awaited state began (dog_time)
  sUser* part;
};

struct sVision_Reset_Dog {
  sDog dog;
  double since;
  char command[VISION_TEXT_SIZE];
  char name[VISION_TEXT_SIZE];
  long calibration_number;
  sCamera_Calibration calibration;
};

extern sVision_Models_Dog vision_models_dog;
extern sVision_Reset_Dog vision_reset_dog;

// The states of each conversation, as the watchdog display names them.
enum Vision_Models_State {
  MODELS_START,
  MODELS_START_REFS,
  MODELS_WAIT_REFS,
  MODELS_START_EXE,
  MODELS_WAIT_EXE,
  MODELS_END,
  MODELS_ERROR,
  MODELS_STATES
};
enum Vision_Reset_State {
  RESET_START,
  RESET_WAIT_IO,
  RESET_START_EXE,
  RESET_WAIT_EXE,
  RESET_END,
  RESET_ERROR,
  RESET_STATES
};

// Clears the record and registers "RESET VEXO" for the part: 1 registered,
// 0 no free watchdog slot.
int start_vision_models_query(sUser* part);
// Clears the record, keeps the command, name and calibration, starts the
// calibration's robot I/O sequence at once when it has one, and registers
// "RESET VEXO": 1 registered, 0 no free watchdog slot.
int run_vision_reset(const char* command, const char* name, const sCamera_Calibration* calibration);
// The step functions: -1 for a state outside the conversation's, else -100.
long vision_models_step(sDog* dog);
long vision_reset_step(sDog* dog);
// Makes run_vision_reset the vision command that start_vision_reset starts.
void register_vision_exchanges();
