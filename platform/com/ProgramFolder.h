#pragma once
#include <string>

namespace vel {

// The folder "beside the program": $VELMAR_HOME when set, else the folder of the
// running executable. No trailing "/".
std::string ProgramFolder();

// The folder of the running executable, whatever VELMAR_HOME says.
std::string ExecutableFolder();

// Full path of the running executable.
std::string ExecutablePath();

}  // namespace vel
