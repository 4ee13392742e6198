/*
 * Moves bits between two in-memory images and whichever one I/O device the configuration selects.
 * copy_io_device_item has to run first, because opening, reading and writing choose their driver
 * from the device type in that copied item. Reads fill io_inputs and also hand back the lowest 32
 * bits as an int; writes send io_outputs. Single-bit changes pass through a 16-bit pending word
 * that is merged into the output image, written, and recorded as current once the write succeeds.
 * Legacy and board-table devices open themselves on first use and remember a failure until
 * reset_io_board.
 */
#include "app/plant_io/io_board.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "app/plant_io/daq_controls.h"
#include "app/shell/front.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "platform/daqnavi/daqnavi.h"
#include "platform/vacomm/vacomm.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

io_image io_inputs;
io_image io_outputs;
sUser io_device_item;
sUser* io_card_items[MAX_IO_DEVICES];
int num_io_card_items = 0;
sUser* io_serial_items[MAX_IO_DEVICES];
serial_port_rec io_serial_ports[MAX_IO_DEVICES];
uint16_t current_output_word = 0;
uint16_t pending_output_word = 0;
int output_shadow_failures = 0;
daq_board_slot daq_board_slots[DAQ_BOARD_SLOTS];

namespace {

constexpr int APPLICATION_FIELD_DEVICE_IO = 4;
constexpr int MODULE_REPLY_MS = 100;
// Result codes at or above this bound count as failures; lower nonzero codes are accepted as
// success.
constexpr ErrorCode DAQ_FAILURE = 0xE0000000;

// The module's "Serial" item, copied when the device opens.
sUser io_serial_item;

// The legacy driver's state: 0 not yet tried, 1 open, -1 failed.
long legacy_handle = 0;
int legacy_state = 0;
long legacy_result = 0;

// Without a main window (tests, tools) the modules' ports are this module's own.
TVaSerial own_io_comm_0;
TVaSerial own_io_comm_1;

TVaSerial* io_component(int device) {
  if (front) return device == 0 ? front->io_comm_0 : front->io_comm_1;
  return device == 0 ? &own_io_comm_0 : &own_io_comm_1;
}

// Text without leading digits converts to 0, which is IO_Device_Advantech_DAQ, so an empty type
// field selects that kind.
int kind_of(sUser* item) { return atoi(item_field_value(item, CARD_DEVICE_TYPE)); }
int card_int(int field) { return atoi(item_field_value(&io_device_item, field)); }

// The value of the output image's bytes, byte i shifted left by 8i.
int output_value() {
  // Unsigned, so that shifting byte 3 up by 24 cannot run into a sign bit. With byte_count 2 and
  // bytes 0x34, 0x12 the result is 0x1234.
  unsigned value = 0;
  for (int i = 0; i < io_outputs.byte_count && i < 4; i++)
    value |= static_cast<unsigned>(io_outputs.current[i]) << (8 * i);
  return static_cast<int>(value);
}

// Overwrites the first four image bytes whatever the image's byte_count is, so inputs the driver
// did not deliver become 0. Bytes from 4 up are left alone.
void store_input_value(int value) {
  for (int i = 0; i < 4; i++) io_inputs.current[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Hexadecimal digits only ('0'..'9', 'A'..'F', 'a'..'f'); -1 otherwise.
int hex_digits(const char* text, int n) {
  // Builds the number from the left: "1F" gives 1, then 1 * 16 + 15 = 31. Callers pass at most
  // four digits, so the int cannot overflow and -1 cannot be mistaken for a value.
  int value = 0;
  for (int i = 0; i < n; i++) {
    char c = text[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
          : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

// ---------------------------------------------------------------- legacy driver

int legacy_open() {
  // The state becomes 1 or -1 here, and reads and writes open the driver only while it is 0. After
  // a failure, another attempt takes a new open_io_board call or a reset.
  legacy_result = DRV_DeviceOpen(0, &legacy_handle);
  legacy_state = legacy_result == 0 ? 1 : -1;
  return static_cast<int>(legacy_result);
}

// Sends port 0 first and port 1 only for more than 8 bits: 0x1234 puts 0x34 on port 0 and 0x12 on
// port 1. If the second write fails, port 0 has already changed although the result is an error.
int legacy_write(int bits, int value) {
  if (legacy_state == 0) legacy_open();
  if (legacy_state != 1) {
    dll_trace_int("FAIL IO OPEN -WRITE ", -1);
    return -1;
  }
  PT_DioWritePortByte w{0, 0xFF, static_cast<uint16_t>(value & 0xFF)};
  if (long r = DRV_DioWritePortByte(legacy_handle, &w)) {
    dll_trace_int("FAIL BYTE 0 ", static_cast<int>(r));
    return static_cast<int>(r);
  }
  if (bits > 8) {
    PT_DioWritePortByte w1{1, 0xFF, static_cast<uint16_t>((value >> 8) & 0xFF)};
    if (long r = DRV_DioWritePortByte(legacy_handle, &w1)) {
      dll_trace_int("FAIL BYTE 1 ", static_cast<int>(r));
      return static_cast<int>(r);
    }
  }
  return 0;
}

// Gives -2 when the driver is not open and -1 when a port read fails; in both cases *value stays
// untouched. Port 1 supplies the high byte, so 0x34 and 0x12 combine to 0x1234.
int legacy_read(int bits, int* value) {
  if (legacy_state == 0) legacy_open();
  if (legacy_state != 1) return -2;
  uint16_t byte = 0;
  PT_DioReadPortByte r{0, &byte};
  char message[80];
  if (long e = DRV_DioReadPortByte(legacy_handle, &r)) {
    DRV_GetErrorMessage(e, message);
    return -1;
  }
  int v = byte & 0xFF;
  if (bits > 8) {
    PT_DioReadPortByte r1{1, &byte};
    if (long e = DRV_DioReadPortByte(legacy_handle, &r1)) {
      DRV_GetErrorMessage(e, message);
      return -1;
    }
    v += (byte & 0xFF) << 8;
  }
  *value = v;
  return 0;
}

// ---------------------------------------------------------------- ASCII modules

int module_write(int kind) {
  serial_port_rec* rec = &io_serial_ports[0];
  // Without a usable module the write reports 0, so write_output_shadow still records its word as
  // current.
  if (!io_serial_items[0]) return 0;
  int v = output_value();
  dll_trace_int("Value O", v);
  // For an output value of 0x1234 the IA_Serial kind sends "!002001234", the 3126 kind "!0021234"
  // and the remaining kinds "!00234".
  char command[32];
  // The value is cut to the module's outputs so the command keeps its width.
  if (kind == IO_Device_IA_Serial)
    std::snprintf(command, sizeof command, "!002%06X", v & 0xFFFFFF);
  else if (kind == IO_Device_IA_Serial_3126)
    std::snprintf(command, sizeof command, "!002%04X", v & 0xFFFF);
  else
    std::snprintf(command, sizeof command, "!002%02X", v & 0xFF);
  serial_port_send_line(rec, command);
  char reply[SERIAL_REPLY_SIZE];
  // Only the arrival of a reply decides the result; its text is not examined.
  return serial_port_wait_reply(rec, reply, MODULE_REPLY_MS);
}

// Asks the module for its state and stores the inputs in the image. Returns 0 with *value set, or
// 1 with both *value and the image unchanged.
int module_read(int kind, int* value) {
  const int device = 0;
  serial_port_rec* rec = &io_serial_ports[device];
  if (!io_serial_items[device]) return 1;
  // The purge must come before the request: done afterwards it could throw away the answer itself.
  serial_port_purge(rec);
  serial_port_send_line(rec, "?002");
  char reply[SERIAL_REPLY_SIZE];
  if (serial_port_wait_reply(rec, reply, MODULE_REPLY_MS) != 0) {
    dll_trace_int("Read Card Fail", device);
    make_variable("Alarm_IO", device, 2);
    return 1;
  }
  // The alarm is cleared as soon as a reply arrives, before its content is checked. A malformed
  // reply therefore shows in the trace and the return value, not in "Alarm_IO".
  make_variable("Alarm_IO", device, 0);
  if (reply[0] != '_') return 1;
  // A reply too short for its kind or with other characters than digits is
  // refused: the image keeps its last good inputs.
  int length = static_cast<int>(std::strlen(reply));
  auto bad_reply = [&]() {
    dll_trace_text("Bad Card Reply", reply);
    return 1;
  };
  switch (kind) {
    case IO_Device_IA_Serial: {
      if (length < 7) return bad_reply();
      // The digits come most significant first while image byte 0 is the least significant.
      // "_0A1B2C" gives 10, 27 and 44, so the value is 44 + 27 * 256 + 10 * 65536 = 662316 and
      // byte 0 holds 44.
      int b12 = hex_digits(reply + 1, 2), b34 = hex_digits(reply + 3, 2), b56 = hex_digits(reply + 5, 2);
      // All three pairs are checked before anything is stored, so a bad digit cannot leave the
      // image half updated.
      if (b12 < 0 || b34 < 0 || b56 < 0) return bad_reply();
      *value = b56 + b34 * 256 + b12 * 65536;
      io_inputs.current[0] = static_cast<unsigned char>(b56);
      io_inputs.current[1] = static_cast<unsigned char>(b34);
      io_inputs.current[2] = static_cast<unsigned char>(b12);
      break;
    }
    case IO_Device_IA_Serial_1622: {
      // This kind uses a single decimal digit at index 2: "_05" gives 5, which sets input bits 0
      // and 2. Letters are refused here, even A to F.
      if (length < 3 || reply[2] < '0' || reply[2] > '9') return bad_reply();
      *value = reply[2] - '0';
      io_inputs.current[0] = static_cast<unsigned char>(*value);
      break;
    }
    case IO_Device_IA_Serial_2115: {
      if (length < 5) return bad_reply();
      // Only the first pair reaches the image; the second is validated and traced. A bad second
      // pair still rejects the whole reply.
      int first = hex_digits(reply + 1, 2), second = hex_digits(reply + 3, 2);
      if (first < 0 || second < 0) return bad_reply();
      tracef("%s:%d:%d", "IO In-Out", first, second);
      *value = first;
      io_inputs.current[0] = static_cast<unsigned char>(first);
      break;
    }
    case IO_Device_IA_Serial_3126: {
      if (length < 9) return bad_reply();
      int first = hex_digits(reply + 1, 4), second = hex_digits(reply + 5, 4);
      if (first < 0 || second < 0) return bad_reply();
      tracef("%s:%d:%d", "IO Status", first, second);
      *value = first;
      io_inputs.current[0] = static_cast<unsigned char>(first & 0xFF);
      break;
    }
    default:
      return 1;
  }
  return 0;
}

// The pointer in io_serial_items doubles as the flag that the module is usable, which module_read
// and module_write test. It is cleared first, so a reopening that finds no item or port number
// leaves no earlier module in place.
void open_module() {
  const int device = 0;
  io_serial_items[device] = nullptr;
  sUser* serial = get_item_by_name(GRP_SERIAL, item_field_value(&io_device_item, CARD_SERIAL));
  if (!serial) return;
  int port = atoi(item_field_value(serial, 0));
  if (port == 0) return;
  io_serial_item = *serial;
  repoint_item(&io_serial_item);
  io_serial_items[device] = &io_serial_item;
  sVar status{};
  str_set(status.name, "Dezud_Status", sizeof status.name);
  if (serial_port_check(port, &status) != 0) {
    io_serial_items[device] = nullptr;
    // "Alarm_IO" becomes 1 here for a refused port; module_read sets 2 when no reply comes and 0
    // when one does.
    make_variable("Alarm_IO", device, 1);
    return;
  }
  TVaSerial* component = io_component(device);
  // The module line: data-terminal-ready and request-to-send on, no flow control.
  component->DTREnabled = device == 0;
  component->RTSEnabled = device == 0;
  serial_port_fill_from_item(&io_serial_item, &io_serial_ports[device], component);
  dll_trace_int("Open Serial", serial_port_open(&io_serial_ports[device]));
}

}  // namespace

// ---------------------------------------------------------------- images

int io_image_get_bit(const io_image* image, int n) {
  // Out-of-range bits read as 0, so callers may run past the image's end. Bit 13 is found in byte
  // 1 at position 5.
  if (!image || n < 0 || n >= IO_IMAGE_BITS) return 0;
  return (image->current[n / 8] >> (n % 8)) & 1;
}

// Any nonzero level sets the bit. A null image or a bit outside the image is ignored without a
// report.
void io_image_set_bit(io_image* image, int n, int level) {
  if (!image || n < 0 || n >= IO_IMAGE_BITS) return;
  unsigned char mask = static_cast<unsigned char>(1 << (n % 8));
  if (level) image->current[n / 8] |= mask;
  else image->current[n / 8] &= static_cast<unsigned char>(~mask);
}

// Bit i of value goes to image bit first + i, and zeros clear as well as ones set. With first 8,
// count 4 and value 5, bits 8 and 10 are set and 9 and 11 cleared. At most 32 bits are taken.
void io_image_put_bits(io_image* image, int first, int count, int value) {
  for (int i = 0; i < count && i < 32; i++) io_image_set_bit(image, first + i, (value >> i) & 1);
}

// The inverse of io_image_put_bits; positions outside the image contribute 0.
int io_image_get_bits(const io_image* image, int first, int count) {
  unsigned value = 0;
  for (int i = 0; i < count && i < 32; i++)
    value |= static_cast<unsigned>(io_image_get_bit(image, first + i)) << i;
  return static_cast<int>(value);
}

// The clamp keeps byte_count within the 64-byte arrays, on which loops over the image rely. A
// partial byte counts as a whole one: 20 bits need 3 bytes. The bits already in the image are
// kept.
void io_image_size(io_image* image, int bits) {
  if (bits < 0) bits = 0;
  if (bits > IO_IMAGE_BITS) bits = IO_IMAGE_BITS;
  image->bit_count = bits;
  image->byte_count = bits / 8 + (bits % 8 ? 1 : 0);
}

// ---------------------------------------------------------------- device

bool copy_io_device_item() {
  // Reset before the lookup, so a missing item leaves no device registered and a found one takes
  // entry 0.
  num_io_card_items = 0;
  const char* name = item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_DEVICE_IO);
  sUser* item = name[0] ? get_item_by_name(GRP_PC_CARDS, name) : nullptr;
  // Page by page, as the start-up's other copies of items: only the pages
  // that hold something are written.
  if (!item) {
    clear_written_pages(&io_device_item, sizeof io_device_item);
    return false;
  }
  copy_pages(&io_device_item, item, sizeof io_device_item);
  repoint_item(&io_device_item);
  io_card_items[num_io_card_items++] = &io_device_item;
  return true;
}

int io_board_kind_of_device() { return kind_of(&io_device_item); }

// The result has to be read together with the device kind. The DAQ kind gives 1 for selected and 0
// for not, the legacy driver its own code with 0 for success, the board table 0 or a negative
// number, and the modules and unknown kinds -8.
int open_io_board() {
  switch (io_board_kind_of_device()) {
    case IO_Device_Advantech_DAQ: {
      make_daq_holder();
      const char* name = item_field_value(&io_device_item, CARD_NAME);
      if (!name[0]) name = DEFAULT_DAQ_CARD;
      // One element more than the 100 converted at most, and zeroed, so the wide name stays
      // terminated even when it is cut.
      wchar_t wide[101] = {};
      std::mbstowcs(wide, name, 100);
      for (int i = 0; i < 3; i++) dll_trace_text("CARD NAME", name);
      return select_daq_device(wide) ? 1 : 0;
    }
    case IO_Device_Advantech_Classic:
      return legacy_open();
    case IO_Device_Advantech_BioDaq: {
      int r = daq_board_open(card_int(CARD_DEVICE_NUMBER));
      dll_trace_int("Bdaq open result", r);
      return r;
    }
    case IO_Device_IA_Serial:
    case IO_Device_IA_Serial_1622:
    case IO_Device_IA_Serial_2115:
    case IO_Device_IA_Serial_3126:
      open_module();
      return -8;
    default:
      return -8;
  }
}

// Returns 0 on success, and only then writes *value, which may be null. The DAQ kind reads
// straight into the image and packs the int from it, the two other board kinds unpack their int
// into the image, and module_read does its own storing.
int read_io_inputs(int* value) {
  int v = 0;
  int r = 1;
  int kind = io_board_kind_of_device();
  switch (kind) {
    case IO_Device_Advantech_DAQ:
      if (!daq_read_inputs(io_inputs.current, io_inputs.byte_count)) return 1;
      for (int i = 0; i < io_inputs.byte_count && i < 4; i++) v |= io_inputs.current[i] << (8 * i);
      r = 0;
      break;
    case IO_Device_Advantech_Classic:
      r = legacy_read(io_inputs.bit_count, &v);
      if (r == 0) store_input_value(v);
      break;
    case IO_Device_Advantech_BioDaq:
      r = daq_board_read_inputs(card_int(CARD_DEVICE_NUMBER), card_int(CARD_NUM_PORTS), &v);
      if (r == 0) store_input_value(v);
      break;
    case IO_Device_IA_Serial:
    case IO_Device_IA_Serial_1622:
    case IO_Device_IA_Serial_2115:
    case IO_Device_IA_Serial_3126:
      r = module_read(kind, &v);
      break;
    default:
      return 1;
  }
  if (r == 0 && value) *value = v;
  return r;
}

// The DAQ kind receives all byte_count bytes of the image; the other kinds go through output_value
// or module_write and carry at most the first 32 outputs.
int write_io_outputs() {
  int kind = io_board_kind_of_device();
  switch (kind) {
    case IO_Device_Advantech_DAQ:
      return daq_write_outputs(io_outputs.current, io_outputs.byte_count) ? 0 : -1;
    case IO_Device_Advantech_Classic:
      return legacy_write(io_outputs.bit_count, output_value());
    case IO_Device_Advantech_BioDaq:
      return daq_board_write_outputs(card_int(CARD_DEVICE_NUMBER), card_int(CARD_NUM_PORTS),
                                     output_value());
    case IO_Device_IA_Serial:
    case IO_Device_IA_Serial_1622:
    case IO_Device_IA_Serial_2115:
    case IO_Device_IA_Serial_3126:
      return module_write(kind);
    default:
      return 1;
  }
}

// Goes directly to the image and bypasses the pending word. A later set_output_shadow_bit starts
// from the image, so the bits placed here are carried on.
int write_output_word(int bit_count, int value) {
  int bytes = bit_count / 8 + 1;
  if (bytes > 4) bytes = 4;
  unsigned v = static_cast<unsigned>(value);
  for (int i = 0; i < bytes; i++) {
    io_outputs.current[i] = static_cast<unsigned char>(v & 0xFF);
    v >>= 8;
  }
  return write_io_outputs();
}

// The pending word starts from outputs 0 to 15 as the image holds them now,
// so bits that the variable mapping set since the last write stay as they are.
void set_output_shadow_bit(int b, int level) {
  if (b < 0 || b > 15) return;
  // Rebuilding from the image means each change needs its own write before the next. From an
  // all-zero image, setting bit 1 and then bit 3 without a write between leaves 0x0008 pending,
  // not 0x000A.
  uint16_t word = static_cast<uint16_t>(io_image_get_bits(&io_outputs, 0, 16));
  uint16_t mask = static_cast<uint16_t>(1u << b);
  pending_output_word = level ? (word | mask) : (word & ~mask);
}

// Only outputs 0 to 15 are taken from the pending word; outputs 16 and up
// keep their state.
int write_output_shadow() {
  // The image takes the new bits before the device does. After a failed write they stay in the
  // image, so the next write of the image sends them again, while current_output_word keeps the
  // old state.
  io_image_put_bits(&io_outputs, 0, 16, pending_output_word);
  int r = write_io_outputs();
  if (r != 0) {
    // The counter advances on each failure, traced or not, and a line is logged for the 1st,
    // 101st, 201st and so on, which keeps a dead device from flooding the log.
    if (output_shadow_failures++ % 100 == 0 && ongo_trace_on) {
      std::snprintf(guse, TEXT_SIZE, "%s =%x", "FAIL WRITE OUT NEW VAL", pending_output_word);
      log_debug_line(guse);
    }
    return r;
  }
  current_output_word = pending_output_word;
  return 0;
}

int write_output_bit(int b, int level) {
  set_output_shadow_bit(b, level);
  return write_output_shadow();
}

// Drives the output to level, waits, then drives it to the opposite, whatever its state was
// before. If the first write fails there is no wait and no second write. The second write starts
// from the image again, so other outputs changed during the wait keep their new state.
int pulse_output_bit(int b, int level, double ms) {
  int r = write_output_bit(b, level);
  if (r != 0) return r;
  wait_ms(ms);
  return write_output_bit(b, level ? 0 : 1);
}

// ---------------------------------------------------------------- board table

int daq_board_open(int n) {
  if (n < 0 || n >= DAQ_BOARD_SLOTS) return -1;
  daq_board_slot& slot = daq_board_slots[n];
  slot.device_number = n;
  BDaqDevice* device = nullptr;
  if (BDaqDevice::Open(n, ModeWrite, device) >= DAQ_FAILURE || !device) {
    // This flag sticks: later reads return -6 and writes -5 without touching the driver until
    // reset_io_board clears the slot.
    slot.failed = 1;
    return -1;
  }
  slot.device = device;
  BDaqDio* dio = nullptr;
  if (device->GetModule(0, dio) >= DAQ_FAILURE || !dio) {
    slot.failed = 1;
    // Here the device did open but offered no digital I/O module. Its pointer stays in the slot,
    // where reset_io_board finds and deletes it.
    return -2;
  }
  slot.dio = dio;
  return 0;
}

// The first port is the least significant byte, as in writing and as on
// every other board kind: input byte i of the image is port i.
int daq_board_read_inputs(int n, int ports, int* value) {
  if (n < 0 || n >= DAQ_BOARD_SLOTS) return -1;
  daq_board_slot& slot = daq_board_slots[n];
  slot.first_port = 0;
  // Keeps the count between 1 and the size of the byte buffers: 0 becomes 1 and 100 becomes 64.
  slot.port_count = ports < 1 ? 1 : ports > IO_IMAGE_BYTES ? IO_IMAGE_BYTES : ports;
  if (slot.failed) return -6;
  if (!slot.dio && daq_board_open(n) != 0) return -6;
  auto* dio = static_cast<BDaqDio*>(slot.dio);
  if (dio->DiRead(slot.first_port, slot.port_count, slot.input_bytes) >= DAQ_FAILURE) return -6;
  unsigned v = 0;
  // Only the first four ports fit into the int, though all of them are read into input_bytes. Port
  // 0 at 0x05 and port 1 at 0x01 give 261.
  for (int i = 0; i < slot.port_count && i < 4; i++)
    v |= static_cast<unsigned>(slot.input_bytes[i]) << (8 * i);
  if (value) *value = static_cast<int>(v);
  return 0;
}

// Returns -1 for a bad slot number, -5 after an earlier failure, -6 when opening fails now and -4
// when the write itself fails.
int daq_board_write_outputs(int n, int ports, int value) {
  if (n < 0 || n >= DAQ_BOARD_SLOTS) return -1;
  daq_board_slot& slot = daq_board_slots[n];
  slot.first_port = 0;
  slot.port_count = ports < 1 ? 1 : ports > IO_IMAGE_BYTES ? IO_IMAGE_BYTES : ports;
  // Ports beyond the fourth have no bits in value and are sent as 0.
  for (int i = 0; i < slot.port_count; i++)
    slot.output_bytes[i] = i < 4 ? static_cast<unsigned char>(static_cast<unsigned>(value) >> (8 * i)) : 0;
  if (slot.failed) return -5;
  if (!slot.dio && daq_board_open(n) != 0) return -6;
  auto* dio = static_cast<BDaqDio*>(slot.dio);
  if (dio->DoWrite(slot.first_port, slot.port_count, slot.output_bytes) >= DAQ_FAILURE) return -4;
  return 0;
}

void reset_io_board() {
  for (int d = 0; d < MAX_IO_DEVICES; d++) {
    // The port has to be closed before its record is overwritten, since the record is what
    // identifies it.
    serial_port_close(&io_serial_ports[d]);
    io_serial_ports[d] = serial_port_rec{};
    io_serial_items[d] = nullptr;
    io_card_items[d] = nullptr;
  }
  num_io_card_items = 0;
  std::memset(static_cast<void*>(&io_device_item), 0, sizeof io_device_item);
  io_inputs = io_image{};
  // Fresh images have a bit_count of 0, so io_image_size must be called again before they describe
  // any inputs or outputs.
  io_outputs = io_image{};
  current_output_word = pending_output_word = 0;
  output_shadow_failures = 0;
  for (daq_board_slot& slot : daq_board_slots) {
    // Only the device is deleted; the dio pointer was obtained from it and is dropped with the
    // slot. Deleting the null pointer of an unused slot does nothing.
    delete static_cast<BDaqDevice*>(slot.device);
    slot = daq_board_slot{};
  }
  legacy_handle = 0;
  legacy_state = 0;
  legacy_result = 0;
}
