// A serial port component of a window. "COM%d" names the port by its number;
// the numbers map to Linux devices through platform/win/com_devices.h.
// Opening, reading and writing are those of the serial port TVaSerial
// (vacomm.h), which is what the libraries are handed.
#pragma once

#include "platform/vacomm/vacomm.h"
#include "platform/vcl/vcl.h"

class TVaComm : public TComponent, public TVaSerial {
 public:
  explicit TVaComm(TComponent* AOwner) : TComponent(AOwner) { PortNum = 1; }
  String DeviceName = "COM%d";
};
