// Small socket helpers of the library (not exported).
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace kelvo {

// A close-on-exec socket whose descriptor is never 0, 1 or 2 (a record
// cleared to zero must never name a real socket). -1 on failure.
int new_socket(int family, int kind, int protocol);
// Closes a socket made here and marks it -1; anything below 3 is left alone.
void close_socket(int& sock);
int set_non_blocking(int sock);
void set_no_delay(int sock);
// Fills an IPv4 address from a dotted text (empty: any address) and a port.
bool ipv4_address(const char* text, int port, sockaddr_in* out);
// Connects a socket within ms milliseconds: 0, or the error number.
int connect_within(int sock, const sockaddr* address, socklen_t length, double ms);
// A waiting client as a non-blocking socket, or -1 when none waits.
int accept_socket(int listener, sockaddr* from, socklen_t* from_length);
// The address as plain text (characters above 127 become '?') and its port.
void address_text(const sockaddr* address, char* text, int size, int* port);
// One send that never raises SIGPIPE.
ssize_t send_bytes(int sock, const void* bytes, int count);
// Waits at most ms milliseconds for the socket to become readable.
bool wait_readable(int sock, double ms);

}  // namespace kelvo
