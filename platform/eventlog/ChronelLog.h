#pragma once
// The event-log component. The main program and every driver hold their own IChronelLog
// object; all of them share one state in the process (log folder, filter file, the two
// numeric settings, the switch of each category), so that a category the main program
// switches off is off for the drivers too.
//
// Files: one file a day, EVENT<yyyymmdd>.CSV in the log folder (the date of the platform
// clock when the entry is written), UTF-8, CR LF line ends, a header line first:
//   "Date","Category","Source","Text","Detail"
//   "2025-03-05 14:05:09","6","Kor","SYST:ERR?",""
// Every field is quoted and a quote inside a field doubled, so commas, quotes and line
// breaks in a receiver's reply stay inside their field.
//
// Filter file (optional; missing or unreadable: nothing is filtered): plain text, one
// rule a line; blanks around a line are ignored, as are empty lines and lines beginning
// with ";" or "#". A line of digits names a category whose entries are not written; any
// other line names a source (exact comparison) whose entries are not written:
//   ; no remote-control traffic of the receiver drivers
//   Kor
//   5
//
// An event log must never stop a measurement: LogEvent neither throws nor fails. When no
// folder is set, the folder is missing or the file cannot be written, the entry is lost
// silently. Used on the user-interface thread only, like the rest of the platform.
#include <cstdint>
#include <functional>
#include <string>

namespace vel {

class IChronelLog {
 public:
  IChronelLog();
  ~IChronelLog();
  IChronelLog(const IChronelLog&) = delete;
  IChronelLog& operator=(const IChronelLog&) = delete;

  // The folder the event files go to ("" until set: nothing is written).
  std::string LogFolder() const;
  void setLogFolder(const std::string& folder);
  // The filter file's full path ("" for none).
  std::string FilterFile() const;
  void setFilterFile(const std::string& path);
  // The two numeric settings; the main program sets both to 1, the standard behaviour.
  // Other values are kept and read back but select nothing else.
  int32_t LogLevel() const;
  void setLogLevel(int32_t value);
  int32_t LogMode() const;
  void setLogMode(int32_t value);
  // The switch of a category; a category never switched is on.
  bool CategoryEnabled(int32_t category) const;
  void setCategoryEnabled(int32_t category, bool enabled);

  // True when a log folder is set and the category is on: an entry could be written.
  bool Logging(int32_t category) const;
  // Appends one entry when the category is on and the filter file does not exclude it.
  void LogEvent(int32_t category, const std::string& source, const std::string& text,
                const std::string& detail) noexcept;

  // The path of the event file for a date (day-counting date): folder/EVENT<yyyymmdd>.CSV.
  std::string EventFile(double date) const;

  // Event Changed: raised to every object's handler when the shared state changes
  // (folder, filter file, a numeric setting, a category's switch) and when an entry has
  // been written. An entry written by a handler raises no further Changed.
  void setChangedHandler(std::function<void()> handler);

 private:
  std::function<void()> mChanged;
  friend struct ChronelShared;
};

}  // namespace vel
