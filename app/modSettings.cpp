/*
 * Carries the program state to and from an ini file, one section for each flag bit. Writes collect
 * in a single batch that the final commit puts on disk, while reads go through an accessor whose
 * section name has to be set before its keys are asked for. The connection settings live in the
 * driver's tree instead of the program's own structures, and one table of keys, nodes and defaults
 * serves their read, write and copy. Values that cannot be used are replaced by defaults during
 * the read, so callers get no error for them.
 */
#include "app/modSettings.h"

#include <functional>

#include "app/clsApp.h"
#include "common/modParameterUtilities.h"
#include "platform/com/ProgramFolder.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/Profile.h"
#include "platform/win/Locale.h"

namespace vel {
namespace {

// Ties a key of the file to the node path in the driver's tree and to the text used when the key
// is missing or the node refuses its value.
struct CommsKey {
  const char* key;
  const char* node;
  const char* defaultValue;
};

// In the order they are written and read.
constexpr CommsKey kComms[] = {
    {"Remote Control", "General.Remote Control", "Trasso.clsGPIB"},
    {"Comm Port", "General.RS232.Comm Port", "1"},
    {"Baud Rate", "General.RS232.Baud Rate", "19200"},
    {"Data Bits", "General.RS232.Data Bits", "8"},
    {"Parity", "General.RS232.Parity", "N"},
    {"Stop Bits", "General.RS232.Stop Bits", "1"},
    {"Handshaking", "General.RS232.Handshaking", "2"},
    {"Board", "General.GPIB.Board", "0"},
    {"Address", "General.GPIB.Primary Address", "6"},
    {"IP Address", "General.TCP/IP.Remote Host", "0.0.0.0"},
    {"Port", "General.TCP/IP.Remote Port", "0"},
};

// The fallback keeps the settings file named while the application has no title.
std::string SettingsTitle() {
  const std::string& title = clsApp().Title;
  return title.empty() ? "Velmar" : title;
}

// A stored value that GetInt rejects with a VelError counts as missing, so one bad entry does not
// stop the rest of the read.
int16_t ReadInt(clsIniFile& ini, const std::string& key, int16_t defaultValue) {
  try {
    return ini.GetInt(key, defaultValue);
  } catch (const VelError&) {
    return defaultValue;
  }
}

// Window positions and sizes: numbers in the user's formatting.
std::string TwipsText(double value) {
  // The pass through float cuts the number to single precision before it becomes text. With a
  // decimal comma, 105.5 is stored as "105,5".
  std::string text = rt::CStr(static_cast<double>(static_cast<float>(value)));
  const std::string decimal = LocaleDecimalSeparator();
  if (decimal != ".") text = rt::Replace(text, ".", decimal);
  return text;
}

// Undoes TwipsText: the user's decimal sign becomes "." again before parsing, so "105,5" reads as
// 105.5. Text that does not parse gives defaultValue itself.
double ReadTwips(clsIniFile& ini, const std::string& key, double defaultValue) {
  std::string text = ini.GetString(key, TwipsText(defaultValue));
  const std::string decimal = LocaleDecimalSeparator();
  if (decimal != "." && !decimal.empty()) text = rt::Replace(text, decimal, ".");
  const auto value = rt::TryParseNumber(text);
  return value ? static_cast<double>(static_cast<float>(*value)) : defaultValue;
}

// Turns the node's exception into a result, so that SetComms can go on to a fallback value.
bool TrySet(const std::shared_ptr<IOmnivalNode>& node, const std::string& value) {
  try {
    node->setValue(Variant(value));
    return true;
  } catch (const VelError&) {
    return false;
  }
}

// Sets each connection setting of the driver's tree to the value `valueOf` gives for it.
void SetComms(const std::shared_ptr<IOmnivalNode>& tree, const std::function<std::string(const CommsKey&)>& valueOf) {
  for (const CommsKey& c : kComms) {
    std::string value = valueOf(c);
    auto node = tree->Find(c.node);
    // Drivers may lack some of the nodes; the remaining settings are still set.
    if (!node) continue;
    const std::string key = c.key;
    if (key == "Parity") value = rt::UCase(value);
    if (TrySet(node, value)) continue;
    // A port this computer does not offer: the driver's first port, silently. Any other
    // refused value: the key's default.
    const std::string fallback =
        key == "Comm Port" ? node->List().substr(0, node->List().find('=')) : std::string(c.defaultValue);
    // For the port, the fallback is the list's text before its first "=": a list starting "3=COM3"
    // gives "3". A second refusal is ignored and the loop goes on with the next key.
    TrySet(node, fallback);
  }
}

// A key missing from the file sets its node to the table's default; it does not leave the node as
// it was.
void ReadComms(clsIniFile& ini, const std::shared_ptr<IOmnivalNode>& tree) {
  ini.setSectionName("Comms");
  SetComms(tree, [&](const CommsKey& c) { return ini.GetString(c.key, c.defaultValue); });
}

void ReadLayout(clsIniFile& ini, WindowPlacement& w, bool& xAxisIsFrequency, double screenWidth,
                double screenHeight) {
  ini.setSectionName("Layout");
  xAxisIsFrequency = ReadInt(ini, "X Axis is Frequency", -1) != 0;
  w.State = ReadInt(ini, "Window State", 0);
  if (w.State < 0 || w.State > 2) w.State = 0;
  // The size is read before the position, because the default position centres the window: a width
  // of 8625 on a screen of 15360 gives Left 3367.5.
  w.Width = ReadTwips(ini, "Window Width", 8625);
  w.Height = ReadTwips(ini, "Window Height", 5835);
  w.Left = ReadTwips(ini, "Window Left", (screenWidth - w.Width) / 2);
  w.Top = ReadTwips(ini, "Window Top", (screenHeight - w.Height) / 2);
  // A corner off the screen is replaced first, and only then is the overhang below measured from
  // it: Left 20000 on a width of 15360 becomes 105.
  if (w.Left < 0 || w.Left >= screenWidth) w.Left = 105;
  if (w.Top < 0 || w.Top >= screenHeight) w.Top = 105;
  // An overhanging window is moved before it is shrunk: Left 10000 with width 8625 ends at 18625,
  // so on 15360 Left becomes 6735. Only a window wider than the screen loses width.
  if (w.Left + w.Width > screenWidth) {
    if (w.Width > screenWidth) {
      w.Left = 0;
      w.Width = screenWidth;
    } else {
      w.Left = screenWidth - w.Width;
    }
  }
  if (w.Top + w.Height > screenHeight) {
    if (w.Height > screenHeight) {
      w.Top = 0;
      w.Height = screenHeight;
    } else {
      w.Top = screenHeight - w.Height;
    }
  }
}

}  // namespace

std::string SettingsFilePath() { return NewSettingsIniFile().FullPath(); }

clsIniFile NewSettingsIniFile() { return clsIniFile(SettingsTitle()); }

bool WriteSettingsFile(int32_t flags, const ProgramSettings& s,
                       const std::shared_ptr<IOmnivalNode>& driverSettings) {
  // One rewrite of the file for all the sections: a file that cannot be written keeps all
  // it held, and says why once.
  ProfileBatch file(SettingsFilePath());
  // The helpers below capture this by reference, so each block must set it before its first put.
  std::string section;
  const auto put = [&](const std::string& key, const std::string& value) { file.Write(section, key, value); };
  const auto putInt = [&](const std::string& key, int16_t value) { put(key, std::to_string(value)); };
  // Switches have two stored forms, and the reader must match them: -1 or 0 is read back by
  // ReadInt, True or False by GetTF.
  const auto putTF = [&](const std::string& key, bool value) { put(key, value ? "True" : "False"); };
  const clsOptions& o = s.Options;
  if (flags & SS_APPLICATION) {
    section = "Application";
    put("Name", clsApp().ProductName);
    put("Version", VersionText());
  }
  if (flags & SS_HARDWARE) {
    section = "Hardware";
    put("Model", o.Model);
    putInt("Mode", static_cast<int16_t>(o.Mode));
  }
  if ((flags & SS_COMMS) && driverSettings) {
    section = "Comms";
    for (const CommsKey& c : kComms) {
      // A node the driver does not have keeps the file's value.
      if (auto node = driverSettings->Find(c.node)) put(c.key, node->Value().ToString());
    }
  }
  if (flags & SS_LAYOUT) {
    section = "Layout";
    putInt("X Axis is Frequency", s.XAxisIsFrequency ? -1 : 0);
    putInt("Window State", s.Window.State);
    put("Window Left", TwipsText(s.Window.Left));
    put("Window Top", TwipsText(s.Window.Top));
    put("Window Width", TwipsText(s.Window.Width));
    put("Window Height", TwipsText(s.Window.Height));
  }
  if (flags & SS_SAVE) {
    section = "Save";
    putInt("Auto Name", o.AutoName ? -1 : 0);
    putInt("Warn If Exists", o.WarnIfExists ? -1 : 0);
    put("Prefix", o.Prefix);
  }
  if (flags & SS_MEASUREMENT_LOOP) {
    section = "Measurement Loop";
    putInt("Period", o.LoopPeriod);
    put("Unit (s,m,h,d)", o.LoopUnit);
  }
  if (flags & SS_EVENT_LOG) {
    section = "Event Log";
    putTF("Error Messages", o.LogErrorMessages);
    putTF("Remote Control Messages", o.LogRemoteControlMessages);
    putTF("Clear Log Files", o.ClearLogFiles);
  }
  return file.Commit();
}

// Both trees must exist, as neither pointer is tested. A node that `from` lacks gives the table's
// default to `to`.
void CopyComms(const std::shared_ptr<IOmnivalNode>& from, const std::shared_ptr<IOmnivalNode>& to) {
  SetComms(to, [&](const CommsKey& c) {
    auto node = from->Find(c.node);
    return node ? node->Value().ToString() : std::string(c.defaultValue);
  });
}

// Without a tree every lookup gives empty text, and so does the whole result.
std::string ConnectionText(const std::shared_ptr<IOmnivalNode>& driverSettings) {
  const auto value = [&](const char* node) {
    auto item = driverSettings ? driverSettings->Find(node) : nullptr;
    return item ? item->Value().ToString() : std::string();
  };
  const std::string route = value("General.Remote Control");
  std::string name = route;
  if (auto item = driverSettings ? driverSettings->Find("General.Remote Control") : nullptr) {
    try {
      name = modParameterUtilities::GetDisplayValueOf(item->List(), route);
    } catch (const VelError&) {
      // A route outside the list is named as it is stored.
    }
  }
  // The tests use the stored route, not the display name, so the details do not depend on how the
  // list words it.
  if (route == "Trasso.clsGPIB")
    return name + ", board " + value("General.GPIB.Board") + ", address " + value("General.GPIB.Primary Address");
  if (route == "Trasso.clsEthernet")
    return name + ", host " + value("General.TCP/IP.Remote Host") + ", port " + value("General.TCP/IP.Remote Port");
  if (route == "Trasso.clsComm") return name + ", COM" + value("General.RS232.Comm Port");
  return name;
}

// Relies on the route being the first entry of kComms, for its key and its default. A key that is
// present but empty counts as not named.
std::string SettingsFileRoute() {
  clsIniFile ini = NewSettingsIniFile();
  ini.setSectionName("Comms");
  const std::string named = ini.GetString(kComms[0].key, "");
  return named.empty() ? std::string(kComms[0].defaultValue) : named;
}

bool SettingsFileNamesConnection(const std::shared_ptr<IOmnivalNode>& driverSettings) {
  auto route = driverSettings ? driverSettings->Find("General.Remote Control") : nullptr;
  if (!route) return false;
  clsIniFile ini = NewSettingsIniFile();
  ini.setSectionName("Comms");
  // The empty default tells a missing key from one that names the default route. If the file names
  // "Trasso.clsComm" but the tree holds "Trasso.clsGPIB", the answer is false.
  const std::string named = ini.GetString("Remote Control", "");
  // A route the driver refused left it on the default: the file did not name that one.
  return !named.empty() && rt::UCase(named) == rt::UCase(route->Value().ToString());
}

// Sections outside `flags` leave their fields untouched. SS_APPLICATION has no effect here, since
// its name and version are only written.
void ReadSettingsFile(int32_t flags, ProgramSettings& s,
                      const std::shared_ptr<IOmnivalNode>& driverSettings, double screenWidth,
                      double screenHeight) {
  clsIniFile ini = NewSettingsIniFile();
  clsOptions& o = s.Options;
  if (flags & SS_HARDWARE) {
    ini.setSectionName("Hardware");
    o.Model = ini.GetString("Model", "");
    o.Mode = ReadInt(ini, "Mode", 0);
  }
  if ((flags & SS_COMMS) && driverSettings) ReadComms(ini, driverSettings);
  if (flags & SS_LAYOUT) ReadLayout(ini, s.Window, s.XAxisIsFrequency, screenWidth, screenHeight);
  if (flags & SS_SAVE) {
    ini.setSectionName("Save");
    // Any number but 0 means on, and a missing or unreadable value does too.
    o.AutoName = ReadInt(ini, "Auto Name", -1) != 0;
    o.WarnIfExists = ReadInt(ini, "Warn If Exists", -1) != 0;
    // As it is stored: the names made from it make it safe (AutoResultFileTitle).
    o.Prefix = ini.GetString("Prefix", "VM");
  }
  if (flags & SS_MEASUREMENT_LOOP) {
    ini.setSectionName("Measurement Loop");
    o.LoopPeriod = ReadInt(ini, "Period", 0);
    const std::string unit = rt::LCase(ini.GetString("Unit (s,m,h,d)", "s"));
    // The length test comes first: it keeps unit[0] from being read on an empty text and stops
    // "min" from passing by its "m". "H" was lowered to "h" above and is accepted; "min" becomes
    // "s".
    const bool known = unit.size() == 1 && std::string_view("smhd").find(unit[0]) != std::string_view::npos;
    o.LoopUnit = known ? unit : std::string(1, 's');
  }
  if (flags & SS_EVENT_LOG) {
    ini.setSectionName("Event Log");
    o.LogErrorMessages = ini.GetTF("Error Messages", true);
    o.LogRemoteControlMessages = ini.GetTF("Remote Control Messages", false);
    o.ClearLogFiles = ini.GetTF("Clear Log Files", true);
  }
}

}  // namespace vel
