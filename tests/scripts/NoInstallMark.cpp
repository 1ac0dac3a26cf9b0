// The start's look for the install's mark as the program of a build made before the mark
// existed has it: it finds none, whatever the folder holds.
#include "app/modInstallMark.h"

namespace vel {

std::string UnfinishedInstall(const std::string&) { return std::string(); }

}  // namespace vel
