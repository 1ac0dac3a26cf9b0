#pragma once
// Container for product support contact information: whom the user can contact for
// support. Each plug-in hands one out as "Velproc<family>.clsSupport"; the texts are
// settings of the build (VELMAR_SUPPORT_PHONE, VELMAR_SUPPORT_FAX, VELMAR_SUPPORT_EMAIL).
#include <string>

#include "interfaces/ISupport.h"
#include "platform/com/ComObject.h"

namespace vel {

class clsSupport : public ComObject, public ISupport {
 public:
  clsSupport();

  std::string Address() override { return mAddress; }
  std::string Email() override { return mEmail; }
  std::string Fax() override { return mFax; }
  std::string Phone() override { return mPhone; }

 private:
  std::string mAddress;
  std::string mEmail;
  std::string mFax;
  std::string mPhone;
};

}  // namespace vel
