#pragma once
// Program-wide application information and the small helpers every window uses: the
// version text, ampersands for label captions, the hosted-run test and the start mode.
#include <string>
#include <string_view>

namespace vel {

struct clsAppInfo {
  std::string Major;
  std::string Minor;
  std::string Revision;
  std::string ProductName;  // what setup files carry as their owner
  std::string CompanyName;
  std::string LegalCopyright;
  std::string FileDescription;
  std::string Title;        // what windows and messages show
};

// The program's title, as clsApp().Title holds it once filled; what a box shows before any
// library of the project may be called.
inline constexpr const char* kProgramTitle = "Velmar";

// The one object; empty until FillAppInfo.
clsAppInfo& clsApp();
// Fills clsApp from the program's version information (2.0, revision 14).
void FillAppInfo();

// The revision from which the version text counts.
constexpr int RevisionBase = 13;

// Major + "." + Minor, followed by the digits of Revision - 13 when Revision is above 13:
// "2.01" for this program.
std::string VersionText();
std::string VersionText(const clsAppInfo& info);

// The platform line of the splash and the About box: "For 64-bit Linux" (or 32-bit).
std::string PlatformText();

// Every "&" doubled, so that a label shows it instead of taking it for an access key.
std::string DoubleAmpersands(std::string_view text);

// True when this code runs inside another executable (a test runner, a development host)
// rather than as the program `exeName` itself: the running executable's file name,
// compared without case, does not end with exeName.
bool RunningInIde(const std::string& exeName);

// The long form of a path that may hold short (8.3) names. Linux has no short names: the
// path comes back as it is.
std::string GetLongFilename(const std::string& path);

// 0: a user started the program; 1: the session bus started it for an automation client
// (D-Bus activation sets DBUS_STARTER_BUS_TYPE for the process it starts).
int StartMode();
void setStartMode(int mode);
int DetectStartMode();

// Ends the process now with `status`: what the C library holds for its streams is written
// out, and nothing else runs (no exit handlers, no destructors), for a close that ends the
// program from a frame with objects below it that must not be released.
[[noreturn]] void EndProcess(int status);

}  // namespace vel
