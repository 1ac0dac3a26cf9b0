#pragma once
// The program settings file, "<Title>.ini" in the program's folder: the bound standard,
// the connection settings of the receiver link (through the driver's settings tree), the
// window's placement and the grid's orientation, the naming of results files, the run
// period and the event-log switches. Every call opens the file afresh; nothing is cached.
#include <cstdint>
#include <memory>
#include <string>

#include "app/clsOptions.h"
#include "common/clsIniFile.h"
#include "platform/omnival/OmnivalNode.h"

namespace vel {

// Which sections a read or write moves.
enum SettingsSections : int32_t {
  SS_APPLICATION = 0x1,
  SS_HARDWARE = 0x2,
  SS_COMMS = 0x4,
  SS_LAYOUT = 0x8,
  SS_SAVE = 0x10,
  SS_MEASUREMENT_LOOP = 0x20,
  SS_EVENT_LOG = 0x100,
  SS_ALL = 0x13F,
};

// The window's state (0 normal, 1 minimised, 2 maximised) and its normal placement, in
// twips.
struct WindowPlacement {
  int16_t State = 0;
  double Left = 0;
  double Top = 0;
  double Width = 8625;
  double Height = 5835;
};

// The program state the file mirrors, besides the driver's connection settings.
struct ProgramSettings {
  clsOptions Options;
  bool XAxisIsFrequency = true;
  WindowPlacement Window;
};

// The settings file's path and an accessor bound to it.
std::string SettingsFilePath();
clsIniFile NewSettingsIniFile();

// Writes the sections in `flags`, in the file's order, as one rewrite of the file. [Comms] is
// written from `driverSettings` (the driver's settings tree) and skipped without one. The
// caller has put a minimised window back to normal first, so State is never 1 here. False,
// with errno saying why and the file as it was, when the file cannot be written (a full or
// read-only program folder).
bool WriteSettingsFile(int32_t flags, const ProgramSettings& settings,
                       const std::shared_ptr<IOmnivalNode>& driverSettings);

// Reads the sections in `flags`; a missing file, section or key gives the default.
// [Comms] goes into `driverSettings` and is skipped without one. The window placement
// is kept on the screen of screenWidth x screenHeight twips. A value that is not a
// number, or an integer beyond 16 bits, reads as its key's default.
void ReadSettingsFile(int32_t flags, ProgramSettings& settings,
                      const std::shared_ptr<IOmnivalNode>& driverSettings, double screenWidth,
                      double screenHeight);

// Gives the driver's settings tree `to` the connection settings of `from` (another
// driver of the same family), by the rules of a read: a value `to` refuses (a serial port
// this computer no longer offers) becomes what the read would make of it.
void CopyComms(const std::shared_ptr<IOmnivalNode>& from, const std::shared_ptr<IOmnivalNode>& to);

// The connection a driver's settings tree names, in the words of the options dialog's route
// and the settings that reach the receiver on it: "GPIB, board 0, address 6", "TCP/IP, host
// 127.0.0.1, port 5025", "RS232, COM1", "GUI".
std::string ConnectionText(const std::shared_ptr<IOmnivalNode>& driverSettings);

// The transport the settings file's [Comms] names ("Trasso.clsEthernet"), or the default
// route when it names none.
std::string SettingsFileRoute();

// True when the settings file's [Comms] names the route that the driver's settings tree
// holds: the connection it uses is the file's, not the default.
bool SettingsFileNamesConnection(const std::shared_ptr<IOmnivalNode>& driverSettings);

}  // namespace vel
