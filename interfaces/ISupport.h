#pragma once
// ISupport: the support contact texts that the technical-support dialog shows. Implemented
// by each measurement process's clsSupport.
#include <string>

namespace vel {

class ISupport {
 public:
  virtual ~ISupport();

  virtual std::string Address() = 0;  // the processes answer the empty text
  virtual std::string Email() = 0;
  virtual std::string Fax() = 0;
  virtual std::string Phone() = 0;
};

}  // namespace vel
