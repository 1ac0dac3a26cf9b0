/*
 * Tests a program folder for the install mark and words the refusal around the folder's name.
 */
#include "app/modInstallMark.h"

#include <sys/stat.h>

namespace vel {

std::string UnfinishedInstall(const std::string& folder) {
  struct stat st;
  // lstat looks at the mark itself, so a symbolic link without a target still counts.
  if (::lstat((folder + "/" + kUnfinishedInstallMark).c_str(), &st) != 0) return std::string();
  std::string words = folder +
                      " is installed only in part, for an install into it was cut short or is under way: let it "
                      "end, or run the install again (scripts/install " +
                      folder + ")";
  for (char& c : words)
    if (c == '\n' || c == '\r') c = ' ';
  return words;
}

}  // namespace vel
