// sAny_Port: one communication port of the library, over a serial line, a UDP
// socket, a TCP client connection or a TCP server with up to ten client
// channels, with one set of operations. Everything runs on the caller's
// thread: sockets are non-blocking and every wait is bounded by the timeout
// the caller gives. cRoom and cSpace_Data are the byte buffers of the ports
// and the Modbus masters.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

#include "comms/kelvo_api.h"

class TVaSerial;
struct addrinfo;

enum Any_Port_Type { PORT_SERIAL = 0, PORT_UDP = 1, PORT_TCP_CLIENT = 2, PORT_TCP_SERVER = 3 };

constexpr int PORT_CHANNELS = 10;
constexpr int PORT_ADDRESS_SIZE = 200;
constexpr int PORT_STATUS_CLOSED = 8;  // the peer closed the connection or the socket failed

// A byte buffer that is also read as 16-bit words (the word view shares the
// memory). Words through get_word/put_word are high byte first, as on the
// wire; the word view holds native values (register images).
struct KELVO_API cRoom {
  unsigned char* data = nullptr;
  uint16_t* words = nullptr;
  int len = 0;        // bytes in use
  int allocated = 0;  // bytes allocated (only ever grows)
  int nwords = 0;     // words of the current size
  int size = 0;       // bytes asked for by the last allocation

  int allocz_chars(int n);
  int allocz_words(int n);
  int alloc_and_fill(const char* text);
  int put_byte(int value);
  int put_word(int value);
  int get_word(int i) const;  // -1 when bytes i and i + 1 are not both in use
  int word_at(int i) const;   // the same, 0 when out of range
  int get_byte(int i) const;  // -1 when byte i is not in use
  int add_crc();              // CRC-16/MODBUS of the used bytes, low byte first
  void release();
};

// A receive area that grows on demand and is kept.
struct KELVO_API cSpace_Data {
  char* data = nullptr;
  int size = 0;
  int allocate_if_necc(int n);
  void release();
};

// One socket endpoint.
struct sPort_Box {
  int sock = -1;
  sockaddr_in addr{};
  char ip_adrs[PORT_ADDRESS_SIZE] = {};
  int port = 0;
};

// One client channel of a TCP server.
struct sPort_Channel {
  int sock = -1;
  char ip_adrs[PORT_ADDRESS_SIZE] = {};
  int port = 0;
  int state = 0;  // 0 free, 2 connected
};

// callback(port name, user data, 0 sent or 1 received, frame as text, running
// count of frames of that direction); its result is ignored.
using Port_Traffic_FN = int (*)(const char* name, void* user, int direction, const char* text,
                                int count);

struct KELVO_API sAny_Port {
  int type = PORT_SERIAL;
  unsigned char bind_own = 0;
  int max_clients = 0;
  int status = 0;
  int timeout = 0;  // milliseconds, for the Modbus replies
  int mismatch_count = 0;
  unsigned char disabled = 0;
  unsigned char trace = 0;
  cSpace_Data rx;
  int rx_count = 0;
  cSpace_Data channel_rx[PORT_CHANNELS];
  int channel_rx_count[PORT_CHANNELS] = {};
  sPort_Box pbox_own;
  int server_state = 0;  // 0 not started, 1 listening, 2 a client was accepted
  sPort_Box pbox_far;
  sPort_Channel channels[PORT_CHANNELS];
  int serial_port = 0;
  int baud = 0;
  int data_bits = 0;
  int stop_bits = 0;
  int parity = 0;  // 0 none, 1 odd, 2 even
  unsigned char open = 0;
  double last_activity = 0;
  TVaSerial* comm = nullptr;
  sockaddr_storage client_addrs[PORT_CHANNELS] = {};
  addrinfo* server_addrs = nullptr;
  int server_started = 0;
  cRoom send_frame;
  cRoom reply_frame;
  char name[80] = {};
  void* user_data = nullptr;
  Port_Traffic_FN traffic = nullptr;
  // Received frames that were refused (garbage, wrong length, oversized) and
  // clients refused because every channel was taken.
  int rejected_frames = 0;
  int refused_clients = 0;

  int fillin_as_tcp_client(const char* far_address, int far_port);
  // The record is plain data and has no destructor: an owner that gives a
  // port up closes it and frees its receive areas and frames with Release.
  void Release();
  int fillin_as_tcp_client(const char* far_address, int far_port, const char* own_address,
                           int own_port);
  int fillin_as_tcp_server(const char* own_address, int own_port, int clients);

  int Com_Open();
  int Com_Close();
  int Monitor_Connection();
  int Send_data(const void* bytes, int count);
  int Send_a_String(const char* text);
  int Read_Data(void* buffer, int size, double timeout_ms, int no_wait);
  int Read_Channel_Data(int channel, void* buffer, int size, double timeout_ms, int no_wait);
  int seconds_since_activity();

  int tcp_server_close_client(int channel);
  int tcp_server_send_data(int channel, const void* bytes, int count);
  int tcp_server_port_read_data(int channel, void* buffer, int size, double timeout_ms,
                                int no_wait);
  int tcp_server_port_GetChar(int channel, int* out);
  int tcp_server_port_Flush_Buffer();

  int Serial_Open();
  int Serial_Close();
  int Serial_Purge_RW();
  int Serial_Send_String_CR(const char* text);
  int Serial_GetString_Waiting(char* buffer, int size, double timeout_ms);

  // Reads one byte if one is waiting: 1 with the byte, 0 none (or a TCP peer
  // that closed: status 8), -1 a failed socket (status 8).
  int Get_One_Byte(unsigned char* out);
  // Throws away whatever was received and not read: the serial buffers are
  // purged, a socket is drained, gathered counts restart. The masters call it
  // before a request so that a late reply is never taken for the next one.
  int Flush_Incoming();
  // Waits at most ms milliseconds for received data; 1 when some waits.
  int Wait_Incoming(double ms);
  // Hands a frame to the traffic callback (or the trace): direction from the
  // label ("S..." sent).
  void traffic_frame(const char* label, const char* text);

 private:
  int tcp_client_read(void* buffer, int size, double timeout_ms, int no_wait);
  int udp_read(void* buffer, int size);
  int serial_read(void* buffer, int size, double timeout_ms, int no_wait);
  void peer_gone(int channel);
  void drop_client_link();
  void clear_keeping_buffers();

 public:
  int frames_sent = 0;
  int frames_received = 0;
};

// Starts the socket layer once for the library's life: 0, 1 when it cannot.
KELVO_API int startup_networking();
extern KELVO_API int networking_active;

// 0 when COM port `port` is present (port 0 always is), 1 when it is not.
KELVO_API int com_port_missing(int port);
