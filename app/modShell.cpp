#include "app/modShell.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <filesystem>

namespace vel {
namespace {

ProgramStarter gStarter;

bool StartDetached(const std::string& program, const std::vector<std::string>& args) {
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), list);
}

}  // namespace

std::string FindProgram(const std::string& name) {
  // A name with a folder in it is not looked for: only what PATH offers is started.
  if (name.empty() || name.find('/') != std::string::npos) return {};
  return QStandardPaths::findExecutable(QString::fromStdString(name)).toStdString();
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty()) return false;
  if (gStarter) {
    ProgramStarter starter = gStarter;
    return starter(program, args);
  }
  return StartDetached(program, args);
}

bool OpenWithDesktop(const std::string& path) {
  const std::string opener = FindProgram("xdg-open");
  if (opener.empty() || path.empty()) return false;
  // An absolute path never begins with "-", so the opener cannot take it for an option.
  std::error_code ec;
  std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec || full.empty()) full = path;
  if (full.front() != '/') return false;
  return StartProgram(opener, {full});
}

ScopedProgramStarter::ScopedProgramStarter(ProgramStarter starter) : mPrevious(std::move(gStarter)) {
  gStarter = std::move(starter);
}

ScopedProgramStarter::~ScopedProgramStarter() { gStarter = std::move(mPrevious); }

}  // namespace vel
