#pragma once
// Starting other programs: the file manager on the event-log folder, a text editor on the
// fault log, the PDF viewer on the user's guide, the system-information tool. Programs are
// found on PATH and started directly with an argument vector, never through a shell, so a
// path with blanks, quotes or ";" reaches the program as one argument and nothing else.
// Tests replace the starter with ScopedProgramStarter.
#include <functional>
#include <string>
#include <vector>

namespace vel {

// The full path of the first executable of that name on PATH; "" when there is none.
std::string FindProgram(const std::string& name);

// Starts `program` (a full path) with `args`, detached: the caller does not wait for it.
// False when it could not be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& args);

// Opens a file or folder with the desktop's program for it: xdg-open found on PATH and
// started with the absolute path as its one argument. False when xdg-open is not
// installed or cannot be started.
bool OpenWithDesktop(const std::string& path);

using ProgramStarter = std::function<bool(const std::string& program, const std::vector<std::string>& args)>;

// Installs a starter for the life of the object (tests).
class ScopedProgramStarter {
 public:
  explicit ScopedProgramStarter(ProgramStarter starter);
  ~ScopedProgramStarter();
  ScopedProgramStarter(const ScopedProgramStarter&) = delete;
  ScopedProgramStarter& operator=(const ScopedProgramStarter&) = delete;

 private:
  ProgramStarter mPrevious;
};

}  // namespace vel
