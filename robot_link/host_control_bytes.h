// The control characters of the host-control line discipline, shared by the
// link library and the simulated controller that answers it.
#pragma once

namespace trusk {

constexpr unsigned char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, CR = 0x0D,
                        DLE = 0x10, NAK = 0x15, ETB = 0x17;

}  // namespace trusk
