#pragma once
// The operating system's version text that the support dialog shows: the distribution's
// name from os-release followed by the kernel's name, release and machine from uname, for
// example "Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64 (x86_64)".
#include <string>

namespace vel {

struct KernelVersion {
  std::string sysname;  // "Linux"
  std::string release;  // "6.1.0-18-amd64"
  std::string machine;  // "x86_64"
};

// The version text from the os-release file's text (may be empty) and the kernel's
// version. The distribution is PRETTY_NAME, else NAME and VERSION; without either the
// text is the kernel's part alone; without both it is empty.
std::string OsVersionText(const std::string& osRelease, const KernelVersion& kernel);

// The value of one key of an os-release text ("" when missing): one pair of matching
// quotes removed, backslash escapes resolved, control characters dropped.
std::string OsReleaseValue(const std::string& osRelease, const std::string& key);

// The running system's text: /etc/os-release (or /usr/lib/os-release) and uname. Never
// fails: what cannot be read is left out.
std::string GetWindowsVersion();

}  // namespace vel
