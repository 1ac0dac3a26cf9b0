#include "app/modFaultLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/clsApp.h"
#include "platform/com/ProgramFolder.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"

namespace vel {
namespace {

constexpr const char* kCrLf = "\r\n";

[[noreturn]] void RaiseWrite(const std::string& path, int error) {
  const VelError e = FileError(error, "modFaultLog.WriteFaultLog");
  throw e.WithSource(e.Source(), path + ": " + e.Description());
}

}  // namespace

std::string FaultLogPath() {
  std::string folder = ProgramFolder();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + clsApp().Title + ".log";
}

std::string FaultLogEntry(const std::string& message, double date) {
  // The general date form: the date, then the time.
  return std::string(kCrLf) + rt::FormatDateTime(date, "c") + kCrLf + kCrLf + message + kCrLf + kCrLf +
         std::string(40, '=') + kCrLf;
}

void WriteFaultLog(const std::string& message) {
  const std::string path = FaultLogPath();
  const std::string entry = FaultLogEntry(message, GetClock().Now());
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) RaiseWrite(path, errno);
  size_t done = 0;
  while (done < entry.size()) {
    const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      RaiseWrite(path, error);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) RaiseWrite(path, errno);
}

}  // namespace vel
