#pragma once
// An environment variable set for the life of the object; its old value, or its absence,
// comes back after.
#include <cstdlib>
#include <optional>
#include <string>

namespace vel::test {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : mName(std::move(name)) {
    if (const char* old = std::getenv(mName.c_str())) mOld = old;
    ::setenv(mName.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (mOld) ::setenv(mName.c_str(), mOld->c_str(), 1); else ::unsetenv(mName.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string mName;
  std::optional<std::string> mOld;
};

}  // namespace vel::test
