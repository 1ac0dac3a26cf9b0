/*
 * Fills the contact texts at construction from build macros that fall back to empty text; the
 * address has no macro and starts empty.
 */
#include "common/clsSupport.h"

#ifndef VELMAR_SUPPORT_PHONE
#define VELMAR_SUPPORT_PHONE ""
#endif
#ifndef VELMAR_SUPPORT_FAX
#define VELMAR_SUPPORT_FAX ""
#endif
#ifndef VELMAR_SUPPORT_EMAIL
#define VELMAR_SUPPORT_EMAIL ""
#endif

namespace vel {

clsSupport::clsSupport()
    : mAddress(), mEmail(VELMAR_SUPPORT_EMAIL), mFax(VELMAR_SUPPORT_FAX), mPhone(VELMAR_SUPPORT_PHONE) {}

}  // namespace vel
