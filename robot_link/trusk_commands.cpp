// The robot operations of the host-control link and the filling of the
// program's driver table.
#include "robot_link/trusk.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "robot_link/trusk_link.h"
#include "shared/host_callbacks.h"
#include "shared/matrix.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

using namespace trusk;

namespace {

// Includes the terminator, so the longest name that plain_job_name accepts has 99 characters.
constexpr int JOB_NAME_BYTES = 100;
constexpr int MAX_JOB_NAMES = 1000;
constexpr int MAX_WRITE_VALUES = 200;   // values of one LOADVP command
constexpr int MAX_READ_VALUES = 60;     // reply fields the tokenizer holds
constexpr int BLOCK_BYTES = 255;        // file bytes per job block
constexpr int COMMAND_ROOM = MAX_PAYLOAD - 16;  // heading bytes around a command text

// One list serves all robots: trusk_read_job_directory fills it and trusk_next_job_name walks it
// without looking at its robot index, so a directory read for another robot goes into the same
// list.
S0buffer job_names = heap_buffer("Trusk Job Names", JOB_NAME_BYTES, MAX_JOB_NAMES);
// Index of the name that trusk_next_job_name hands out next. Only trusk_first_job_name sets it
// back to 0; reading the directory alone leaves it where it was.
int job_read_position = 0;

// The library's copy of the fatal callback: a job-name list that cannot be
// had ends the process with exit code 1 and no message.
void fatal_exit(const char*, const char*) { std::exit(1); }

// Besides refusals this also traces the job names found in a directory, so a line written here
// does not always mean a failure.
void command_failure(const char* text, const char* what) { trusk_tracef(4, "%s %s", text, what); }

void banner(const char* text) { trusk_tracef(1, "%s ", text); }

// Accepts 0 to 9. Both functions that index robot_address with r call this first.
bool robot_in_range(int r) { return r >= 0 && r < MAX_ROBOTS; }

// An action command: the controller's number, 0 when it accepted.
int act(int r, const char* command, const char* failure) {
  // Any non-zero result is traced together with the full command text, then passed on unchanged,
  // so callers can return it as the operation's result.
  const int result = trusk_command(r, "01,000", command, "90,000", true);
  if (result) command_failure(failure, command);
  return result;
}

// A reading command: 0 with the reply's data text split into pars.
int ask(int r, const char* header, const char* command, const char* failure) {
  const int result = trusk_command(r, header, command, "90,001", false);
  if (result) {
    trusk_trace_failure(failure, result);
    return result;
  }
  // The split fields land in the shared pars and npari. A caller must fetch them through field,
  // field_int or field_real before anything else calls breakpars.
  char text[TEXT_BYTES];
  str_set(text, trusk_data_text(&trusk_link.last_reply), sizeof text);
  breakpars(text, ',');
  return 0;
}

// Counts from 1, as the reply layouts do. A field past the end gives an empty text, which
// field_int and field_real turn into 0; with three fields received, field_int(4) is 0.
const char* field(int i) { return i >= 1 && i <= npari ? pars[i - 1] : ""; }
int field_int(int i) { return std::atoi(field(i)); }
double field_real(int i) { return std::atof(field(i)); }

// A job name that can stand in a file path: no folder separators, no "..",
// no control characters.
bool plain_job_name(const char* name) {
  const int n = lengthstr(name);
  if (n == 0 || n >= JOB_NAME_BYTES) return false;
  // Refuses two dots anywhere in the name, so "A..B" fails as well as "../A".
  if (std::strstr(name, "..")) return false;
  for (int i = 0; i < n; i++) {
    // Without the cast, a byte of 0x80 or more would be negative where char is signed, and the
    // test below would take it for a control character.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

// The entry of the folder whose name equals name without regard to case,
// into out; name itself when it exists as written or nothing matches. Job
// folders and files were named on a file system that ignores case ("..\MDOWN"
// of the program and "..\mdown" of this library are one folder).
void entry_ignoring_case(const char* folder, const char* name, char* out, int size) {
  str_set(out, name, size);
  char path[2 * TEXT_BYTES];
  snprintf(path, sizeof path, "%s/%s", folder, name);
  struct stat st;
  // The exact spelling wins: when both "MDOWN" and "mdown" exist, the one asked for is used and
  // the folder is not searched.
  if (stat(path, &st) == 0) return;
  DIR* dir = opendir(folder);
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    if (strcasecmp(e->d_name, name) == 0) {
      // open_job_file passes one buffer as both name and out, so this also overwrites the text
      // being searched for. The loop has to end here.
      str_set(out, e->d_name, size);
      break;
    }
  }
  closedir(dir);
}

// Opens "<folder>/<job>.JBI" followed by the suffix; path receives the job
// file's own name. A job name that could leave the folder never reaches a
// path. Null after the failure trace, the text followed by the path.
FILE* open_job_file(const char* folder, const char* job, const char* suffix, const char* mode,
                    const char* failure, char* path, int size) {
  if (!plain_job_name(job)) {
    trusk_trace_failure("Job name refused", 0);
    return nullptr;
  }
  char dir[TEXT_BYTES];
  // A null folder means the current directory. The text is copied because the steps below change
  // it in place.
  str_set(dir, folder ? folder : ".", sizeof dir);
  // Folders may be written with backslashes: "..\MDOWN" becomes "../MDOWN" before the last
  // separator is looked for.
  for (char* p = dir; *p; p++)
    if (*p == '\\') *p = '/';
  // The folder's last name, then (for reading) the file's, ignoring case.
  if (char* slash = std::strrchr(dir, '/'); slash && slash[1]) {
    *slash = 0;
    // A separate buffer is needed because slash + 1 points into dir, which is rewritten below. For
    // "../mdown" dir is cut to "..", the entry "MDOWN" may be found there, and dir becomes
    // "../MDOWN". For "/jobs" the cut leaves dir empty, so "/" is searched instead. A folder
    // without a slash, or ending in one, is used as written.
    char last[TEXT_BYTES];
    entry_ignoring_case(dir[0] ? dir : "/", slash + 1, last, sizeof last);
    const int n = lengthstr(dir);
    snprintf(dir + n, sizeof dir - n, "/%s", last);
  }
  char file[TEXT_BYTES];
  snprintf(file, sizeof file, "%s.JBI", job);
  // Only reading looks for another spelling. Writing keeps the job name as given, so an upload of
  // "abc" creates abc.JBI even beside an existing ABC.JBI.
  if (mode[0] == 'r') entry_ignoring_case(dir, file, file, sizeof file);
  // snprintf returns the length the full text needs, so a value of size or more means the path was
  // cut. A cut path would name a different file, hence the refusal.
  const int length = snprintf(path, size, "%s/%s", dir, file);
  if (length < 0 || length >= size) {
    trusk_trace_failure("Job path too long", length);
    return nullptr;
  }
  char name[TEXT_BYTES + 8];
  // The suffix goes only on the name that is opened. The caller gets path without it and must add
  // the same suffix to reach the file again.
  snprintf(name, sizeof name, "%s%s", path, suffix);
  FILE* f = std::fopen(name, mode);
  if (!f) {
    char line[2 * TEXT_BYTES];
    snprintf(line, sizeof line, "%s %s", failure, path);
    trusk_trace(line);
  }
  return f;
}

// ---- variables ----

// Data text of one value by type.
void format_value(char* out, int size, int type, double value) {
  // Drops the fraction for the three integer types; type 3 prints the double itself.
  const int v = static_cast<int>(value);
  switch (type) {
    // Keeps the low eight bits: 300 is sent as 44 and -1 as 255.
    case 0: snprintf(out, size, "%d", v & 255); break;
    // Keeps the low 16 bits and reads them as signed: 40000 is sent as -25536.
    case 1: snprintf(out, size, "%d", static_cast<short>(v & 0xFFFF)); break;
    case 2: snprintf(out, size, "%d", v); break;
    // Pads to at least eight characters, so 1.5 becomes three blanks and "1.500". Larger numbers
    // make the text longer, which is why trusk_write_vars measures each value.
    case 3: snprintf(out, size, "%8.3f", value); break;
    default: out[0] = 0; break;
  }
}

// The first data field tells the form: 0 for pulses, with the six numbers cut to whole values and
// second left out, or 1 for coordinates, where second is the next field. read_position_var expects
// the same layout. Without pulse, a type outside 4 to 6 gives an empty text.
void format_position(char* out, int size, int type, sMatrix location, bool pulse, int second) {
  // Runs before column 4 is printed, since the last three numbers come from there. location is
  // passed by value, so the caller's matrix does not change.
  matrix_calculate_and_fill_Rotations(&location);
  const auto& e = location.elements;
  if (pulse)
    snprintf(out, size, "0,%ld,%ld,%ld,%ld,%ld,%ld,0,0", static_cast<long>(e[0][3]),
             static_cast<long>(e[1][3]), static_cast<long>(e[2][3]), static_cast<long>(e[0][4]),
             static_cast<long>(e[1][4]), static_cast<long>(e[2][4]));
  else if (type >= 4 && type <= 6)
    snprintf(out, size, "1,%d,%8.3f,%8.3f,%8.3f,%8.3f,%8.3f,%8.3f,0,0", second, e[0][3], e[1][3],
             e[2][3], e[0][4], e[1][4], e[2][4]);
  else
    out[0] = 0;
}

// For type 4, number 7 and second 1 the command starts "LOADV 4,7,1,1,": type, number, form,
// second, then the six coordinates. A failure traces only the data part, not the variable's
// number.
int write_position(int r, int type, int number, sMatrix location, bool pulse, int second) {
  char data[TEXT_BYTES];
  format_position(data, sizeof data, type, location, pulse, second);
  char command[TEXT_BYTES + 40];
  snprintf(command, sizeof command, "LOADV %d,%d,%s", type, number, data);
  const int result = trusk_command(r, "01,000", command, "90,000", true);
  if (result) command_failure("Write Var Failed", data);
  return result;
}

// Writing 300 to number 5 of type 0 sends "LOADV 0,5,44", because format_value has already reduced
// the value.
int write_one(int r, int type, int number, double value) {
  char data[64];
  format_value(data, sizeof data, type, value);
  char command[128];
  snprintf(command, sizeof command, "LOADV %d,%d,%s", type, number, data);
  const int result = trusk_command(r, "01,000", command, "90,000", true);
  if (result) command_failure("Write Var Failed", data);
  return result;
}

// Writes count values from first on. A list longer than one command carries
// (200 values, or fewer when their text would not fit one frame) goes out in
// several commands, so no value is dropped.
int trusk_write_vars(int r, int type, int first, int count, const int* ints, const double* reals) {
  // An empty or negative count counts as success and nothing is sent, even when the array is null.
  if (count <= 0) return 0;
  if (!ints && !reals) return ROBOT_OUT_OF_RANGE;
  // Lets one loop serve both arrays; ints is used when both are given. A 32-bit int passes through
  // double without loss.
  auto value = [&](int i) { return ints ? static_cast<double>(ints[i]) : reals[i]; };
  if (count == 1) return write_one(r, type, first, value(0));
  int done = 0;
  while (done < count) {
    char data[TEXT_BYTES];
    int length = 0;
    int n = 0;
    data[0] = 0;
    // Fills one command until it holds 200 values, the list ends, or the next value would pass the
    // text limit.
    while (done + n < count && n < MAX_WRITE_VALUES) {
      char one[64];
      format_value(one, sizeof one, type, value(done + n));
      // Every value after the first in a command also needs room for its comma.
      const int add = lengthstr(one) + (n ? 1 : 0);
      // The limit has to stay above 63, the longest text that fits in one. Otherwise a pass could
      // take no value and the outer loop would not move on.
      if (length + add > COMMAND_ROOM - 40) break;
      length += trusk_format(data + length, sizeof data - length, "%s%s", n ? "," : "", one);
      n++;
    }
    int result;
    // A single value left over goes out as LOADV, not LOADVP. If the text limit is not reached,
    // 201 values are sent as one LOADVP of 200 and one LOADV.
    if (n == 1) {
      result = write_one(r, type, first + done, value(done));
    } else {
      char command[TEXT_BYTES + 40];
      snprintf(command, sizeof command, "LOADVP %d,%d,%d,%s", type, first + done, n, data);
      result = trusk_command(r, "01,000", command, "90,000", true);
      if (result) command_failure("Write Var Failed", data);
    }
    // Stops at the first refused command. The values of earlier commands have already been written
    // and stay so.
    if (result) return result;
    done += n;
  }
  return 0;
}

// Reads count values from first on, in pieces the reply can carry. Values
// the controller leaves out read as 0; on failure nothing is stored.
int read_many(int r, int type, int first, int count, int* ints, double* reals) {
  if (count <= 0) return 0;
  if (!ints && !reals) return ROBOT_OUT_OF_RANGE;
  int done = 0;
  while (done < count) {
    // 150 values are read in three requests of 60, 60 and 30, starting at first, first + 60 and
    // first + 120.
    const int n = count - done < MAX_READ_VALUES ? count - done : MAX_READ_VALUES;
    trusk_channel_record reply;
    const int result = trusk_read_vars(r, type, first + done, n, &reply);
    if (result) return result;
    char text[TEXT_BYTES];
    str_set(text, trusk_data_text(&reply), sizeof text);
    breakpars(text, ',');
    // Takes exactly n fields whatever the reply held: missing ones read as 0 through field, and
    // extra ones are ignored.
    for (int i = 0; i < n; i++) {
      if (ints) ints[done + i] = field_int(i + 1);
      if (reals) reals[done + i] = field_real(i + 1);
    }
    done += n;
  }
  return 0;
}

// With a null out the exchange still takes place and its result is returned. On failure out keeps
// its old value.
int read_one_int(int r, int type, int number, int* out) {
  trusk_channel_record reply;
  const int result = trusk_read_vars(r, type, number, 1, &reply);
  if (result == 0 && out) *out = trusk_leading_number(trusk_data_text(&reply));
  return result;
}

// With by_form false, the coordinates are taken from fields 3 to 8 whatever form the reply
// announces. With it true, the first field decides.
int read_position_var(int r, int type, int number, sMatrix* out, bool by_form) {
  trusk_channel_record reply;
  const int result = trusk_read_vars(r, type, number, 1, &reply);
  if (result) return result;
  char text[TEXT_BYTES];
  str_set(text, trusk_data_text(&reply), sizeof text);
  breakpars(text, ',');
  if (!out) return 0;
  // Form 1 has one more field ahead of the coordinates, so they start at field 3; form 0 starts at
  // field 2. When by_form is set and the form is neither, out stays as it was and the result is
  // still 0.
  const int form = field_int(1);
  if (!by_form || form == 1) {
    *out = matrix_make_transform_from_coords("pval", field_real(3), field_real(4), field_real(5),
                                             field_real(6), field_real(7), field_real(8));
  } else if (form == 0) {
    *out = matrix_make_transform_from_coords("pval", field_int(2), field_int(3), field_int(4),
                                             field_int(5), field_int(6), field_int(7));
  }
  return 0;
}

}  // namespace

// ---- link set-up ----

int trusk_set_address(int r, const char* address) {
  if (!robot_in_range(r)) return ROBOT_OUT_OF_RANGE;
  // The address is stored before the network is checked, so it is kept even when this call returns
  // an error.
  str_set(trusk_link.robot_address[r], address, sizeof trusk_link.robot_address[r]);
  char local[65] = "";
  if (!trusk_find_local_address(trusk_link.robot_address[r], local)) {
    // No local address on the robot's network: its link cannot work, and
    // saying so now beats a time-out on every later transaction.
    trusk_trace("No local address on the robot's network");
    // The sockets are shared by the robots. Once they are open, a robot without a matching local
    // address is only traced and the call succeeds.
    return trusk_link.sockets_open ? 0 : ROBOT_BAD_SOCKET;
  }
  // Sockets are opened only for the first robot that needs them, on the local address found for
  // it. Later calls just store their address.
  if (!trusk_link.sockets_open) return trusk_open_sockets(local, 10000);
  return 0;
}

int trusk_connect_ethernet(int r, const char* address) {
  // The choice between Ethernet and serial holds for the whole link, not per robot, and is made
  // even when the index is refused below.
  trusk_link.ethernet = true;
  trusk_link.serial = false;
  if (!robot_in_range(r)) return ROBOT_OUT_OF_RANGE;
  // Needed here because trusk_set_address, which also stores the address, is skipped once the
  // sockets are open.
  str_set(trusk_link.robot_address[r], address, sizeof trusk_link.robot_address[r]);
  if (!trusk_link.sockets_open) {
    const int err = trusk_set_address(r, address);
    if (err) return err;
  }
  // The clock comes from the host table, so Trusk_Feedbacks must have run with time_fn filled in
  // before a link can be opened.
  if (!trusk_link.host.time_fn) return ROBOT_BAD_SOCKET;
  trusk_clear_transaction();
  return trusk_open_handshake(r);
}

// Only switches the link over to serial. The robot index, port and line settings take no part, and
// nothing is sent.
int trusk_use_serial(int, int, int, int, float, int) {
  trusk_link.serial = true;
  trusk_link.ethernet = false;
  return 0;
}

int trusk_close_link(int r) {
  // Without Ethernet there is no closing handshake to make, so the call succeeds at once.
  if (!trusk_link.ethernet) return 0;
  if (!trusk_link.host.time_fn) return ROBOT_BAD_SOCKET;
  trusk_clear_transaction();
  return trusk_closing_handshake(r);
}

// ---- simple commands ----

// "VERB n" and "VERB name" commands.
static int act_number(int r, const char* verb, int n, const char* failure) {
  // A four-letter verb, a blank and the longest int need 17 bytes with the terminator, so 32 is
  // enough.
  char command[32];
  snprintf(command, sizeof command, "%s %d", verb, n);
  return act(r, command, failure);
}

// A null name is sent as an empty one, leaving the verb and a blank for the controller to judge.
static int act_name(int r, const char* verb, const char* name, const char* failure) {
  char command[TEXT_BYTES];
  snprintf(command, sizeof command, "%s %s", verb, name ? name : "");
  return act(r, command, failure);
}

int trusk_hold(int r, unsigned char on) { return act_number(r, "HOLD", on ? 1 : 0, "Hold Failed"); }
int trusk_start_job(int r, const char* job) { return act_name(r, "START", job, "START Failed"); }
int trusk_servo(int r, unsigned char on) { return act_number(r, "SVON", on ? 1 : 0, "Servo Failed"); }
// Any non-zero mode is sent as "MODE 2" and zero as "MODE 1".
int trusk_mode(int r, unsigned char mode) { return act_number(r, "MODE", mode ? 2 : 1, "MODE Failed"); }

// Does not go through act_name, so that a failure traces the job name alone instead of the whole
// command.
int trusk_delete_job(int r, const char* job) {
  char command[TEXT_BYTES];
  snprintf(command, sizeof command, "DELETE %s", job ? job : "");
  const int result = trusk_command(r, "01,000", command, "90,000", true);
  if (result) command_failure("Delete Failed", job ? job : "");
  return result;
}

// ---- job directory ----

int trusk_read_job_directory(int r) {
  // The reply can span several blocks, so this runs the line protocol itself instead of calling
  // trusk_command: bid, send, turn the line around, then receive and acknowledge frames up to the
  // last one, and expect the end of transmission.
  vKey_Base.fatal = fatal_exit;
  quick_allocate_buffer(&job_names);
  if (!job_names.data) std::exit(1);
  // Holds the start of a job name that was cut off at the end of a block, until later blocks bring
  // the rest.
  char pending[TEXT_BYTES] = "";
  int err = trusk_bid(r);
  if (err) return err;
  char block[64];
  // SOH and the header, then STX, the command, CR and ETX: 17 bytes in all. The count from
  // snprintf is the block length.
  const int n = snprintf(block, sizeof block, "%c01,000%cRJDIR *%c%c", SOH, STX, CR, ETX);
  err = trusk_send_block(r, block, n);
  if (err) return trusk_trace_failure("Send SAVEV failed", err), err;
  err = trusk_turn_around(r);
  if (err) return err;
  int refusal = 0;
  for (bool first = true;; first = false) {
    err = trusk_receive_frame(r, 6, true);
    if (err) return trusk_trace_failure("Receive Data failed", err), err;
    // The block is acknowledged before its content is judged, so a refusal is acknowledged as
    // well.
    err = trusk_send_ack(r);
    if (err) return trusk_trace_failure("send ack  - failed", err), err;
    trusk_channel_record& rec = trusk_link.rec[6];
    // Only the first block's header is checked. Any header other than "90,001" is a refusal with
    // the controller's number in its data; the loop ends, but the end of transmission is still
    // awaited.
    if (first && !strings_compare(trusk_header_text(&rec), "90,001")) {
      refusal = trusk_leading_number(trusk_data_text(&rec));
      // A refusal numbered 0 would look like success to the caller, so it is replaced.
      if (refusal == 0) refusal = ROBOT_UNEXPECTED;
      break;
    }
    char text[TEXT_BYTES];
    str_set(text, trusk_data_text(&rec), sizeof text);
    const bool last = rec.last_block != 0;
    trusk_field_walk walk;
    trusk_first_field(&walk, text, last);
    char field[200];
    bool complete = false;
    for (bool first_field = true; trusk_next_field(&walk, field, &complete); first_field = false) {
      char name[TEXT_BYTES];
      // The previous block ended right after a name and this one starts with the separator. With
      // "JOBA" at the end of one block and ",JOBB" in the next, the empty first field shows that
      // the pending "JOBA" is whole.
      if (first_field && field[0] == 0 && pending[0]) {
        str_set(name, pending, sizeof name);
        pending[0] = 0;
        command_failure("fOUND jOB ELAST", name);
      } else if (field[0] == 0) {
        continue;
      } else if (!complete) {
        // Appends instead of replacing, so a name spread over more than two blocks is still put
        // together.
        add_string(pending, field, sizeof pending);
        continue;
      } else {
        // Joins the held part and this field: "WEL" from the last block and "D1" here give
        // "WELD1". Usually pending is empty and the field is the whole name.
        str_set(name, pending, sizeof name);
        add_string(name, field, sizeof name);
        pending[0] = 0;
        command_failure("fOUND jOB", name);
      }
      // Has the entry size of job_names; zeroing it first gives the bytes after the name a defined
      // value.
      char record[JOB_NAME_BYTES] = {};
      str_set(record, name, sizeof record);  // at most 99 characters
      // A listed name can come back later as the job of a transfer and become part of a file path,
      // so names that open_job_file would refuse are not listed.
      if (!plain_job_name(record)) {
        trusk_log_line(r, -1, "Job refused", record);
        continue;
      }
      trusk_log_line(r, -1, "Job", record);
      add_to_buffer(&job_names, record);
    }
    if (last) break;
  }
  // A link error here takes precedence over the controller's refusal, which is returned only once
  // the line has been given back.
  err = trusk_expect_eot(r);
  if (err) return err;
  return refusal;
}

int trusk_next_job_name(int, char* name, int size) {
  // An empty list ends here too, so a directory without jobs gives ROBOT_NO_MORE_JOBS on the first
  // call.
  if (job_read_position < 0 || job_read_position >= num_in_buffer(&job_names))
    return ROBOT_NO_MORE_JOBS;
  const char* record = static_cast<const char*>(position_in_buffer(&job_names, job_read_position));
  // A null name skips the copy, but the position still moves on to the next job.
  if (name && size > 0) str_set(name, record, size);
  job_read_position++;
  return 0;
}

int trusk_first_job_name(int r, char* name, int size) {
  const int err = trusk_read_job_directory(r);
  if (err) return err;
  // Reached only after a successful read; a failed one leaves the position alone.
  job_read_position = 0;
  return trusk_next_job_name(r, name, size);
}

// ---- job transfer ----

int trusk_upload_job_to_dir(int r, const char* folder, const char* job) {
  banner("Trusk_UpLoad_Job");
  char path[TEXT_BYTES];
  char part[TEXT_BYTES + 8];
  // The job is written under a temporary name and takes its real name only
  // when the whole job has arrived, so a broken transfer never leaves a
  // truncated job that looks complete.
  FILE* f = open_job_file(folder, job, ".part", "wb", "Couldnt Open Write Job File", path,
                          sizeof path);
  if (!f) return ROBOT_CANT_WRITE_FILE;
  // Must build the same name that open_job_file opened, since the clean-up and the final rename go
  // by it.
  snprintf(part, sizeof part, "%s.part", path);
  // Common exit while the file is still open: closes it, deletes the partial job, tells the
  // operator and passes the error on. It must not be used after the fclose further down.
  auto fail = [&](const char* text, int err) {
    std::fclose(f);
    std::remove(part);
    trusk_report_error(text, err);
    return err;
  };
  int err = trusk_bid(r);
  if (err) return fail("Receive Ack failed", err);
  char block[TEXT_BYTES];
  const int n = snprintf(block, sizeof block, "%c02,051%c%s%c%c", SOH, STX, job, CR, ETX);
  // n is the length the full text needs, so this also catches a block that was cut to fit the
  // buffer.
  if (n > MAX_PAYLOAD) return fail("Send Upload Job failed", -1);
  err = trusk_send_block(r, block, n);
  if (err) return fail("Send Upload Job failed", err);
  err = trusk_turn_around(r);
  if (err) return fail(" ERR No Robot Enquiry", err);
  err = trusk_receive_frame(r, 6, true);
  if (err) return fail("Receive Data failed", err);
  err = trusk_send_ack(r);
  if (err) return fail("send ack  - failed", err);
  {
    // The first block opens the job, whatever its header (controllers open
    // with "90,001" or with the job's own "02,001"); it is not written to the
    // file. Only a first block that is also the last one brings no job: it
    // carries the controller's refusal (no such job), and the line is handed
    // back after it.
    trusk_channel_record& rec = trusk_link.rec[6];
    const char* text = trusk_data_text(&rec);
    if (rec.last_block) {
      // As in the directory read, a refusal without a number must not come back as 0.
      int refusal = trusk_leading_number(text);
      if (refusal == 0) refusal = ROBOT_UNEXPECTED;
      // The result is dropped because the refusal is the answer the caller needs.
      trusk_expect_eot(r);
      return fail("Upload refused", refusal);
    }
  }
  for (;;) {
    err = trusk_receive_frame(r, 6, true);
    if (err) return fail("Receive Message Incoming Data failed", err);
    err = trusk_send_ack(r);
    // Cleans up as fail does, but only traces the error instead of reporting it.
    if (err) {
      trusk_trace_failure("send ack  - failed", err);
      std::fclose(f);
      std::remove(part);
      return err;
    }
    trusk_channel_record& rec = trusk_link.rec[6];
    const char* text = trusk_data_text(&rec);
    // The data is handled as text, so what is written ends at the first zero byte.
    const size_t len = std::strlen(text);
    if (std::fwrite(text, 1, len, f) != len) return fail("Write Job File failed", ROBOT_CANT_WRITE_FILE);
    if (rec.last_block) break;
  }
  // fclose writes out what is still buffered, so a full disk may show only here. The outcome is
  // kept until the end of transmission has been awaited, and it decides whether the rename may
  // happen.
  const bool written = std::fclose(f) == 0;
  err = trusk_expect_eot(r);
  if (err == 0 && !written) err = ROBOT_CANT_WRITE_FILE;
  // The rename replaces an older file of the same name, and is tried only when both the link and
  // the file succeeded. After any earlier failure the older file is untouched.
  if (err == 0 && std::rename(part, path) != 0) err = ROBOT_CANT_WRITE_FILE;
  if (err) std::remove(part);
  return err;
}

// The folder is relative to the working directory of the process.
int trusk_upload_job(int r, const char* job) { return trusk_upload_job_to_dir(r, "../MUP", job); }

int trusk_download_job_from_dir(int r, const char* folder, const char* job) {
  banner("Trusk_Download_Job");
  char path[TEXT_BYTES];
  // The file is opened before the bid, so a missing job causes no traffic on the line.
  FILE* f = open_job_file(folder, job, "", "rb", "Couldnt Open Read Job File", path, sizeof path);
  if (!f) return ROBOT_CANT_READ_FILE;
  int err = trusk_bid(r);
  if (err) return std::fclose(f), err;
  char block[TEXT_BYTES];
  // The opening block carries only the header and the job name. It ends in ETB, not ETX, because
  // the file's blocks follow.
  int n = snprintf(block, sizeof block, "%c02,001%c%s%c%c", SOH, STX, job, CR, ETB);
  if (n > MAX_PAYLOAD) return std::fclose(f), -1;
  err = trusk_send_block(r, block, n);
  if (err) return std::fclose(f), trusk_trace_failure("Send Upload Job failed", err), err;
  for (bool last = false; !last;) {
    // Each pass first waits for the answer to the block before it; on the first pass that is the
    // opening block.
    err = trusk_expect_ack(r);
    if (err) return std::fclose(f), err;
    block[0] = static_cast<char>(STX);
    const size_t got = std::fread(block + 1, 1, BLOCK_BYTES, f);
    // A short read is the end of the file; a file of whole blocks ends with
    // an empty last block.
    last = got < static_cast<size_t>(BLOCK_BYTES);
    // A file of 300 bytes goes out as 255 bytes closed by ETB and 45 closed by ETX. One of 510
    // bytes needs two full blocks and an empty one with ETX.
    block[1 + got] = static_cast<char>(last ? ETX : ETB);
    // The two extra bytes are the leading STX and the closing ETB or ETX.
    err = trusk_send_block(r, block, static_cast<int>(got) + 2);
    if (err) return std::fclose(f), trusk_trace_failure("Send Line failed", err), err;
  }
  std::fclose(f);
  err = trusk_turn_around(r);
  if (err) return err;
  err = trusk_receive_frame(r, 6, true);
  if (err) return trusk_trace_failure("Receive Data failed", err), err;
  // The controller's answer to the whole job, 0 when it took it. It is returned only after the
  // closing exchange, and an error in that exchange goes before it.
  const int verdict = trusk_leading_number(trusk_data_text(&trusk_link.rec[6]));
  err = trusk_ack1_then_eot(r);
  return err ? err : verdict;
}

int trusk_download_job(int r, const char* job) {
  return trusk_download_job_from_dir(r, "../mdown", job);
}

// ---- variables ----

int trusk_write_b_var(int r, int number, int value) { return write_one(r, 0, number, value); }
// The second argument is the variable type, which selects the value format in format_value: 0 for
// B, 1 for I, 2 for D and 3 for R.
int trusk_write_i_var(int r, int number, int value) { return write_one(r, 1, number, value); }
int trusk_write_d_var(int r, int number, int value) { return write_one(r, 2, number, value); }
int trusk_write_r_var(int r, int number, double value) { return write_one(r, 3, number, value); }
int trusk_write_p_var(int r, int number, sMatrix location) {
  return write_position(r, 4, number, location, false, 1);
}
// k counts from 0 and is sent one higher, so k = 0 sends the same command as trusk_write_p_var.
int trusk_write_p_var_2(int r, int number, sMatrix location, int k) {
  return write_position(r, 4, number, location, false, k + 1);
}
int trusk_write_p_var_typed(int r, int type, int number, sMatrix location, unsigned char pulse,
                            int second) {
  return write_position(r, type, number, location, pulse != 0, second);
}

int trusk_read_b_var(int r, int number, int* out) { return read_one_int(r, 0, number, out); }
int trusk_read_i_var(int r, int number, int* out) { return read_one_int(r, 1, number, out); }
int trusk_read_d_var(int r, int number, int* out) { return read_one_int(r, 2, number, out); }
int trusk_read_r_var(int r, int number, double* out) {
  trusk_channel_record reply;
  const int result = trusk_read_vars(r, 3, number, 1, &reply);
  // On failure, out keeps its old value.
  if (result == 0 && out) *out = std::atof(trusk_data_text(&reply));
  return result;
}
int trusk_read_p_var(int r, int number, sMatrix* out) {
  return read_position_var(r, 4, number, out, false);
}
int trusk_read_p_var_typed(int r, int type, int number, sMatrix* out) {
  return read_position_var(r, type, number, out, true);
}

// These readers and writers pass their array as either the integer or the real one and null for
// the other. A null v with a positive count therefore gives ROBOT_OUT_OF_RANGE before anything is
// sent.
int trusk_read_b_vars(int r, int first, int count, int* v) { return read_many(r, 0, first, count, v, nullptr); }
int trusk_read_i_vars(int r, int first, int count, int* v) { return read_many(r, 1, first, count, v, nullptr); }
int trusk_read_d_vars(int r, int first, int count, int* v) { return read_many(r, 2, first, count, v, nullptr); }
int trusk_read_r_vars(int r, int first, int count, double* v) { return read_many(r, 3, first, count, nullptr, v); }
int trusk_write_b_vars(int r, int first, int count, int* v) { return trusk_write_vars(r, 0, first, count, v, nullptr); }
int trusk_write_i_vars(int r, int first, int count, int* v) { return trusk_write_vars(r, 1, first, count, v, nullptr); }
int trusk_write_d_vars(int r, int first, int count, int* v) { return trusk_write_vars(r, 2, first, count, v, nullptr); }
int trusk_write_r_vars(int r, int first, int count, double* v) { return trusk_write_vars(r, 3, first, count, nullptr, v); }

// ---- user frame ----

int trusk_write_user_frame(int r, int frame, sMatrix origin, int distance_mm) {
  // The frame is described by three points: its origin, and the origin combined with a shift of
  // distance along X and along Y.
  double distance = distance_mm;
  trusk_tracef(4, "%s =%6.8f", "Calculate 3 using", distance);
  // Points too close together are avoided: 19, 0 or a negative distance becomes 50, while 20 is
  // kept.
  if (distance < 20) distance = 50;
  const sMatrix xx = matrix_make_transform_from_coords("XX", distance, 0, 0, 0, 0, 0);
  const sMatrix yy = matrix_make_transform_from_coords("YY", 0, distance, 0, 0, 0, 0);
  sMatrix points[3] = {origin, matrix_operate("XX X", &origin, &xx),
                       matrix_operate("YY Y", &origin, &yy)};
  static const char* labels[3] = {"Frame 0", "Frame X", "Frame XY"};
  char command[TEXT_BYTES];
  // Frames count from 0 here and from 1 in the command. n tracks the end of the text so that the
  // points can be appended.
  int n = trusk_format(command, sizeof command, "WUFRAME %d,", frame + 1);
  for (int i = 0; i < 3; i++) {
    matrix_calculate_and_fill_Rotations(&points[i]);
    const auto& e = points[i].elements;
    trusk_tracef(4, "%s =X,Y,Z  %5.0f:%5.0f:%5.0f ROTS %5.0f:%5.0f:%5.0f", labels[i], e[0][3],
                 e[1][3], e[2][3], e[0][4], e[1][4], e[2][4]);
    // Seven values per point, each with a trailing comma that the closing zeros rely on. All three
    // points carry the origin's config.
    n += trusk_format(command + n, sizeof command - n, "%8.2f,%8.2f,%8.2f,%8.2f,%8.2f,%8.2f,%d,",
                  e[0][3], e[1][3], e[2][3], e[0][4], e[1][4], e[2][4], origin.config);
  }
  trusk_format(command + n, sizeof command - n, "0,0,0,0,0,0,0");
  const int result = trusk_command(r, "01,000", command, "90,000", true);
  if (result) trusk_trace_failure("WUFRAME Failed", frame);
  return result;
}

// ---- I/O ----

int trusk_read_io(int r, int address, int count, unsigned short* values) {
  if (count <= 0 || !values) return ROBOT_OUT_OF_RANGE;
  char command[64];
  snprintf(command, sizeof command, "%d,%d", address, count + 1);
  const int result = ask(r, "04,051", command, "Read IO Failed");
  if (result) return result;
  // The last decimal digit of the address is the first bit within the first data byte. Address 25
  // with count 4 takes bits 5, 6 and 7 of field 1 and bit 0 of field 2.
  const int low = address % 10;
  for (int i = 0; i < count; i++)
    values[i] = (field_int(1 + (low + i) / 8) >> ((low + i) % 8)) & 1;
  return 0;
}

int trusk_write_io(int r, int address, int count, unsigned short* values) {
  if (count <= 0 || !values) return ROBOT_OUT_OF_RANGE;
  const int low = address % 10;
  // Bytes touched by the range: for address 25 and count 4, (5 + 4 - 1) / 8 + 1 = 2.
  const int bytes = (low + count - 1) / 8 + 1;
  // A byte takes at most four characters, as in ",255", and 32 more cover the address and count.
  // Longer requests are refused, not split.
  if (bytes * 4 + 32 > COMMAND_ROOM) return ROBOT_OUT_OF_RANGE;
  // Starts at zero, so bits of the first and last byte outside the requested range are sent as 0.
  unsigned char set[TEXT_BYTES / 4] = {};
  for (int i = 0; i < count; i++)
    if (values[i]) set[(low + i) / 8] |= static_cast<unsigned char>(1 << ((low + i) % 8));
  char command[TEXT_BYTES];
  // Switching on all four outputs from address 25 gives "25,4,224,1": bits 5 to 7 make 224 and the
  // last output is bit 0 of the second byte.
  int n = trusk_format(command, sizeof command, "%d,%d", address, count);
  for (int b = 0; b < bytes; b++) n += trusk_format(command + n, sizeof command - n, ",%d", set[b]);
  const int result = trusk_command(r, "04,001", command, "90,000", true);
  if (result) command_failure("Write IO Failed", command);
  return result;
}

// ---- positions, status, job sequence ----

int trusk_read_position(int r, sMatrix* out) {
  const int result = ask(r, "01,000", "RPOS", "Read Pos Failed");
  if (result) return result;
  if (out) {
    *out = matrix_make_transform_from_coords("Vareviz Loc", field_real(1), field_real(2),
                                             field_real(3), field_real(4), field_real(5),
                                             field_real(6));
    // Set after the matrix is built, because the assignment above replaces the whole record.
    out->config = static_cast<unsigned short>(field_int(7));
  }
  return 0;
}

int trusk_read_joint_position(int r, int* values, int count) {
  const int result = ask(r, "01,000", "RPOSJ", "Read JPos Failed");
  if (result) return result;
  // Stores no more than the caller has room for or the reply contained; array elements beyond that
  // keep their old values.
  const int k = count < npari ? count : npari;
  for (int i = 0; values && i < k; i++) values[i] = field_int(i + 1);
  return 0;
}

int trusk_read_status(int r, unsigned short* status) {
  const int result = ask(r, "01,000", "RSTATS", "Read Status Failed");
  if (result) return result;
  // The caller's array must have room for two values.
  if (status) {
    status[0] = static_cast<unsigned short>(field_int(1));
    status[1] = static_cast<unsigned short>(field_int(2));
  }
  return 0;
}

int trusk_read_job_sequence(int r, char* name, int* line, int* step) {
  const int result = ask(r, "01,000", "RJSEQ", "Read Job etc Failed");
  if (result) return result;
  // The caller's name buffer must hold 256 bytes. A longer name is refused instead of cut, and
  // none of the outputs is changed.
  if (lengthstr(field(1)) >= 256) return ROBOT_BAD_DATA;
  if (name) str_set(name, field(1), 256);
  if (line) *line = field_int(2);
  if (step) *step = field_int(3);
  return 0;
}

// ---- exports ----

namespace {

// An operation of the driver table: the library's function, and then the
// link log's lines of its exchange written to the file.
template <auto Fn>
struct Logged;
// Takes the parameter list from the function itself, so call has the same signature and its plain
// pointer fits the table slot; a mismatch with the slot does not compile.
template <typename... A, int (*Fn)(A...)>
struct Logged<Fn> {
  static int call(A... a) {
    const int result = Fn(a...);
    // Runs after the operation has finished and before the caller sees the result, on success and
    // failure alike. Operations that call each other inside the library use the bare functions, so
    // the flush happens once per table call.
    trusk_flush_log();
    return result;
  }
};
template <auto Fn>
constexpr auto logged = &Logged<Fn>::call;

}  // namespace

extern "C" TRUSK_API int Trusk_Feedbacks(sPass_To_Dll* table) {
  if (!table) return 0;
  // The host fields are read from this copy, while the program's own table receives the operations
  // below.
  const sPass_To_Dll copy = *table;
  // The order must match the members of trusk_host_fields. The trace switch is kept as a pointer,
  // so the program can still change it later; the send delay is copied by value and stays as it
  // was at this call.
  trusk_link.host = trusk_host_fields{copy.trace_switch,  copy.delay_send_ms, copy.time_fn,
                                      copy.log_fn,        copy.feedback_fn,   copy.write_char_fn,
                                      copy.read_char_fn};
  vKey_Base.fatal = fatal_exit;
  table->set_address = logged<trusk_set_address>;
  table->connect_ethernet = logged<trusk_connect_ethernet>;
  table->use_serial = logged<trusk_use_serial>;
  table->close_link = logged<trusk_close_link>;
  table->hold = logged<trusk_hold>;
  table->start_job = logged<trusk_start_job>;
  table->servo = logged<trusk_servo>;
  table->select_mode = logged<trusk_mode>;
  table->read_job_directory = logged<trusk_read_job_directory>;
  table->first_job_name = logged<trusk_first_job_name>;
  table->next_job_name = logged<trusk_next_job_name>;
  table->upload_job = logged<trusk_upload_job>;
  table->upload_job_to_dir = logged<trusk_upload_job_to_dir>;
  table->delete_job = logged<trusk_delete_job>;
  table->download_job = logged<trusk_download_job>;
  table->download_job_from_dir = logged<trusk_download_job_from_dir>;
  table->write_b_var = logged<trusk_write_b_var>;
  table->write_i_var = logged<trusk_write_i_var>;
  table->write_d_var = logged<trusk_write_d_var>;
  table->write_r_var = logged<trusk_write_r_var>;
  table->write_p_var = logged<trusk_write_p_var>;
  table->write_user_frame = logged<trusk_write_user_frame>;
  // Both user-frame slots lead to the same function.
  table->write_user_frame_2 = logged<trusk_write_user_frame>;
  table->write_p_var_2 = logged<trusk_write_p_var_2>;
  table->read_b_var = logged<trusk_read_b_var>;
  table->read_i_var = logged<trusk_read_i_var>;
  table->read_d_var = logged<trusk_read_d_var>;
  table->read_r_var = logged<trusk_read_r_var>;
  table->read_p_var = logged<trusk_read_p_var>;
  table->read_io = logged<trusk_read_io>;
  table->write_io = logged<trusk_write_io>;
  table->read_position = logged<trusk_read_position>;
  table->read_joint_position = logged<trusk_read_joint_position>;
  table->read_status = logged<trusk_read_status>;
  table->read_job_sequence = logged<trusk_read_job_sequence>;
  table->read_b_vars = logged<trusk_read_b_vars>;
  table->read_i_vars = logged<trusk_read_i_vars>;
  table->read_d_vars = logged<trusk_read_d_vars>;
  table->read_r_vars = logged<trusk_read_r_vars>;
  table->write_b_vars = logged<trusk_write_b_vars>;
  table->write_i_vars = logged<trusk_write_i_vars>;
  table->write_d_vars = logged<trusk_write_d_vars>;
  table->write_r_vars = logged<trusk_write_r_vars>;
  table->read_p_var_typed = logged<trusk_read_p_var_typed>;
  table->write_p_var_typed = logged<trusk_write_p_var_typed>;
  trusk_trace("Hi There");
  return 0;
}

extern "C" TRUSK_API int Pink() { return 888; }
