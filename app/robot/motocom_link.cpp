// The kit driver's link: filling the table, opening, attaching, detaching and
// closing the one kit handle, the offline check and the pause before each
// request.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "app/robot/motocom_driver.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/robot_start.h"
#include "app/shell/basics.h"
#include "app/shell/message_boxes.h"
#include "app/store/object_paths.h"
#include "platform/motocom/motocom.h"
#include "shared/text_utils.h"

char motocom_folder[MOTOCOM_FOLDER_SIZE] = "";
char motocom_open_folder[MOTOCOM_FOLDER_SIZE] = "";
int motocom_handle = -88;
// Kept beside the handle because an open handle need not be attached; motocom_ensure_link asks for
// both.
int motocom_last_result = 0;
int motocom_robot = -1;
S0buffer motocom_job_list = heap_buffer("Do Se", MOTOCOM_JOB_NAME_SIZE, MOTOCOM_JOB_NAMES);

namespace {

constexpr short KIT_ETHERNET = 16;
constexpr short KIT_SERIAL = 1;
constexpr int ADDRESS_SIZE = 100;

// The link parameters last given to the opens.
struct motocom_stored {
  // Address and port are kept for each robot, but the line settings and the ethernet flag are
  // shared. The last open decides them for all robots: after an Ethernet open for robot 1,
  // attaching robot 0 goes by Ethernet too.
  char address[MAX_ROBOTS][ADDRESS_SIZE];
  int port[MAX_ROBOTS];
  int baud, data_bits, parity;
  float stop_bits;
  bool ethernet;
} stored{};

void default_folder() {
  // A null or empty path given to motocom_set_folder ends here as well, so it means the default
  // folder at the next open.
  if (!motocom_folder[0]) str_set(motocom_folder, "..\\moto", MOTOCOM_FOLDER_SIZE);
}

// An open on a handle that is still open first lets the old one go, so
// reopening never leaks a kit handle.
void release_open_handle() {
  if (motocom_handle < 0) return;
  BscDisConnect(static_cast<short>(motocom_handle));
  const int closed = BscClose(static_cast<short>(motocom_handle));
  robot_com_trace("Reopen Closes Handle", closed);
  motocom_handle = -5;
}

}  // namespace

// Clearing the stored parameters also selects the serial way with port 0, which
// motocom_attach_serial turns into port 1.
void motocom_reset() {
  motocom_folder[0] = 0;
  motocom_open_folder[0] = 0;
  motocom_handle = -88;
  motocom_last_result = 0;
  motocom_robot = -1;
  stored = motocom_stored{};
  quick_allocate_buffer(&motocom_job_list);
}

// Assigns only the roles this driver serves and clears none, so whatever the table held in the
// others stays there.
int fill_motocom_table(sPass_To_Dll* t) {
  if (!t) return 0;
  t->set_address = motocom_set_address;
  t->connect_ethernet = motocom_connect_ethernet;
  t->use_serial = motocom_open_serial;
  t->close_link = motocom_close;
  t->hold = motocom_hold;
  t->servo = motocom_servo;
  t->select_mode = motocom_select_mode;
  t->read_job_directory = motocom_read_job_directory;
  t->upload_job = motocom_upload_job;
  t->delete_job = motocom_delete_job;
  t->download_job = motocom_download_job;
  t->write_b_var = motocom_write_b_var;
  t->write_i_var = motocom_write_i_var;
  t->write_d_var = motocom_write_d_var;
  t->write_r_var = motocom_write_r_var;
  t->write_p_var = motocom_write_p_var;
  t->write_user_frame = motocom_write_user_frame;
  // Both user frame roles share one function; the two P variable roles differ, because the second
  // also passes a coordinate choice.
  t->write_user_frame_2 = motocom_write_user_frame;
  t->write_p_var_2 = motocom_write_p_var_2;
  t->read_b_var = motocom_read_b_var;
  t->read_i_var = motocom_read_i_var;
  t->read_d_var = motocom_read_d_var;
  t->read_r_var = motocom_read_r_var;
  t->read_p_var = motocom_read_p_var;
  t->read_io = motocom_read_io;
  t->read_position = motocom_read_position;
  t->read_job_sequence = motocom_read_job_sequence;
  robot_trace("Hi There");
  return 0;
}

// Requests such as motocom_write_value return 0 when this is false, so their result alone does not
// tell an offline robot from a request that worked.
bool motocom_online(int r) {
  if (robot_communication_on() && !robot_simulated(r)) return true;
  robot_trace("OFFLINE");
  return false;
}

namespace {
// Takes no robot number, unlike motocom_online: closing and detaching act on the one shared
// handle, so a simulated robot must not block them.
bool setup_online() {
  if (robot_communication_on()) return true;
  robot_trace("OFFLINE");
  return false;
}
}  // namespace

void motocom_set_folder(const char* path) {
  str_set(motocom_folder, path ? path : "", MOTOCOM_FOLDER_SIZE);
  robot_trace("*** Set Dir *** ", motocom_folder);
}

void motocom_pause(const char* label) {
  // A null label waits without a trace, as the loop over the job directory does. A delay of zero
  // or less does not wait.
  if (label) robot_com_trace(label);
  const int delay = atol_text(robot_field(0, ROBOT_FIELD_DELAY_COMM));
  if (delay > 0) wait_ms(delay);
}

int motocom_set_address(int, const char*) { return 0; }

int motocom_connect_ethernet(int r, const char* address) {
  if (r < 0 || r >= MAX_ROBOTS) return ROBOT_OUT_OF_RANGE;
  return motocom_open_ethernet(r, address);
}

// Returns 0 when connected, ROBOT_CANT_OPEN_ON_PC when the kit gave no usable handle, and 1 when
// the handle opened but the attach failed. In the last case the handle stays open with
// motocom_last_result at 0, so the next motocom_ensure_link closes it and opens again.
int motocom_open_ethernet(int r, const char* address) {
  if (r < 0 || r >= MAX_ROBOTS) return ROBOT_OUT_OF_RANGE;
  str_set(stored.address[r], address ? address : "", ADDRESS_SIZE);
  // Must be set before the attach below, since motocom_attach_stored picks the kind of link by
  // this flag.
  stored.ethernet = true;
  default_folder();
  release_open_handle();
  motocom_last_result = 0;
  motocom_handle = BscOpen(motocom_folder, KIT_ETHERNET);
  // Remembered separately because motocom_folder can change while the handle stays tied to the
  // folder it was opened on; the job downloads compare the two to decide whether to reopen.
  str_set(motocom_open_folder, motocom_folder, MOTOCOM_FOLDER_SIZE);
  if (motocom_handle <= 0) return ROBOT_CANT_OPEN_ON_PC;
  motocom_last_result = motocom_attach_stored(r);
  return motocom_last_result ? 0 : 1;
}

int motocom_attach_ethernet(int r) {
  default_folder();
  motocom_last_result = 0;
  char* mode = get_item_field_value(&robot_items[r], "Ethernet_Mode:", 0);
  motocom_last_result = BscSetEther(static_cast<short>(motocom_handle),
                                    robot_field(r, ROBOT_FIELD_ETHERNET_IP),
                                    static_cast<short>(atol_text(mode)), nullptr);
  robot_com_trace("Set Ether Returns", motocom_last_result);
  // Zero means failure for the kit's set-up and connect calls, the reverse of its variable
  // requests, where zero is success.
  if (motocom_last_result == 0) return 0;
  motocom_last_result = BscConnect(static_cast<short>(motocom_handle));
  if (motocom_last_result) {
    robot_com_trace("BscConnect OK To Robot #", r);
    // Set only after a successful connect. After a failure the old number remains, but
    // motocom_last_result is 0, so motocom_ensure_link does not take that robot for attached.
    motocom_robot = r;
  } else {
    robot_com_trace("BscConnect Failure To Robot #", r);
  }
  return motocom_last_result;
}

int motocom_open_serial(int r, int port, int baud, int data_bits, float stop_bits, int parity) {
  if (r < 0 || r >= MAX_ROBOTS) return ROBOT_OUT_OF_RANGE;
  stored.port[r] = port;
  stored.baud = baud;
  stored.data_bits = data_bits;
  stored.stop_bits = stop_bits;
  stored.parity = parity;
  stored.ethernet = false;
  default_folder();
  motocom_last_result = 0;
  release_open_handle();
  motocom_handle = BscOpen(motocom_folder, KIT_SERIAL);
  str_set(motocom_open_folder, motocom_folder, MOTOCOM_FOLDER_SIZE);
  robot_com_trace("Handle", motocom_handle);
  if (motocom_handle < 0) return ROBOT_CANT_OPEN_ON_PC;
  motocom_last_result = motocom_attach_serial(r);
  // Turns the kit's non-zero success into the 0 that callers expect. Unlike the Ethernet open, a
  // failed attach gives the same code as a failed open.
  return motocom_last_result ? 0 : ROBOT_CANT_OPEN_ON_PC;
}

int motocom_attach_serial(int r) {
  // An offline robot counts as attached, so motocom_open_serial reports success for it without a
  // connection being tried.
  if (!motocom_online(r)) return 1;
  const int port = stored.port[r] ? stored.port[r] : 1;
  // The kit takes a code instead of the number of stop bits: 1.0 becomes 0, 1.5 becomes 1 and 2.0
  // becomes 2. Other values fall back to 0. The exact comparison works because 1.5 and 2.0 have
  // exact float forms.
  const int stop = stored.stop_bits == 2.0f ? 2 : stored.stop_bits == 1.5f ? 1 : 0;
  default_folder();
  motocom_last_result = 0;
  motocom_last_result =
      BscSetCom(static_cast<short>(motocom_handle), static_cast<short>(port), stored.baud,
                static_cast<short>(stored.parity), static_cast<short>(stored.data_bits),
                static_cast<short>(stop));
  robot_com_trace("Set Com Returns", motocom_last_result);
  if (motocom_last_result) {
    motocom_last_result = BscConnect(static_cast<short>(motocom_handle));
    if (motocom_last_result == 1) {
      robot_com_trace("BscConnect OK", motocom_last_result);
      motocom_robot = r;
    } else {
      robot_com_trace("BscConnect Fail", motocom_last_result);
    }
  }
  return motocom_last_result;
}

int motocom_attach_stored(int r) {
  return stored.ethernet ? motocom_attach_ethernet(r) : motocom_attach_serial(r);
}

int motocom_open_stored(int r) {
  if (r < 0 || r >= MAX_ROBOTS) return ROBOT_OUT_OF_RANGE;
  if (stored.ethernet) return motocom_open_ethernet(r, stored.address[r]);
  return motocom_open_serial(r, stored.port[r], stored.baud, stored.data_bits, stored.stop_bits,
                             stored.parity);
}

int motocom_close(int) {
  if (!setup_online()) return 0;
  if (motocom_handle >= 0) {
    motocom_last_result = BscDisConnect(static_cast<short>(motocom_handle));
    robot_com_trace("BscConnect Returns", motocom_last_result);
  }
  const int result = BscClose(static_cast<short>(motocom_handle));
  // motocom_last_result may still be non-zero here; the negative handle alone makes
  // motocom_ensure_link open again.
  motocom_handle = -5;
  return result;
}

// Keeps the handle and its folder, so changing robots needs only a new attach and no new open.
int motocom_detach() {
  if (!setup_online()) return 0;
  if (motocom_handle >= 0) {
    motocom_last_result = BscDisConnect(static_cast<short>(motocom_handle));
    robot_com_trace("BscDisConnect Returns", motocom_last_result);
  }
  return 0;
}

// Three ways through: attached to r does nothing, attached to another robot moves the link,
// anything else opens from the stored parameters. With robot 0 attached, a request for robot 1
// detaches, attaches and gives 0 or 1; with the handle at -5 it opens and gives 0 or -2. Each
// request calls this just before using the handle, as the handle may change here.
int motocom_ensure_link(int r) {
  const bool attached = motocom_handle >= 0 && motocom_last_result != 0;
  if (attached && r != motocom_robot) {
    motocom_detach();
    return motocom_attach_stored(r) ? 0 : 1;
  }
  if (attached) return 0;
  return motocom_open_stored(r) == 0 ? 0 : -2;
}
