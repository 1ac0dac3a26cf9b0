#pragma once
// "Trasso.clsEthernet": the receiver's command socket over TCP/IP. Group "TCP/IP":
// "Remote Host" (address or name) and "Remote Port" (default 5025).
#include "platform/trasso/StreamPort.h"

namespace vel::trasso {

class clsEthernet : public StreamPort {
 public:
  clsEthernet();

 protected:
  int Connect() override;
};

}  // namespace vel::trasso
