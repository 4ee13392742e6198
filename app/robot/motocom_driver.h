// The robot communication kit driver: the second driver of the robot driver
// table. One kit handle serves every robot and is attached to one robot at a
// time; a request for another robot detaches it and attaches it to that
// robot's serial port or Ethernet address. The kit takes and leaves job
// files in the folder its handle was opened on.
#pragma once

#include "robot_link/pass_to_dll.h"
#include "shared/matrix.h"
#include "shared/ring_buffer.h"

constexpr int MOTOCOM_FOLDER_SIZE = 200;
constexpr int MOTOCOM_JOB_NAMES = 300;
constexpr int MOTOCOM_JOB_NAME_SIZE = 100;
// The host-control link draws a user frame's points at least this far from
// the origin (closer ones at the second value); this driver does the same.
constexpr int USER_FRAME_MIN_MM = 20;
constexpr int USER_FRAME_RAISED_MM = 50;

extern char motocom_folder[MOTOCOM_FOLDER_SIZE];
// The folder the open handle was opened on.
extern char motocom_open_folder[MOTOCOM_FOLDER_SIZE];
// Open while 0 or more; -88 at start, -5 after a close.
extern int motocom_handle;
// The result of the last open, attach or detach step; non-zero = attached.
extern int motocom_last_result;
// The robot the handle was last attached to.
extern int motocom_robot;
// The job names of the last directory read, oldest first (at most 300).
extern S0buffer motocom_job_list;

// Puts the driver's operations into the table by role; the other roles
// stay empty. 0.
int fill_motocom_table(sPass_To_Dll* table);

// Back to the state at program start (the handle is forgotten, not closed).
void motocom_reset();

// Link operations of the table.
int motocom_set_address(int r, const char* address);
int motocom_connect_ethernet(int r, const char* address);
int motocom_open_serial(int r, int port, int baud, int data_bits, float stop_bits, int parity);
int motocom_close(int r);

// Opening and attaching by the stored parameters.
int motocom_open_ethernet(int r, const char* address);
int motocom_attach_ethernet(int r);
int motocom_attach_serial(int r);
int motocom_attach_stored(int r);
int motocom_open_stored(int r);
int motocom_detach();

// The folder of the next open; "..\moto" at the first open when none is set.
void motocom_set_folder(const char* path);
// Makes the link serve robot r: 0 ready, 1 or -2 not.
int motocom_ensure_link(int r);
// The step label as a communication trace, then robot 0's "Delay_Comm:"
// milliseconds.
void motocom_pause(const char* label);
// Communication on for robot r ("Online:" "On", robot not simulated); off
// traces "OFFLINE".
bool motocom_online(int r);

// Variables, positions, frames, I/O, servo, hold, mode and the current job.
int motocom_write_value(int r, int type, int number, double value);
int motocom_write_b_var(int r, int number, int value);
int motocom_write_i_var(int r, int number, int value);
int motocom_write_d_var(int r, int number, int value);
int motocom_write_r_var(int r, int number, double value);
int motocom_read_b_var(int r, int number, int* out);
int motocom_read_i_var(int r, int number, int* out);
int motocom_read_d_var(int r, int number, int* out);
int motocom_read_r_var(int r, int number, double* out);
int motocom_read_p_var(int r, int number, sMatrix* out);
int motocom_write_position(int r, int number, sMatrix location, int coordinate);
int motocom_write_p_var(int r, int number, sMatrix location);
int motocom_write_p_var_2(int r, int number, sMatrix location, int k);
int motocom_read_position(int r, sMatrix* out);
int motocom_write_user_frame(int r, int frame, sMatrix origin, int distance_mm);
int motocom_read_io(int r, int address, int count, unsigned short* values);
int motocom_servo(int r, unsigned char on);
int motocom_hold(int r, unsigned char on);
int motocom_select_mode(int r, unsigned char mode);
int motocom_read_job_sequence(int r, char* name, int* line, int* step);

// Jobs.
int motocom_read_job_directory(int r);
int motocom_download_job(int r, const char* name);
int motocom_replace_job(int r, const char* name);
int motocom_download_all_jobs(int r);
int motocom_download_job_file(int r, const char* folder, const char* name);
int motocom_delete_job(int r, const char* name);
int motocom_upload_job(int r, const char* name);
int motocom_upload_one_job(int r, const char* name);
