// The robot Ethernet link (a small socket record for a robot or device that
// sends and receives datagrams, with an optional stream client), the
// library's UDP telegram port reached through three plain functions, and the
// library's development tests.
#pragma once

#include <netdb.h>
#include <netinet/in.h>

#include "comms/any_port.h"
#include "comms/kelvo_api.h"

struct KELVO_API sTalk_etc {
  unsigned char open = 0;
  char own_address[100] = {};
  int own_port = 0;
  int sock = -1;
  char robot_address[100] = {};
  int robot_port = 0;
  int client_sock = -1;
};

constexpr int COM_ETHER_MESSAGE = 999;

extern KELVO_API unsigned char com_ether_msg_in[COM_ETHER_MESSAGE];
extern KELVO_API char com_ether_space[COM_ETHER_MESSAGE + 1];
extern KELVO_API sockaddr_in ce_rob_addr;
extern KELVO_API sockaddr_in ce_peer_addr;
extern KELVO_API addrinfo ce_hints;
extern KELVO_API addrinfo* ce_res;
extern KELVO_API addrinfo* ce_p;
extern KELVO_API sTalk_etc talk_6060;
extern KELVO_API sAny_Port test_6060;
// The UDP telegram port.
extern KELVO_API sAny_Port udp_telegram_port;
// Address of the Modbus device the development tests talk to.
extern KELVO_API char devel_modbus_device[100];

// Resolves host and port (any family, the given kind) and makes a socket of
// the first result: 1 when made, 0 otherwise. The result list stays in
// ce_res.
KELVO_API int get_cether_addr_data(const char* host, int port, int* out_socket,
                                   int kind = SOCK_STREAM);
KELVO_API int try_start_com_ether(sTalk_etc* link, const char* own_address, int own_port);
KELVO_API int Open_com_ether(sTalk_etc* link);
KELVO_API int start_client(sTalk_etc* link);
KELVO_API int com_ether_send_to_robot(sTalk_etc* link, const char* address, int port,
                                      const void* bytes, int count);
KELVO_API int com_ether_send_ascii_string(sTalk_etc* link, const char* text);
KELVO_API int com_ether_get_incoming_message(sTalk_etc* link, int flag);
KELVO_API int com_ether_remove_old_messages(sTalk_etc* link);

KELVO_API int UDP_DEFINE_IPS(int own_a, int own_b, int own_c, int own_d, int own_port, int far_a,
                             int far_b, int far_c, int far_d, int far_port);
KELVO_API int UDP_READ_DATA(void* buffer, int size);
KELVO_API int UDP_SEND_DATA(const void* bytes, int count);

KELVO_API void set_word(unsigned char* buffer, int position, int value);
KELVO_API void set_a_byte(unsigned char* buffer, int position, int value);

// Registers the development menu "Com Ether" of the tests below.
KELVO_API int development_com_ether();
KELVO_API int devel_ce_open();
KELVO_API int devel_ce_close();
KELVO_API int devel_mod_test();
KELVO_API int devel_swap_os();
KELVO_API int devel_ce_read_i();
KELVO_API int devel_ce_write_o();
