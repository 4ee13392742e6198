// A plant PLC device of the Modbus polling without a peer: link 0 with an
// empty register image of its own, named registers and the exchange's
// once-flags forgotten.
#pragma once

#include "app/plant_io/modbus_links.h"
#include "app/plant_io/plc_exchange.h"

inline modbus_link& fresh_plc_device(int registers) {
  reset_modbus_links();
  reset_plc_exchange();
  num_modbus_links = 1;
  modbus_link& link = modbus_links[0];
  link.port.regs.allocz_words(registers);
  size_modbus_register_names(&link, registers, MODBUS_NAME_WIDTH);
  return link;
}
