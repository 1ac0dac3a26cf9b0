#pragma once
// The mark scripts/install leaves in a program folder while it renames the new build's files
// into place: until it is gone the folder may hold the files of two builds side by side.
#include <string>

namespace vel {

// The file name of the mark, in the program folder.
inline constexpr const char* kUnfinishedInstallMark = ".velmar-install-unfinished";

// The start's refusal, in one line whatever the folder's name holds, when `folder` holds the
// mark; "" when it does not.
std::string UnfinishedInstall(const std::string& folder);

}  // namespace vel
