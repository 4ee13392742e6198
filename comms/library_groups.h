// The two store groups the library contributes to the program's store:
// "Ethernet" (address, port, client or server, TCP/IP or UDP) and "Serial"
// (port, baud, data bits, stop bits, parity). The program places them into
// its group table at start-up; their items load like any other group's.
// Also the serial-port settings taken from a "Serial" item.
#pragma once

#include "comms/any_port.h"
#include "comms/kelvo_api.h"
#include "shared/store_item.h"
#include "shared/variables.h"

extern KELVO_API sAny_Group vEthernet_B;
extern KELVO_API sAny_Group vSerial_B;

extern KELVO_API sTitles Ethernet_Header_Texts[4];
extern KELVO_API sTitles Serial_Header_Texts[5];
extern KELVO_API sLangText Types_Baud[5];
extern KELVO_API sLangText Types_Parity[3];

KELVO_API long Ethernet_Gui_FN(const char* text, long code, sUser* item);
KELVO_API long Serial_Gui_FN(const char* text, long code, sUser* item);

// The variable record "Latest_Port" that the serial open reports into.
extern KELVO_API sVar Latest_Port;

// Copies a "Serial" item's five fields into the port: port number, baud,
// data bits and stop bits as decimal numbers, the parity text "None" 0,
// "Even" 2, "Odd" 1 (another text leaves the parity as it was), and keeps
// the serial component.
KELVO_API int set_gum_serial_params(const sUser* item, sAny_Port* port, TVaSerial* comm);

// 0 when COM port `port` is present (port 0 always is), 1 when not; the
// result is also stored in the named variable of the record (its name and
// index).
KELVO_API int is_no_serial_available(int port, const sVar* status);
