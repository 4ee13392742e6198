// A serial port component of a window. "COM%d" names the port by its number;
// the numbers map to Linux devices through the serial layer of this folder.
// Opening, reading and writing come with the serial port layer.
#pragma once

#include "platform/vcl/vcl.h"

class TVaComm : public TComponent {
 public:
  using TComponent::TComponent;
  String DeviceName = "COM%d";
  int PortNum = 1;
};
