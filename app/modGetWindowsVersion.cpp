/*
 * Builds the version text from two independent sources, the os-release file and the uname call.
 * GetWindowsVersion gathers both and passes them to OsVersionText, which only formats and reads
 * nothing from the system itself. OsReleaseValue picks one key out of the file's text and has
 * Unquote clean the value. A source that fails arrives as empty strings, which the formatting
 * drops along with their separators.
 */
#include "app/modGetWindowsVersion.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "platform/runtime/Runtime.h"

namespace vel {
namespace {

std::string ReadSmallFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text;
  char buffer[4096];
  // The file is a few hundred bytes; more than 64 KiB is not an os-release file.
  while (in && text.size() < 65536) {
    in.read(buffer, sizeof buffer);
    // The last read usually comes up short and sets the stream's fail state, yet its bytes are in
    // the buffer: gcount says how many to keep.
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  return text;
}

std::string Unquote(std::string value) {
  // The length check keeps a lone quote from counting as both ends of a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\' && i + 1 < value.size()) c = value[++i];
    // Tested after the escape is resolved, so an escaped control character is dropped too.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
    out += c;
  }
  return out;
}

}  // namespace

std::string OsReleaseValue(const std::string& osRelease, const std::string& key) {
  std::istringstream lines(osRelease);
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq == std::string::npos || rt::Trim(line.substr(0, eq)) != key) continue;
    found = Unquote(rt::Trim(line.substr(eq + 1)));  // the last assignment counts
  }
  return found;
}

std::string OsVersionText(const std::string& osRelease, const KernelVersion& kernel) {
  std::string distribution = OsReleaseValue(osRelease, "PRETTY_NAME");
  if (distribution.empty()) {
    distribution = OsReleaseValue(osRelease, "NAME");
    const std::string version = OsReleaseValue(osRelease, "VERSION");
    if (!distribution.empty() && !version.empty()) distribution += " " + version;
  }
  std::string kernelText = kernel.sysname;
  if (!kernel.release.empty()) kernelText += (kernelText.empty() ? "" : " ") + kernel.release;
  if (!kernel.machine.empty()) kernelText += (kernelText.empty() ? "(" : " (") + kernel.machine + ")";
  if (distribution.empty()) return kernelText;
  if (kernelText.empty()) return distribution;
  return distribution + " " + kernelText;
}

std::string GetWindowsVersion() {
  std::string osRelease = ReadSmallFile("/etc/os-release");
  // An empty first file counts as missing; one that merely lacks the wanted keys does not lead
  // here.
  if (osRelease.empty()) osRelease = ReadSmallFile("/usr/lib/os-release");
  KernelVersion kernel;
  struct utsname u {};
  if (::uname(&u) == 0) {
    kernel.sysname = u.sysname;
    kernel.release = u.release;
    kernel.machine = u.machine;
  }
  return OsVersionText(osRelease, kernel);
}

}  // namespace vel
