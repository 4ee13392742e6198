// The robot maker's communication kit, as the program calls it: open a
// handle on a PC folder, attach it to a controller over Ethernet or a serial
// port, and the requests on that handle (jobs, variables, user frames,
// position, I/O, servo, hold, mode, current job). Here the calls answer from
// a simulated controller whose memory is a folder (controller_memory.h):
// the controller at Ethernet address A lives in <root>/A, the one on serial
// port n in <root>/COMn, where <root> is the environment variable
// MOTOCOM_CONTROLLERS, else "../robots" from the working folder. A
// controller whose folder does not exist does not answer the connect.
//
// Results are 16-bit: the requests give 0 for success and the controller's
// error number (from 1000 on) otherwise; the set-up and connect steps give
// non-zero (1) for success and 0 for failure; BscOpen gives the handle, or a
// negative number when no handle is free. Job files travel between the
// handle's folder and the controller as whole files: a job that did not
// arrive completely changes nothing on either side.
#pragma once

// Controller error numbers of this simulation.
constexpr short MOTOCOM_NOT_CONNECTED = 1001;
constexpr short MOTOCOM_BAD_ARGUMENT = 1020;
constexpr short MOTOCOM_NO_SUCH_JOB = 2050;
constexpr short MOTOCOM_BAD_JOB_NAME = 2060;
constexpr short MOTOCOM_NO_JOB_SELECTED = 2080;
constexpr short MOTOCOM_CANT_READ_PC_FILE = 2100;
constexpr short MOTOCOM_CANT_WRITE_PC_FILE = 2110;
constexpr short MOTOCOM_VAR_RANGE = 3100;
constexpr short MOTOCOM_IO_RANGE = 3110;
constexpr short MOTOCOM_MEMORY_FAILED = 3200;
constexpr short MOTOCOM_NO_MORE = 1;  // the end of a job listing

// Variable types of the variable requests.
constexpr short MOTOCOM_VAR_B = 0, MOTOCOM_VAR_I = 1, MOTOCOM_VAR_D = 2, MOTOCOM_VAR_R = 3,
                MOTOCOM_VAR_P = 4;
constexpr int MOTOCOM_VAR_COUNT = 1000;  // numbers 0 to 999 of each type
constexpr int MOTOCOM_USER_FRAMES = 63;  // "UF1" to "UF63"
constexpr int MOTOCOM_IO_ADDRESSES = 65535;

// Where the simulated controllers' folders are; null or empty goes back to
// the environment's (or the default) root.
void motocom_set_controllers_root(const char* root);
const char* motocom_controllers_root();

// Handles. mode 16 Ethernet, 1 serial.
short BscOpen(const char* folder, short mode);
short BscClose(short handle);
short BscSetCom(short handle, short port, int baud, short parity, short data_bits, short stop);
short BscSetEther(short handle, const char* address, short mode, void* window);
short BscConnect(short handle);
short BscDisConnect(short handle);

// The controller's job list, one name ("NAME.JBI") per call; 0 while there
// is one, MOTOCOM_NO_MORE after the last.
short BscFindFirst(short handle, char* name, short size);
short BscFindNext(short handle, char* name, short size);
// Selects a job (name with or without ".JBI", case ignored) for a delete.
short BscSelectJob(short handle, const char* name);
short BscDeleteJob(short handle);
// Sends <folder>/<name> (".JBI" added when the name has no extension) from
// the handle's folder; an existing job of that name is replaced once the new
// one has arrived.
short BscDownLoad(short handle, const char* name);
// Fetches the job into <folder>/<name> (".JBI" added as above).
short BscUpLoad(short handle, const char* name);

// data: 20 doubles. B, I, D, R use element 0; P uses elements 0 to 9 (form,
// coordinate number, X, Y, Z, Rx, Ry, Rz, form word, 0).
short BscGetVarData(short handle, short type, short number, double* data);
short BscPutVarData(short handle, short type, short number, double* data);
// The current position: data gets 12 doubles (X, Y, Z, Rx, Ry, Rz first),
// form the form word. kind 0 Cartesian.
short BscIsLoc(short handle, short kind, unsigned short* form, double* data);
// User frame "UFn" from 21 doubles: three points of seven values.
short BscPutUFrame(short handle, const char* name, double* data);
// count signals from the address on, one value 0 or 1 each.
short BscReadIO(short handle, short address, short count, short* values);
short BscServoOn(short handle);
short BscServoOff(short handle);
short BscHoldOn(short handle);
short BscHoldOff(short handle);
// 1 teach, 2 play.
short BscSelectMode(short handle, short mode);
short BscIsJobName(short handle, char* name, short size);
// The current line; negative when no job runs.
short BscIsJobLine(short handle);
