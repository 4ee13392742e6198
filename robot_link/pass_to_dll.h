// The robot driver table: one function per robot operation, filled by exactly
// one driver (the host-control link library or the kit driver inside the
// program), followed by the host services a driver may call. The program and
// libtrusk.so are both built against this one definition; the program hands
// the library a pointer to its instance once.
#pragma once

struct sMatrix;  // robot location record of the shared library

// Result of every robot operation: 0 success, link error bits 1 to 512 (may
// be combined), 1024 out of range, 2048 no more jobs, 4096 cannot open on the
// PC, a controller's own error number from 1000 on, negative for driver
// failures.
using robot_result_code = int;

enum : int {
  ROBOT_OK = 0,
  ROBOT_BAD_SOCKET = 1,
  ROBOT_TIMEOUT = 2,
  ROBOT_BAD_BCC = 4,
  ROBOT_BAD_LENGTH = 8,
  ROBOT_BAD_DATA = 16,
  ROBOT_NAK = 32,
  ROBOT_UNEXPECTED = 64,
  ROBOT_CANT_WRITE_FILE = 128,
  ROBOT_CANT_READ_FILE = 256,
  ROBOT_UNKNOWN_FUNCTION = 512,
  ROBOT_OUT_OF_RANGE = 1024,
  ROBOT_NO_MORE_JOBS = 2048,
  ROBOT_CANT_OPEN_ON_PC = 4096,
  ROBOT_CONTROLLER_ERROR = 1000,  // first number a controller reports
};

constexpr int ROBOT_TABLE_ROLES = 45;
constexpr int MAX_ROBOTS = 10;

struct sPass_To_Dll {
  // The 45 operation slots, in this order. Each takes the robot index first.
  int (*set_address)(int r, const char* address);
  int (*connect_ethernet)(int r, const char* address);
  int (*use_serial)(int r, int port, int baud, int data_bits, float stop_bits, int parity);
  int (*close_link)(int r);
  int (*hold)(int r, unsigned char on);
  int (*start_job)(int r, const char* job);
  int (*servo)(int r, unsigned char on);
  int (*select_mode)(int r, unsigned char mode);
  int (*read_job_directory)(int r);
  int (*first_job_name)(int r, char* name, int size);
  int (*next_job_name)(int r, char* name, int size);
  int (*upload_job)(int r, const char* job);
  int (*upload_job_to_dir)(int r, const char* folder, const char* job);
  int (*delete_job)(int r, const char* job);
  int (*download_job)(int r, const char* job);
  int (*download_job_from_dir)(int r, const char* folder, const char* job);
  int (*write_b_var)(int r, int number, int value);
  int (*write_i_var)(int r, int number, int value);
  int (*write_d_var)(int r, int number, int value);
  int (*write_r_var)(int r, int number, double value);
  int (*write_p_var)(int r, int number, sMatrix location);
  int (*write_user_frame)(int r, int frame, sMatrix origin, int distance_mm);
  int (*write_user_frame_2)(int r, int frame, sMatrix origin, int distance_mm);
  int (*write_p_var_2)(int r, int number, sMatrix location, int k);
  int (*read_b_var)(int r, int number, int* out);
  int (*read_i_var)(int r, int number, int* out);
  int (*read_d_var)(int r, int number, int* out);
  int (*read_r_var)(int r, int number, double* out);
  int (*read_p_var)(int r, int number, sMatrix* out);
  int (*read_io)(int r, int address, int count, unsigned short* values);
  int (*write_io)(int r, int address, int count, unsigned short* values);
  int (*read_position)(int r, sMatrix* out);
  int (*read_joint_position)(int r, int* values, int count);
  int (*read_status)(int r, unsigned short* status);
  int (*read_job_sequence)(int r, char* name, int* line, int* step);
  int (*read_b_vars)(int r, int first, int count, int* values);
  int (*read_i_vars)(int r, int first, int count, int* values);
  int (*read_d_vars)(int r, int first, int count, int* values);
  int (*read_r_vars)(int r, int first, int count, double* values);
  int (*write_b_vars)(int r, int first, int count, int* values);
  int (*write_i_vars)(int r, int first, int count, int* values);
  int (*write_d_vars)(int r, int first, int count, int* values);
  int (*write_r_vars)(int r, int first, int count, double* values);
  int (*read_p_var_typed)(int r, int type, int number, sMatrix* out);
  int (*write_p_var_typed)(int r, int type, int number, sMatrix location, unsigned char pulse,
                           int second);

  // Host fields, set by the program before it hands the table to a driver.
  int* trace_switch;                                 // non-zero: write trace lines
  double delay_send_ms;                              // wait before every frame sent
  double (*time_fn)();                               // milliseconds
  void (*log_fn)(int kind, const char* text);        // 1 communication, 4 debug
  void (*feedback_fn)(int robot, const char* text);  // operator feedback
  int (*write_char_fn)(int robot, int character);
  int (*read_char_fn)(int robot, char* out);         // 1 read, 0 none waiting
  void (*result_fn)(int robot, int kind, int code, const char* text);
  unsigned char report_results;                      // zero: results go unreported
};
