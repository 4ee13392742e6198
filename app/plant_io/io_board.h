// The cell's one digital I/O device and its two bit images. The device is a
// board chosen by its description, a board of the legacy driver, a board of
// the board table chosen by number, or a serial ASCII I/O module; its kind is
// the "Device_Type:" of the "PC Cards" item the application names. The
// inputs are read into the input image, the output image is written to the
// device, and single outputs can be set or pulsed. Trouble is reported through
// the variables "Alarm_IO" and "Dezud_Status".
#pragma once

#include <cstdint>

#include "app/plant_io/serial_port.h"
#include "shared/store_item.h"

constexpr int IO_IMAGE_BITS = 512;
constexpr int IO_IMAGE_BYTES = 64;
constexpr int MAX_IO_DEVICES = 10;
constexpr int DAQ_BOARD_SLOTS = 50;
constexpr const char* DEFAULT_DAQ_CARD = "USB-4702,BID#0";

// Bit n is bit (n mod 8) of byte (n div 8).
struct io_image {
  int shown = 0;
  int bit_count = 0;
  int byte_count = 0;
  unsigned char current[IO_IMAGE_BYTES] = {};
  unsigned char last_shown[IO_IMAGE_BYTES] = {};
};

enum io_board_kind {
  IO_Device_Advantech_DAQ = 0,
  IO_Device_Advantech_Classic = 1,
  IO_Device_Advantech_BioDaq = 2,
  IO_Device_IA_Serial = 3,
  IO_Device_IA_Serial_1622 = 4,
  IO_Device_IA_Serial_2115 = 5,
  IO_Device_IA_Serial_3126 = 6,
};

// Fields of a "PC Cards" item.
enum {
  CARD_DEVICE_TYPE = 0,
  CARD_NAME = 1,
  CARD_SERIAL = 2,
  CARD_DEVICE_NUMBER = 3,
  CARD_NUM_PORTS = 4,
  CARD_INPUTS = 5,
  CARD_OUTPUTS = 6,
  CARD_U_STATE = 7,
  CARD_INP_PERF = 8,
  CARD_CONFIG_PORTS = 9,
  CARD_PORT_LIST = 10,
  CARD_DEV_IN_LIST = 11,
  CARD_DEV_OT_LIST = 12,
  CARD_DEV_JET_IN_LIST = 13,
  CARD_DEV_JET_OT_LIST = 14,
};

extern io_image io_inputs;
extern io_image io_outputs;

// The application's I/O device ("PC Cards" item named by "Device_IO:"), a
// copy made at start-up; its name is empty when the application has none.
extern sUser io_device_item;
extern sUser* io_card_items[MAX_IO_DEVICES];
extern int num_io_card_items;
// Per device its module's "Serial" item (null: none, or dropped) and port.
extern sUser* io_serial_items[MAX_IO_DEVICES];
extern serial_port_rec io_serial_ports[MAX_IO_DEVICES];

// Outputs 0 to 15 as last written to the device and as the next write sends.
// Also known as `io_output_word`.
extern uint16_t current_output_word;
extern uint16_t pending_output_word;
extern int output_shadow_failures;

struct daq_board_slot {
  int device_number = 0;
  int first_port = 0;
  int port_count = 1;
  int failed = 0;
  void* device = nullptr;
  void* dio = nullptr;
  unsigned char input_bytes[IO_IMAGE_BYTES] = {};
  unsigned char output_bytes[IO_IMAGE_BYTES] = {};
};
extern daq_board_slot daq_board_slots[DAQ_BOARD_SLOTS];

int io_image_get_bit(const io_image* image, int n);
void io_image_set_bit(io_image* image, int n, int level);
void io_image_put_bits(io_image* image, int first, int count, int value);
int io_image_get_bits(const io_image* image, int first, int count);
// Bit count and byte count of an image.
void io_image_size(io_image* image, int bits);

// Copies the application's device item and enters it as device 0; false
// when the application names none (or it does not exist).
bool copy_io_device_item();
int io_board_kind_of_device();

int open_io_board();
int read_io_inputs(int* value);
int write_io_outputs();
int write_output_word(int bit_count, int value);
void set_output_shadow_bit(int b, int level);
int write_output_shadow();
int write_output_bit(int b, int level);
int pulse_output_bit(int b, int level, double ms);

int daq_board_open(int n);
int daq_board_read_inputs(int n, int ports, int* value);
int daq_board_write_outputs(int n, int ports, int value);

// Forgets the device, its port, the images and the board states (tests).
void reset_io_board();
