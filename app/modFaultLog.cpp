/*
 * Builds fault texts and appends them, dated, to a log in the program folder, with a line on
 * stderr beside them. WriteFaultLog throws when the file cannot be written; LogFault, through
 * which the other reports go, turns that into a stderr line, so that a failed log does not stop
 * the caller.
 */
#include "app/modFaultLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "app/clsApp.h"
#include "platform/com/ProgramFolder.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"

namespace vel {
namespace {

constexpr const char* kCrLf = "\r\n";

// The path is put before the description, since the system's error alone does not name the file.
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
  // O_APPEND puts each write at the file's current end, so earlier entries stay.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) RaiseWrite(path, errno);
  size_t done = 0;
  // write() may take only part of the entry; `done` counts the bytes taken and the next call goes
  // on from there.
  while (done < entry.size()) {
    const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close(), which may set errno anew.
      const int error = errno;
      ::close(fd);
      RaiseWrite(path, error);
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only here, so the result counts as part of the
  // writing.
  if (::close(fd) != 0) RaiseWrite(path, errno);
}

void LogFault(const std::string& message) {
  try {
    WriteFaultLog(message);
  } catch (const VelError& e) {
    std::fprintf(stderr, "velmar: the fault log is not written: error %d: %s\n", e.Number(), e.Description().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmar: the fault log is not written: %s\n", e.what());
  }
}

std::string OneLine(const std::string& text) {
  // CR LF pairs go first, else each would leave its CR behind: "a\r\nb\r\n" becomes "a b ", then
  // "a b".
  return rt::RTrim(rt::Replace(rt::Replace(text, kCrLf, " "), "\n", " "));
}

void SayFault(const std::string& message) {
  std::fprintf(stderr, "velmar: %s\n", OneLine(message).c_str());
  LogFault(message);
}

std::string NotWrittenText(const std::string& file, int32_t number, const std::string& error) {
  switch (number) {
    case 61: return file + kCrLf + kCrLf + "Destination disk drive is full.";
    case 68:
    case 76: return file + kCrLf + "Path does not exist." + kCrLf + "Please verify the correct path was given.";
    case 70: return "The document " + file + " is in use by another application and cannot be accessed.";
    case 75: return "Access to " + file + " was denied.";
    default: break;
  }
  std::string text = file + kCrLf + kCrLf + clsApp().Title + " cannot write this file.";
  // A number of 0 is left out: 5 with "x" gives "Error 5 - x", 0 gives "Error - x".
  if (!error.empty())
    text += std::string(kCrLf) + kCrLf + "Error " + (number ? std::to_string(number) + " " : "") + "- " + error;
  return text;
}

void LogNotWritten(const std::string& file, const VelError& error) {
  std::fprintf(stderr, "velmar: %s is not written: error %d (%s): %s\n", file.c_str(), error.Number(),
               error.Source().c_str(), error.Description().c_str());
  LogFault(NotWrittenText(file, error.Number(), error.Description()));
}

}  // namespace vel
