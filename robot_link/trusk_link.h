// Transmission control of the robot host-control link: the link state, the
// frames over UDP or the host's serial line, reply classification, the
// opening and closing exchanges, the line primitives and the command and
// variable-read transactions with their recovery. Internal to libtrusk.so.
#pragma once

#include "robot_link/host_control_bytes.h"
#include "robot_link/pass_to_dll.h"

namespace trusk {

constexpr int MAX_PAYLOAD = 990;
constexpr int FRAME_BYTES = 999;
constexpr int TEXT_BYTES = 1000;
constexpr int CHANNELS = 8;
constexpr double FRAME_TIMEOUT_MS = 5000.0;
// How long a frame is awaited from a robot that has left its frames
// unanswered for more than FRAME_TIMEOUT_MS: a controller that is back
// answers in a few milliseconds, one that is still away costs the window
// thread no more than this. Right after a time-out the full time-out holds,
// so a late answer of a slow controller is still taken.
constexpr double SILENT_TIMEOUT_MS = 500.0;
constexpr int MAX_RECOVERIES = 10;

}  // namespace trusk

struct trusk_channel_record {
  unsigned char raw[trusk::TEXT_BYTES];
  int count;
  char text[trusk::TEXT_BYTES];
  int last_block;  // the data text ended with ETX
};

enum trusk_reply_kind {
  REPLY_NONE,
  REPLY_NAK,
  REPLY_EOT,
  REPLY_ENQ,
  REPLY_ACK,
  REPLY_OTHER_DLE,
  REPLY_NO_CONTROL,
  REPLY_BAD_CHECKSUM,
  REPLY_DATA,
};

struct trusk_transaction {
  int state;
  int error_bits;
  trusk_reply_kind kind;
  int recoveries;
  bool data_seen;  // this transaction's reply block has arrived
};

struct trusk_host_fields {
  int* trace_switch;
  double delay_send_ms;
  double (*time_fn)();
  void (*log_fn)(int kind, const char* text);
  void (*feedback_fn)(int robot, const char* text);
  int (*write_char_fn)(int robot, int character);
  int (*read_char_fn)(int robot, char* out);
};

struct trusk_link_state {
  bool ethernet;
  bool serial;
  char robot_address[MAX_ROBOTS][100];
  char local_address[65];
  int sockets[trusk::CHANNELS];
  bool sockets_open;
  bool networking_started;
  int current_robot;
  double silent_since[MAX_ROBOTS];  // when an awaited frame of the robot last
                                   // never came; 0 when its last one came
  trusk_channel_record rec[trusk::CHANNELS];
  trusk_channel_record last_reply;
  trusk_transaction tx;
  char expected_digit;  // digit of the controller's next acknowledgement
  char own_digit;       // digit of our next acknowledgement
  bool line_dirty;      // an exchange went wrong: late frames may still come
  bool late_answer;     // this bid follows such an exchange: until its
                        // acknowledgement, a block or EOT is that exchange's
  trusk_host_fields host;
};

extern trusk_link_state trusk_link;

bool trusk_tracing();
// The library's bounded formatter: writes at most size - 1 characters and
// gives how many it wrote (never more than fit), so that appending with
// n += trusk_format(out + n, size - n, ...) can never run past the end.
__attribute__((format(printf, 3, 4))) int trusk_format(char* out, int size, const char* format,
                                                       ...);
// Its one "trace on? format, hand it on": the line goes to the host's log
// callback with the kind given (1 banner, 4 failure), only while tracing.
__attribute__((format(printf, 2, 3))) void trusk_tracef(int kind, const char* format, ...);
void trusk_trace(const char* text);                 // "%s "
void trusk_trace_failure(const char* text, int n);  // "%s =%d"
void trusk_feedback(const char* text);

int trusk_start_networking();
int trusk_find_local_address(const char* robot_address, char* local_address);
int trusk_open_sockets(const char* local_address, int base_port);
int trusk_send_frame(int robot, int channel, const unsigned char* payload, int length,
                     bool with_checksum);
int trusk_transmit(int robot, int channel, const unsigned char* frame, int length);
int trusk_receive_frame(int robot, int channel, bool check_checksum);
int trusk_check_frame(const unsigned char* frame, int length, int channel, bool check_checksum);
int trusk_expect_frame(int channel, const unsigned char* expected, int count);
int trusk_classify_reply();
void trusk_clear_transaction();

int trusk_open_handshake(int robot);
int trusk_closing_handshake(int robot);

int trusk_send_enq(int robot);
int trusk_request_line(int robot);
int trusk_expect_ack(int robot);
int trusk_bid(int robot);
int trusk_send_ack(int robot);
int trusk_expect_enq(int robot);
int trusk_answer_enq(int robot);
int trusk_send_eot(int robot);
int trusk_ack_then_eot(int robot);
int trusk_turn_around(int robot);
int trusk_expect_eot(int robot);
int trusk_ack1_then_eot(int robot);
int trusk_send_nak(int robot);

// Sends a heading or text block with its checksum on channel 6.
int trusk_send_block(int robot, const char* text, int length);

int trusk_command(int robot, const char* header, const char* command, const char* expected_header,
                  bool always_take_number);
int trusk_read_vars(int robot, int type, int first, int count, trusk_channel_record* out);

// Texts of a received block, extracted into the record's text area.
const char* trusk_header_text(trusk_channel_record* rec);
const char* trusk_data_text(trusk_channel_record* rec);
// The number at the start of a text, 0 when it holds none.
int trusk_leading_number(const char* text);

// Walks the fields of a data text: runs between ',' or CR, cut at 199
// characters. complete tells whether the field ended at a separator, or at
// the end of a last block.
struct trusk_field_walk {
  const char* text;
  int pos;
  bool last_block;
};
void trusk_first_field(trusk_field_walk* walk, const char* text, bool last_block);
bool trusk_next_field(trusk_field_walk* walk, char* field, bool* complete);

int trusk_log_line(int robot, int channel, const char* label, const char* text);
// Writes the link log's waiting lines to its file (each operation of the
// driver table does so when it returns).
void trusk_flush_log();
void trusk_report_error(const char* text, int n);
const char* trusk_dump_frame(const unsigned char* frame, int length);
