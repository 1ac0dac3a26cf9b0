#include "app/modBackup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QCryptographicHash>

#include "platform/win/Profile.h"
#include "platform/win/TextEncoding.h"

namespace vel {
namespace {

// A program folder's entry is "velmar-resume-<digits>.desktop", the digits the first half of
// the SHA-256 of the folder's path: a name of 54 bytes of [a-z0-9.-] whatever the path holds,
// and 128 bits, which two folders share by a chance too small to matter.
constexpr const char* kEntryPrefix = "velmar-resume-";
constexpr const char* kEntrySuffix = ".desktop";
constexpr qsizetype kEntryDigits = 32;
// The one entry of the earlier versions, for whatever folder the run had.
constexpr const char* kSharedEntryName = "velmar-resume.desktop";
// The program folder the entry starts the program with, as scripts/run sets it.
constexpr const char* kHomeVariable = "VELMAR_HOME";

// The shell that starts the program: the program and the backup are its arguments, so that
// no path is ever read as an assignment of env (GNU env takes every operand holding "=" as
// one, a program folder "/opt/x=y" among them) or as an option.
constexpr const char* kShell = "/bin/sh";
constexpr const char* kShellScript = "exec \"$0\" \"$@\"";

// Why no command line can hold `path` (named `what`), or "" when one can: a control
// character would end or break the entry's line, and a launcher rejects an entry that is
// not valid UTF-8.
std::string Unwritable(const char* what, const std::string& path) {
  if (path.empty()) return std::string("the ") + what + " is not known";
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f) return std::string("the ") + what + " holds a control character";
  if (!IsValidUtf8(path)) return std::string("the ") + what + " is not valid UTF-8";
  return {};
}

std::string UnwritableReason(const std::string& programFolder, const std::string& programPath,
                             const std::string& backupPath) {
  std::string reason = Unwritable("program folder", programFolder);
  if (reason.empty()) reason = Unwritable("program path", programPath);
  if (reason.empty()) reason = Unwritable("backup path", backupPath);
  return reason;
}

// One argument of an Exec key: in double quotes, with '"', '`', '$' and '\' escaped by a
// backslash and '%' doubled (a lone '%' would be a field code).
std::string QuoteArgument(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// The string-value escapes of a desktop entry: a backslash is written as "\\".
std::string EscapeValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string UnescapeValue(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      switch (n) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: out += n; break;
      }
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> SplitExec(const std::string& exec) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < exec.size()) {
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
    if (i >= exec.size()) break;
    std::string arg;
    if (exec[i] == '"') {
      ++i;
      bool closed = false;
      while (i < exec.size()) {
        const char c = exec[i];
        if (c == '\\' && i + 1 < exec.size()) {
          arg += exec[i + 1];
          i += 2;
        } else if (c == '"') {
          ++i;
          closed = true;
          break;
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
          arg += '%';
          i += 2;
        } else {
          arg += c;
          ++i;
        }
      }
      if (!closed) return {};
    } else {
      while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') arg += exec[i++];
    }
    args.push_back(arg);
  }
  return args;
}

// Two paths of one file: the same file on disk when both exist, else the same path once
// made absolute and resolved as far as it exists.
bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  if (fs::equivalent(a, b, ec) && !ec) return true;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return false;
  std::error_code eca, ecb;
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, eca), eca);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, ecb), ecb);
  return !eca && !ecb && ca == cb;
}

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when the variable is unset, empty or
// not an absolute path.
std::string AutostartFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && *config == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/autostart";
}

// The path that names a program folder however it is spelt: absolute, with ".", ".." and
// links resolved as far as the folder exists, and no trailing "/". A run started with
// VELMAR_HOME=lab, the run resumed with the entry's full path and a start through a link to
// the folder all name one folder.
std::string FolderIdentity(const std::string& programFolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path path = fs::absolute(programFolder, ec);
  if (ec) path = programFolder;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  path = ec ? path.lexically_normal() : resolved;
  std::string s = path.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The path of a file in a folder, the folder's part resolved as FolderIdentity resolves it
// and the file's own name kept (a backup that is a link stays the file of its name).
std::string FileIdentity(const std::string& file) {
  const std::filesystem::path path(file);
  const std::filesystem::path folder = path.parent_path();
  return (std::filesystem::path(FolderIdentity(folder.empty() ? "." : folder.string())) / path.filename()).string();
}

// The program folder and the backup as the entry's command line names them: resolved, so
// that the login finds them however the run spelt them (a link gone by then, a path relative
// to where the program started); "" stays "", a path that is not known.
std::pair<std::string, std::string> EntryPaths(const std::string& programFolder, const std::string& backupPath) {
  return {programFolder.empty() ? "" : FolderIdentity(programFolder), backupPath.empty() ? "" : FileIdentity(backupPath)};
}

}  // namespace

std::string ResumeEntryPath(const std::string& programFolder) {
  const std::string folder = FolderIdentity(programFolder);
  const QByteArray digits = QCryptographicHash::hash(QByteArray(folder.data(), static_cast<qsizetype>(folder.size())),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(kEntryDigits);
  return AutostartFolder() + "/" + kEntryPrefix + digits.toStdString() + kEntrySuffix;
}

std::string ResumeExecLine(const std::string& programFolder, const std::string& programPath,
                           const std::string& backupPath) {
  const auto [folder, backup] = EntryPaths(programFolder, backupPath);
  if (!UnwritableReason(folder, programPath, backup).empty()) return {};
  return std::string("env ") + QuoteArgument(std::string(kHomeVariable) + "=" + folder) + " " + kShell + " -c " +
         QuoteArgument(kShellScript) + " " + QuoteArgument(programPath) + " " + QuoteArgument(backup);
}

bool WriteResumeEntry(const std::string& programFolder, const std::string& programPath,
                      const std::string& backupPath, std::string* reason) {
  const auto fail = [&](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  const auto [folder, backup] = EntryPaths(programFolder, backupPath);
  const std::string refused = UnwritableReason(folder, programPath, backup);
  if (!refused.empty()) return fail(refused);
  const std::string exec = ResumeExecLine(programFolder, programPath, backupPath);
  const std::filesystem::path path = ResumeEntryPath(programFolder);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return fail(ec.message());
  // Whole or not at all: a temporary file beside the entry (named so that no session takes
  // it for an entry of its own) renamed over it once it is on disk.
  errno = 0;
  if (!ReplaceWholeFile(path,
                        "[Desktop Entry]\nType=Application\nName=Resume Velmar\nExec=" + EscapeValue(exec) + "\n"))
    return fail(errno ? std::strerror(errno) : "the file cannot be written");
  if (reason) reason->clear();
  return true;
}

namespace {

// The backup an entry file names, "" when it is missing or names none (see
// ReadResumeBackupPath).
std::string EntryBackupPath(const std::string& entry) {
  std::ifstream in(entry, std::ios::binary);
  if (!in) return {};
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry || line.rfind("Exec=", 0) != 0) continue;
    const auto args = SplitExec(UnescapeValue(line.substr(5)));
    // Entries of earlier versions hold the program and the backup alone, or the program
    // folder's assignment, the program and the backup after env.
    if (args.size() == 2) return args[1];
    const std::string folder = std::string(kHomeVariable) + "=";
    if (args.size() < 4 || args[0] != "env" || args[1].rfind(folder, 0) != 0) return {};
    if (args.size() == 4) return args[3];
    const bool throughShell = args.size() == 7 && args[2] == kShell && args[3] == "-c" && args[4] == kShellScript;
    return throughShell ? args[6] : std::string();
  }
  return {};
}

// Removes the entry file when it names `backupPath`, or is a file that names no backup.
void DeleteEntryOfBackup(const std::string& entry, const std::string& backupPath) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(entry, ec)) return;
  const std::string named = EntryBackupPath(entry);
  if (named.empty() || SameFile(named, backupPath)) std::filesystem::remove(entry, ec);
}

}  // namespace

std::string ReadResumeBackupPath(const std::string& programFolder) {
  return EntryBackupPath(ResumeEntryPath(programFolder));
}

void DeleteResumeEntryOfRun(const std::string& programFolder, const std::string& backupPath) {
  DeleteEntryOfBackup(ResumeEntryPath(programFolder), backupPath);
  // An earlier version's run resumed by this one ends here too: its entry goes with it.
  DeleteEntryOfBackup(AutostartFolder() + "/" + kSharedEntryName, backupPath);
}

}  // namespace vel
