#include "platform/hublink/Hublink.h"
// Interface definitions only; this file anchors them in the library.
