#pragma once
// PATH set to one folder for the life of the object, with the named programs in it
// (scripts that do nothing), so that what the program looks for on PATH is under test.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/TempFolder.h"

namespace vel::test {

class ScopedPath {
 public:
  ScopedPath(const TempFolder& folder, const std::vector<std::string>& programs) {
    if (const char* old = std::getenv("PATH")) mOld = old;
    for (const auto& p : programs) {
      folder.Write(p, "#!/bin/sh\nexit 0\n");
      ::chmod((folder / p).c_str(), 0755);
    }
    ::setenv("PATH", folder.Path().c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", mOld.c_str(), 1); }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  std::string mOld;
};

}  // namespace vel::test
