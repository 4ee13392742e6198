// The kit driver's requests on variables, positions, user frames, I/O,
// servo, hold, mode and the current job.
#include <cstdio>
#include <cstring>

#include "app/robot/motocom_driver.h"
#include "app/robot/robot_driver_table.h"
#include "platform/motocom/motocom.h"

namespace {

// Room for one variable record: single values use element 0, positions use elements 0 to 8.
constexpr int VALUES = 20;
constexpr int FRAME_DOUBLES = 30;  // 240 bytes
constexpr int FRAME_POINT_VALUES = 7;

// Read afresh for each kit call, because motocom_ensure_link may have replaced the handle since
// the last one.
short handle() { return static_cast<short>(motocom_handle); }

// The world angle set of a transform, computed first.
void angles(sMatrix* m, double* rx, double* ry, double* rz) {
  matrix_calculate_and_fill_Rotations(m);
  *rx = m->elements[0][MATRIX_WORLD_COLUMN];
  *ry = m->elements[1][MATRIX_WORLD_COLUMN];
  *rz = m->elements[2][MATRIX_WORLD_COLUMN];
}

// Reads element 0 of a variable; the kit's result.
// *got tells whether the kit answered.
int read_value(int r, short type, int number, const char* label, int not_ready, double* out,
               bool* got) {
  *got = false;
  // The result is 0 although nothing was read; *got stays false, so the callers leave their output
  // untouched.
  if (!motocom_online(r)) return 0;
  if (motocom_ensure_link(r)) return not_ready;
  double data[VALUES] = {};
  motocom_pause(label);
  const int result = BscGetVarData(handle(), type, static_cast<short>(number), data);
  if (result == 0) {
    *out = data[0];
    *got = true;
  }
  return result;
}

int read_int(int r, short type, int number, const char* label, int not_ready, int* out) {
  double value = 0;
  bool got;
  const int result = read_value(r, type, number, label, not_ready, &value, &got);
  // The kit delivers whole-number variables as doubles too. The cast cuts toward zero: 7.9 would
  // become 7 and -7.9 would become -7.
  if (got && out) *out = static_cast<int>(value);
  return result;
}

// Prints the first seven elements, so the array must hold at least that many. In a P variable
// record X is the third number shown; for the current position it is the first.
void trace_received(const double* e) {
  char text[300];
  snprintf(text, sizeof text, "Handle %d Loc %f %f %f %f %f %f %f", motocom_handle, e[0], e[1],
           e[2], e[3], e[4], e[5], e[6]);
  robot_com_trace("Receved", text);
}

// The on/off requests: servo and hold.
int switch_request(int r, const char* label, short (*kit)(short), const char* failure) {
  if (!motocom_online(r)) return 0;
  if (motocom_ensure_link(r)) {
    robot_com_trace("Couldnt Open");
    return -120;
  }
  if (label) motocom_pause(label);
  const int result = kit(handle());
  // With a null failure text, as hold passes, a refusal shows only in the returned result.
  if (result && failure) robot_trace(failure, result);
  return result;
}

}  // namespace

int motocom_write_value(int r, int type, int number, double value) {
  if (!motocom_online(r)) return 0;
  if (motocom_ensure_link(r)) {
    robot_com_trace("Couldnt Open");
    return -98;
  }
  // The kit takes an array whatever the type; a single value travels in element 0 and the rest
  // stays zero.
  double data[VALUES] = {};
  data[0] = value;
  motocom_pause("Write Value");
  const int result = BscPutVarData(handle(), static_cast<short>(type), static_cast<short>(number), data);
  robot_com_trace(result == 0 ? "Write Value OK" : "Write Value Failed");
  return result;
}

// The online test comes again in motocom_write_value, which can also be called directly. Testing
// here first ends an offline request with a single trace.
int motocom_write_b_var(int r, int n, int v) {
  return motocom_online(r) ? motocom_write_value(r, MOTOCOM_VAR_B, n, v) : 0;
}
int motocom_write_i_var(int r, int n, int v) {
  return motocom_online(r) ? motocom_write_value(r, MOTOCOM_VAR_I, n, v) : 0;
}
int motocom_write_d_var(int r, int n, int v) {
  return motocom_online(r) ? motocom_write_value(r, MOTOCOM_VAR_D, n, v) : 0;
}
int motocom_write_r_var(int r, int n, double v) {
  return motocom_online(r) ? motocom_write_value(r, MOTOCOM_VAR_R, n, v) : 0;
}

// The code for a link that is not ready differs by type, -10 here and -1 for the others, so
// callers should test for non-zero and not for one value.
int motocom_read_b_var(int r, int n, int* out) { return read_int(r, MOTOCOM_VAR_B, n, "Read B", -10, out); }
int motocom_read_i_var(int r, int n, int* out) { return read_int(r, MOTOCOM_VAR_I, n, "Read I", -1, out); }
int motocom_read_d_var(int r, int n, int* out) { return read_int(r, MOTOCOM_VAR_D, n, "Read D", -1, out); }

int motocom_read_r_var(int r, int n, double* out) {
  double value = 0;
  bool got;
  const int result = read_value(r, MOTOCOM_VAR_R, n, "Read R", -1, &value, &got);
  if (got && out) *out = value;
  return result;
}

int motocom_read_p_var(int r, int number, sMatrix* out) {
  if (!motocom_online(r)) return 0;
  if (motocom_ensure_link(r)) return -1;
  robot_com_trace("Ask Read P ", number);
  motocom_pause("Read P");
  double e[VALUES] = {};
  const int result = BscGetVarData(handle(), MOTOCOM_VAR_P, static_cast<short>(number), e);
  // On failure *out keeps its old content, so the caller must check the result before using it.
  if (result) return result;
  trace_received(e);
  if (!out) return 0;
  *out = matrix_make_transform_from_coords("Motoman Loc", e[2], e[3], e[4], e[5], e[6], e[7]);
  // Stores the angles exactly as the controller reported them, since one orientation can be
  // written as more than one set of angles.
  out->elements[0][MATRIX_WORLD_COLUMN] = e[5];
  out->elements[1][MATRIX_WORLD_COLUMN] = e[6];
  out->elements[2][MATRIX_WORLD_COLUMN] = e[7];
  // The step through int gives a negative value a defined result, for example -1 becomes 65535; a
  // direct cast from double to an unsigned type would not.
  out->config = static_cast<uint16_t>(static_cast<int>(e[8]));
  return 0;
}

int motocom_write_position(int r, int number, sMatrix location, int coordinate) {
  if (!motocom_online(r)) return 0;
  // Checked before the link is touched, so an invalid matrix opens no connection. It returns -99,
  // and a link that is not ready returns -98.
  if (!location.valid) {
    robot_com_trace("Invalid Location");
    return -99;
  }
  double rx, ry, rz;
  // The location was passed by value, so filling in its angles does not alter the caller's matrix.
  angles(&location, &rx, &ry, &rz);
  if (motocom_ensure_link(r)) return -98;
  double data[VALUES] = {};
  data[0] = 1.0;
  data[1] = coordinate;
  // Same layout as motocom_read_p_var reads: X, Y, Z in 2 to 4, the angles in 5 to 7 and the
  // configuration in 8. Change both together.
  data[2] = location.elements[0][3];
  data[3] = location.elements[1][3];
  data[4] = location.elements[2][3];
  data[5] = rx;
  data[6] = ry;
  data[7] = rz;
  data[8] = location.config;
  robot_trace("Loc Form", location.config);
  motocom_pause("Write Loc G");
  const int result = BscPutVarData(handle(), MOTOCOM_VAR_P, static_cast<short>(number), data);
  robot_com_trace(result == 0 ? "Write Loc OK" : "Write Loc Failed");
  return result;
}

int motocom_write_p_var(int r, int number, sMatrix location) {
  return motocom_online(r) ? motocom_write_position(r, number, location, 1) : 0;
}

int motocom_write_p_var_2(int r, int number, sMatrix location, int k) {
  // k counts from 0 and the coordinate from 1: k 0 writes what motocom_write_p_var writes, k 2
  // sends coordinate 3.
  return motocom_online(r) ? motocom_write_position(r, number, location, k + 1) : 0;
}

int motocom_read_position(int r, sMatrix* out) {
  robot_trace("Read LocationA");
  const int ready = motocom_ensure_link(r);
  if (ready) return ready;
  robot_trace("Read Locationb");
  motocom_pause("Read Loc");
  // This record starts directly with X at element 0, without the two leading values of a P
  // variable, and the configuration comes separately in form.
  double e[12] = {};
  unsigned short form = 0;
  const int result = BscIsLoc(handle(), 0, &form, e);
  robot_trace("Read LocationcA");
  if (result) return result;
  trace_received(e);
  sMatrix m = matrix_make_transform_from_coords("Motoman Loc", e[0], e[1], e[2], e[3], e[4], e[5]);
  m.config = form;
  if (out) *out = m;
  return 0;
}

// Describes the frame by three points: its origin, one on its X axis and one on its Y axis. An
// unrotated origin at 100, 200, 0 with distance 30 gives the further points 130, 200, 0 and 100,
// 230, 0. A distance of 10 is raised to 50, giving 150, 200, 0 and 100, 250, 0.
int motocom_write_user_frame(int r, int frame, sMatrix origin, int distance_mm) {
  if (!motocom_online(r)) return 0;
  char name[MOTOCOM_JOB_NAME_SIZE];
  // The name carries no padding: frame 3 gives "UF3" and frame 12 gives "UF12".
  snprintf(name, sizeof name, frame < 10 ? "UF%1d" : "UF%2d", frame);
  robot_com_trace("##==  Write  FRAME", name);
  if (!origin.valid) {
    robot_com_trace("Invalid FRAMEn");
    return -99;
  }
  // Points closer than the host-control link allows would make a frame the
  // controller cannot resolve; they go out at that link's distance instead.
  double d = distance_mm;
  if (distance_mm < USER_FRAME_MIN_MM) {
    robot_trace("Frame Distance Raised", distance_mm);
    d = USER_FRAME_RAISED_MM;
  }
  const sMatrix xx = matrix_make_transform_from_coords("XX", d, 0, 0, 0, 0, 0);
  const sMatrix yy = matrix_make_transform_from_coords("YY", 0, d, 0, 0, 0, 0);
  // The origin stands on the left, so the offsets run along the frame's own axes and not along
  // those of the base.
  sMatrix points[3] = {origin, matrix_operate("XX X", &origin, &xx),
                       matrix_operate("YY Y", &origin, &yy)};
  double rot[3][3];
  for (int i = 0; i < 3; i++) angles(&points[i], &rot[i][0], &rot[i][1], &rot[i][2]);
  if (motocom_ensure_link(r)) {
    robot_com_trace("Couldnt Open");
    return -980;
  }
  double record[FRAME_DOUBLES] = {};
  for (int i = 0; i < 3; i++) {
    // The points lie one after another, seven values each, starting at elements 0, 7 and 14;
    // elements 21 to 29 stay zero.
    double* p = record + i * FRAME_POINT_VALUES;
    p[0] = points[i].elements[0][3];
    p[1] = points[i].elements[1][3];
    p[2] = points[i].elements[2][3];
    p[3] = 180.0;
    p[4] = rot[i][1];
    p[5] = rot[i][2];
    p[6] = 0;
  }
  motocom_pause("Put Frame");
  const int result = BscPutUFrame(handle(), name, record);
  if (result == 0) {
    robot_trace("Write Frame OK");
    return 0;
  }
  // The points are traced only on failure, to show which geometry was refused; the kit's result
  // still goes back to the caller.
  robot_trace("Write Frame Failed");
  static const char* labels[3] = {"OrG F", "XX  F", "XY  F"};
  for (int i = 0; i < 3; i++) {
    char line[200];
    snprintf(line, sizeof line, "%s =X,Y,Z  %5.0f:%5.0f:%5.0f ROTS %5.0f:%5.0f:%5.0f", labels[i],
             points[i].elements[0][3], points[i].elements[1][3], points[i].elements[2][3],
             rot[i][0], rot[i][1], rot[i][2]);
    robot_trace(line);
  }
  return result;
}

int motocom_read_io(int r, int address, int count, unsigned short* values) {
  if (!motocom_online(r)) return 0;
  if (motocom_ensure_link(r)) return -10;
  return BscReadIO(handle(), static_cast<short>(address), static_cast<short>(count),
                   reinterpret_cast<short*>(values));
}

int motocom_servo(int r, unsigned char on) {
  return on ? switch_request(r, "Servo", BscServoOn, "Err BscServoOn")
            : switch_request(r, "Servo", BscServoOff, "Err BscServoOff");
}

int motocom_hold(int r, unsigned char on) {
  return switch_request(r, "Hold On/Off", on ? BscHoldOn : BscHoldOff, nullptr);
}

int motocom_select_mode(int r, unsigned char mode) {
  if (!motocom_online(r)) return 0;
  if (motocom_ensure_link(r)) {
    robot_com_trace("Couldnt Open");
    return -120;
  }
  // Mode 0 is sent as 1 and any other value as 2, so no input is rejected here.
  return BscSelectMode(handle(), mode == 0 ? 1 : 2);
}

// The name buffer must hold at least 80 characters, the size given to the kit. The step argument
// is never written, so callers must not rely on it.
int motocom_read_job_sequence(int r, char* name, int* line, int*) {
  if (!motocom_online(r)) return 0;
  if (motocom_ensure_link(r)) return -10;
  const int result = BscIsJobName(handle(), name, 80);
  if (result) return result;
  const int l = BscIsJobLine(handle());
  // A negative line is a failure, while 0 is passed on as a line. The name has already been filled
  // by then, so after -1 it may be new while *line is still the old one.
  if (l < 0) return -1;
  if (line) *line = l;
  return 0;
}
