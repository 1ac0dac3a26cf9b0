#pragma once
// "Trasso.clsGUI": a receiver front end reached through a local (Unix-domain) stream
// socket, speaking the same command lines as the receiver. Group "GUI": "Socket Path".
#include "platform/trasso/StreamPort.h"

namespace vel::trasso {

class clsGUI : public StreamPort {
 public:
  clsGUI();

 protected:
  int Connect() override;
};

}  // namespace vel::trasso
