/*
 * Exchanges datagrams with a robot or device and drives a global UDP port. Opening a link resolves
 * its own address into a shared result list, then binds a non-blocking socket that later sends and
 * polls both use. Received bytes land in one pair of global buffers, so a receive on any link
 * overwrites the message before it. The stream client keeps a separate socket and is only
 * connected here. None of the shared globals is locked, so calls must not overlap between threads.
 */
#include "comms/com_ether.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "comms/kelvo_trace.h"
#include "comms/modbus_tcp.h"
#include "comms/sockets.h"
#include "shared/chat_viewer.h"
#include "shared/stopwatch.h"

using kelvo::tracef;

unsigned char com_ether_msg_in[COM_ETHER_MESSAGE];
char com_ether_space[COM_ETHER_MESSAGE + 1];
sockaddr_in ce_rob_addr;
sockaddr_in ce_peer_addr;
addrinfo ce_hints;
addrinfo* ce_res = nullptr;
addrinfo* ce_p = nullptr;
sTalk_etc talk_6060;
sAny_Port test_6060;
// The type is set during initialization because a plain sAny_Port starts as a serial port.
sAny_Port udp_telegram_port = [] {
  sAny_Port p;
  p.type = PORT_UDP;
  return p;
}();
char devel_modbus_device[100] = "127.0.0.1";

// ---------------------------------------------------------------- the link

int get_cether_addr_data(const char* host, int port, int* out_socket, int kind) {
  // Frees the list of the previous call. ce_p points into that list, so a caller must finish with
  // ce_p before anything resolves again.
  if (ce_res) freeaddrinfo(ce_res);
  ce_res = nullptr;
  ce_p = nullptr;
  std::memset(&ce_hints, 0, sizeof ce_hints);
  ce_hints.ai_family = AF_UNSPEC;
  ce_hints.ai_socktype = kind;
  char service[16];
  std::snprintf(service, sizeof service, "%d", port);
  // An empty host is passed as null. With no flags in the hints, that resolves to the loopback
  // address, not to every interface.
  if (getaddrinfo(host && host[0] ? host : nullptr, service, &ce_hints, &ce_res) != 0) {
    ce_res = nullptr;
    return 0;
  }
  // Only the first result is tried; a failure with it does not move on to the next one.
  ce_p = ce_res;
  int s = kelvo::new_socket(ce_p->ai_family, ce_p->ai_socktype, ce_p->ai_protocol);
  if (s < 0) {
    kelvo::trace("Socket not found");
    return 0;
  }
  *out_socket = s;
  return 1;
}

// The link sends and receives datagrams, so its own socket is a datagram
// socket (a stream socket could carry neither).
int try_start_com_ether(sTalk_etc* link, const char* own_address, int own_port) {
  if (!networking_active)
    if (int r = startup_networking()) return r;
  char port_text[16];
  std::snprintf(port_text, sizeof port_text, "%d", own_port);
  dll_trace_text("Open Port", port_text);
  // Closes the socket of an earlier attempt first, so that starting again does not leak a
  // descriptor.
  kelvo::close_socket(link->sock);
  if (!get_cether_addr_data(own_address, own_port, &link->sock, SOCK_DGRAM)) return 1;
  // The receive functions depend on this: on a blocking socket recvfrom would wait for a datagram,
  // and com_ether_remove_old_messages would hang once the queue was empty.
  if (kelvo::set_non_blocking(link->sock) != 0) {
    tracef("ioctlsocket failed with error: %ld\n", static_cast<long>(errno));
    kelvo::close_socket(link->sock);
    return 1;
  }
  // ce_p still holds the own address resolved a few lines above, which is why nothing may resolve
  // in between.
  if (bind(link->sock, ce_p->ai_addr, ce_p->ai_addrlen) != 0) {
    kelvo::trace("Bind Failed");
    kelvo::close_socket(link->sock);
    return 1;
  }
  kelvo::trace("Bind com_ether OK");
  return 0;
}

// A link whose bind failed stays closed, so the next call tries again.
int Open_com_ether(sTalk_etc* link) {
  // An open link returns at once without looking at its address or port, so changes to them take
  // no effect while the flag is set.
  if (link->open) return 0;
  int r = try_start_com_ether(link, link->own_address, link->own_port);
  if (r == 0) link->open = 1;
  return r;
}

// Returns 0 when connected, -1 when no address or socket could be had, and otherwise the code of
// the startup or connect step that failed. The datagram socket and the open flag are left alone.
int start_client(sTalk_etc* link) {
  if (int r = startup_networking()) return r;
  kelvo::close_socket(link->client_sock);
  if (!get_cether_addr_data(link->robot_address, link->robot_port, &link->client_sock)) return -1;
  int err = kelvo::connect_within(link->client_sock, ce_p->ai_addr, ce_p->ai_addrlen, 1000);
  if (err != 0) {
    kelvo::trace("Client Connect Failed");
    kelvo::close_socket(link->client_sock);
    return err;
  }
  kelvo::trace("Client Connect OK");
  return 0;
}

// Returns 1 when the datagram was handed to the network, 0 otherwise; 1 does not mean that it
// arrived. It leaves through the bound socket, so the far side sees the link's own port as the
// sender and can reply to it.
int com_ether_send_to_robot(sTalk_etc* link, const char* address, int port, const void* bytes,
                            int count) {
  sockaddr_in to{};
  if (!kelvo::ipv4_address(address, port, &to) || link->sock < 0) {
    // The same fixed code is traced for an unusable address and for a link that has no socket.
    tracef("socket failed with error: %ld\n", static_cast<long>(EDESTADDRREQ));
    return 0;
  }
  ssize_t n = sendto(link->sock, bytes, count, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                     sizeof to);
  if (n < 0) {
    tracef("socket failed with error: %ld\n", static_cast<long>(errno));
    return 0;
  }
  tracef("Sent Ether %d Bytes", static_cast<int>(n));
  return 1;
}

// Sends the characters without the terminating zero. The result is 0 whatever happens, so a failed
// send shows only in the trace.
int com_ether_send_ascii_string(sTalk_etc* link, const char* text) {
  if (text)
    com_ether_send_to_robot(link, link->robot_address, link->robot_port, text,
                            static_cast<int>(std::strlen(text)));
  return 0;
}

int com_ether_get_incoming_message(sTalk_etc* link, int) {
  if (link->sock < 0) return 0;
  socklen_t from_len = sizeof ce_rob_addr;
  ssize_t n = recvfrom(link->sock, com_ether_msg_in, COM_ETHER_MESSAGE, 0,
                       reinterpret_cast<sockaddr*>(&ce_rob_addr), &from_len);
  // No waiting datagram, a socket error and an empty datagram all give 0 here.
  if (n <= 0) return 0;
  // The text copy is one byte larger than the input buffer, so a full 999 bytes still leave index
  // 999 for the zero. Binary data may hold zeros of its own, so use the returned count, not the
  // text length.
  std::memcpy(com_ether_space, com_ether_msg_in, n);
  com_ether_space[n] = 0;
  dll_trace_int("Received Bytes", static_cast<int>(n));
  dll_trace_text("msg in", com_ether_space);
  return static_cast<int>(n);
}

int com_ether_remove_old_messages(sTalk_etc* link) {
  // Each discarded message passes through the global buffers, so copy out a message still needed
  // before calling this.
  while (com_ether_get_incoming_message(link, 0) > 0) {
  }
  return 0;
}

// ---------------------------------------------------------------- the UDP telegram port

int UDP_DEFINE_IPS(int own_a, int own_b, int own_c, int own_d, int own_port, int far_a, int far_b,
                   int far_c, int far_d, int far_port) {
  // The addresses, ports and type must be in the record before Com_Open, which takes no arguments.
  sAny_Port& p = udp_telegram_port;
  std::snprintf(p.pbox_own.ip_adrs, sizeof p.pbox_own.ip_adrs, "%d.%d.%d.%d", own_a, own_b, own_c,
                own_d);
  p.pbox_own.port = own_port;
  std::snprintf(p.pbox_far.ip_adrs, sizeof p.pbox_far.ip_adrs, "%d.%d.%d.%d", far_a, far_b, far_c,
                far_d);
  p.pbox_far.port = far_port;
  p.type = PORT_UDP;
  return p.Com_Open();
}

int UDP_READ_DATA(void* buffer, int size) { return udp_telegram_port.Read_Data(buffer, size, 1000, 1); }

int UDP_SEND_DATA(const void* bytes, int count) { return udp_telegram_port.Send_data(bytes, count); }

// Stores the high byte first and drops anything above 16 bits: 20 becomes 00 14. Two bytes are
// written from position on, with no bounds check, so the caller provides the room.
void set_word(unsigned char* buffer, int position, int value) {
  buffer[position] = static_cast<unsigned char>(value >> 8);
  buffer[position + 1] = static_cast<unsigned char>(value);
}

void set_a_byte(unsigned char* buffer, int position, int value) {
  buffer[position] = static_cast<unsigned char>(value);
}

// ---------------------------------------------------------------- development tests

int development_com_ether() {
  static const struct {
    const char* caption;
    int (*function)();
  } entries[] = {{"Open", devel_ce_open},
                 {"Close", devel_ce_close},
                 {"Mod Test Read Regs", devel_mod_test},
                 {"Swap os", devel_swap_os},
                 {"Read Ins", devel_ce_read_i}};
  set_development_menu_cat("Com Ether");
  // The item is built afresh and zeroed for each entry, so no field carries over from the one
  // before.
  for (const auto& e : entries) {
    sMenu_Function_Item item{};
    str_set(item.caption, e.caption, sizeof item.caption);
    item.function = e.function;
    add_development_menu_item(&item);
  }
  return 0;
}

int devel_ce_open() {
  open_mod_client(&test_6060, devel_modbus_device);
  return 0;
}

int devel_ce_close() {
  close_mod_client(&test_6060);
  return 0;
}

int devel_mod_test() {
  read_regs(&test_6060, 1, 300, 10);
  return 0;
}

int devel_swap_os() {
  static bool on = false;
  // The flag flips before use, so the first call writes 255 and the second 0. It follows the calls
  // made, not the state of the device.
  on = !on;
  write_mod_os(&test_6060, on ? 255 : 0, 1);
  return 0;
}

int devel_ce_read_i() {
  unsigned char ins[1] = {0};
  read_ins(&test_6060, 0, 6, ins, 1);
  dll_trace_int("Ins", ins[0]);
  return 0;
}

// Write single coil 20 of unit 1, on and off in turn, as one datagram.
int devel_ce_write_o() {
  static bool on = false;
  on = !on;
  // A Modbus TCP request: transaction 0, protocol 0, length 6 (bytes 6 to 11), unit 1, function 5,
  // coil, value. Switching on gives 00 00 00 00 00 06 01 05 00 14 FF 00.
  unsigned char request[12];
  set_word(request, 0, 0);
  set_word(request, 2, 0);
  set_word(request, 4, 6);
  set_a_byte(request, 6, 1);
  set_a_byte(request, 7, 5);
  set_word(request, 8, 20);
  set_word(request, 10, on ? 0xFF00 : 0);
  com_ether_send_to_robot(&talk_6060, talk_6060.robot_address, talk_6060.robot_port, request, 12);
  // The receive below does not wait, so this pause gives the device time to answer.
  sys_delay_ms(1000);
  com_ether_get_incoming_message(&talk_6060, 0);
  return 0;
}
