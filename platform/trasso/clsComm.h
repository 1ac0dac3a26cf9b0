#pragma once
// "Trasso.clsComm": the receiver on a serial line. COMn is /dev/ttyS<n-1> unless
// VELMAR_COMM_PORTS maps it ("1=/dev/pts/3,2=/dev/ttyUSB0"). Group "RS232": "Comm Port"
// (n), "Baud Rate", "Data Bits", "Parity" (E, N, O), "Stop Bits", "Handshaking" (0 none,
// 1 XON/XOFF, 2 hardware RTS/CTS).
#include <string>

#include "platform/trasso/StreamPort.h"

namespace vel::trasso {

class clsComm : public StreamPort {
 public:
  clsComm();

  // The device of COMn under the environment's mapping.
  static std::string DevicePath(long n);

 protected:
  int Connect() override;
};

}  // namespace vel::trasso
