#include "app/modBackup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace vel {
namespace {

constexpr const char* kEntryName = "velmar-resume.desktop";
// The program folder the entry starts the program with, as scripts/run sets it.
constexpr const char* kHomeVariable = "VELMAR_HOME";

bool HasControl(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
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

}  // namespace

std::string ResumeEntryPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && *config == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/autostart/" + kEntryName;
}

std::string ResumeExecLine(const std::string& programFolder, const std::string& programPath,
                           const std::string& backupPath) {
  if (HasControl(programFolder) || HasControl(programPath) || HasControl(backupPath)) return {};
  return std::string("env ") + QuoteArgument(std::string(kHomeVariable) + "=" + programFolder) + " " +
         QuoteArgument(programPath) + " " + QuoteArgument(backupPath);
}

bool WriteResumeEntry(const std::string& programFolder, const std::string& programPath,
                      const std::string& backupPath) {
  const std::string exec = ResumeExecLine(programFolder, programPath, backupPath);
  if (exec.empty()) return false;
  const std::filesystem::path path = ResumeEntryPath();
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << "[Desktop Entry]\nType=Application\nName=Resume Velmar\nExec=" << EscapeValue(exec) << "\n";
  out.close();
  return static_cast<bool>(out);
}

std::string ReadResumeBackupPath() {
  std::ifstream in(ResumeEntryPath(), std::ios::binary);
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
    // Entries of earlier versions hold the program and the backup alone.
    if (args.size() == 2) return args[1];
    const std::string folder = std::string(kHomeVariable) + "=";
    const bool withFolder = args.size() == 4 && args[0] == "env" && args[1].rfind(folder, 0) == 0;
    return withFolder ? args[3] : std::string();
  }
  return {};
}

bool ResumeEntryNames(const std::string& backupPath) {
  return SameFile(ReadResumeBackupPath(), backupPath);
}

void DeleteResumeEntry() {
  std::error_code ec;
  std::filesystem::remove(ResumeEntryPath(), ec);
}

}  // namespace vel
