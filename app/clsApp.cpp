/*
 * Keeps the program's identity in one shared record and offers small helpers for the version text,
 * captions, the start mode and the end of the process. The record starts with empty strings, so
 * FillAppInfo has to run before VersionText() or any reader of the title.
 */
#include "app/clsApp.h"

#include <cstdio>
#include <cstdlib>

#include "platform/com/ProgramFolder.h"
#include "platform/runtime/Runtime.h"

namespace vel {
namespace {
// Stays 0 until setStartMode is called; DetectStartMode only returns its finding and does not
// store it here.
int gStartMode = 0;
}

clsAppInfo& clsApp() {
  static clsAppInfo info;
  return info;
}

void FillAppInfo() {
  clsAppInfo& a = clsApp();
  a.Major = "2";
  a.Minor = "0";
  a.Revision = "14";
  a.ProductName = "Velmar";
  a.CompanyName = "Velmar developers";
  a.LegalCopyright = "Copyright (C) Velmar developers";
  a.FileDescription = "Velmar";
  a.Title = kProgramTitle;
}

std::string VersionText(const clsAppInfo& info) {
  std::string text = info.Major + "." + info.Minor;
  const double revision = rt::Val(info.Revision);
  if (revision > RevisionBase) text += rt::CStr(revision - RevisionBase);
  return text;
}

std::string VersionText() { return VersionText(clsApp()); }

std::string PlatformText() { return sizeof(void*) == 8 ? "For 64-bit Linux" : "For 32-bit Linux"; }

std::string DoubleAmpersands(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

bool RunningInIde(const std::string& exeName) {
  const std::string module = rt::UCase(ExecutablePath());
  const std::string name = rt::UCase(exeName);
  if (name.empty()) return false;
  // The size test comes first because the subtraction is unsigned: for a path shorter than the
  // name it would wrap to a huge position, and compare would throw.
  const bool endsWith = module.size() >= name.size() &&
                        module.compare(module.size() - name.size(), name.size(), name) == 0;
  return !endsWith;
}

std::string GetLongFilename(const std::string& path) { return path; }

int StartMode() { return gStartMode; }
void setStartMode(int mode) { gStartMode = mode; }

int DetectStartMode() {
  const char* starter = std::getenv("DBUS_STARTER_BUS_TYPE");
  return (starter && *starter) ? 1 : 0;
}

void EndProcess(int status) {
  // _Exit need not flush the streams, so this has to come before it.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace vel
