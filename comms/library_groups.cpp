/*
 * Describes two store groups by tables of field titles and turns an item's stored texts into
 * serial port settings. The option lists feed the title tables, and library_group ties a table, a
 * callback and an item buffer into each group while the library's globals are initialised.
 * set_gum_serial_params later reads an item's fields by position, so its numbers depend on the
 * order of the rows in the serial table.
 */
#include "comms/library_groups.h"

#include <cstdlib>

#include "shared/text_utils.h"

namespace {

constexpr sLangText option(const char* word) { return {word, word, "", "", 0, {}}; }

sLangText ether_modes[2] = {option("Client"), option("Server")};
sLangText ether_protocols[2] = {option("TCP/IP"), option("UDP")};

// A field's text as a decimal number: leading blanks, a sign, the digits up
// to the first other character; 0 when there are none.
int field_number(const char* text) { return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0; }

// A position without a slot reads as an empty text, which field_number then turns into 0. The
// const_cast only satisfies position_in_buffer's parameter; nothing is written through it here.
const char* field_text(const sUser* item, int k) {
  auto slot = static_cast<const s1P*>(position_in_buffer(const_cast<S0buffer*>(&item->params), k));
  return slot ? slot->value : "";
}

}  // namespace

sLangText Types_Baud[5] = {option("2400"), option("4800"), option("9600"), option("19200"),
                           option("38400")};
sLangText Types_Parity[3] = {option("Odd"), option("Even"), option("None")};

sTitles Ethernet_Header_Texts[4] = {
    {"Ethernet_IP:", "Ethernet_IP:", "", nullptr, 0, 0, nullptr, 0},
    {"Ethernet_Port:", "Ethernet_Port:", "Port", nullptr, 0, 0, nullptr, 0},
    {"ether_Mode:", "ether_Mode", "Horn Mode", nullptr, TYPE_OPTIONS, 0, ether_modes, 2},
    {"ether_protocol:", "ether_protocol", "Protocol", nullptr, TYPE_OPTIONS, 0, ether_protocols, 2},
};

// The row order is the field number used by set_gum_serial_params: row 1 is the baud, row 4 the
// parity. The last number of an options row must equal the length of its list.
sTitles Serial_Header_Texts[5] = {
    {"Serial_Port:", "Serial_Port:", "", nullptr, 0, 0, nullptr, 0},
    {"Serial_Baud:", "Serial_Baud:", "Type of User", nullptr, TYPE_OPTIONS, 0, Types_Baud, 5},
    {"Serial_Data_Bits:", "Serial_Data_Bits:", "", nullptr, 0, 0, nullptr, 0},
    {"Serial_Stop_Bits:", "Serial_Stop_Bits:", "", nullptr, 0, 0, nullptr, 0},
    {"Serial_Parity:", "Serial_Parity:", "Type of User", nullptr, TYPE_OPTIONS, 0, Types_Parity, 3},
};

long Ethernet_Gui_FN(const char*, long, sUser*) { return 0; }
long Serial_Gui_FN(const char*, long, sUser*) { return 0; }

namespace {

// The group keeps the pointer to fields and does not copy the table, so the table must live as
// long as the group, and field_count must match its length.
sAny_Group library_group(const char* name, const char* folder, Group_Gui_FN callback,
                         sTitles* fields, int field_count) {
  sAny_Group g{};
  str_set(g.name, name, sizeof g.name);
  g.title = option(name);
  str_set(g.folder_template, folder, sizeof g.folder_template);
  g.callback = callback;
  g.fields = fields;
  g.field_count = field_count;
  g.items = heap_buffer(name, sizeof(sUser), 10);
  return g;
}

}  // namespace

sAny_Group vEthernet_B =
    library_group("Ethernet", "STUB/Ethernets", Ethernet_Gui_FN, Ethernet_Header_Texts, 4);
sAny_Group vSerial_B =
    library_group("Serial", "STUB/Serials", Serial_Gui_FN, Serial_Header_Texts, 5);

sVar Latest_Port = [] {
  sVar v{};
  str_set(v.name, "Latest_Port", sizeof v.name);
  return v;
}();

// A null item or port changes nothing and gives the same 0 as success. Numbers must start the
// text: "9600" gives 9600, but "COM3" gives 0.
int set_gum_serial_params(const sUser* item, sAny_Port* port, TVaSerial* comm) {
  if (!item || !port) return 0;
  port->serial_port = field_number(field_text(item, 0));
  port->baud = field_number(field_text(item, 1));
  port->data_bits = field_number(field_text(item, 2));
  port->stop_bits = field_number(field_text(item, 3));
  // The port's parity codes differ from the order of Types_Parity, where "Odd" comes first, so the
  // text is compared instead of a list index.
  const char* parity = field_text(item, 4);
  if (strings_compare(parity, "None"))
    port->parity = 0;
  else if (strings_compare(parity, "Even"))
    port->parity = 2;
  else if (strings_compare(parity, "Odd"))
    port->parity = 1;
  port->comm = comm;
  return 0;
}

// The record supplies only the name and index for make_variable; with a null status the result is
// just returned.
int is_no_serial_available(int port, const sVar* status) {
  int missing = com_port_missing(port);
  if (status) make_variable(status->name, status->index, missing);
  return missing;
}
