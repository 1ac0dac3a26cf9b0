#pragma once
// The alarm statistics that a receiver keeps since its alarm register was last cleared,
// on its own clock (Receiver::Seconds): the monitoring time and, for each alarm, how long
// it was active (AlarmStatistics.cpp). Each family lays them out in its own report. A
// clean channel raises no alarm; one injected for a share of the time (Receiver::
// setAlarmShare, "SIM:ALARM SYNC,25") is active for that share of the monitoring time, so
// that the growth between two reports gives the share.
#include <string>
#include <utility>
#include <vector>

namespace vel::sim {

class Receiver;

struct AlarmTimes {
  long monitoring = 0;  // whole seconds since the register was cleared
  std::vector<std::pair<std::string, long>> active;  // seconds each injected alarm was active

  // Seconds the alarm ("SYNC") was active.
  long Active(const std::string& alarm) const;
  // "h:m:s" of the alarm's time.
  std::string Time(const std::string& alarm) const;
  // Its share of the monitoring time in percent, one decimal: "25.0".
  std::string Share(const std::string& alarm) const;
};

// Registers the command that clears the register ("CONF:ALAR:RES"). The receiver counts
// from that command, or from its first report when the register was never cleared; a
// reset of the receiver clears the register too.
void InstallAlarmRegister(Receiver& r, const std::string& clearCommand);
// The statistics now.
AlarmTimes ReadAlarms(Receiver& rx);

// A duration as the reports give it: "1:30:0".
std::string Duration(long seconds);

// The report of the families whose statistics share one layout (Cx, Dx, Ex): the
// monitoring time; the time and share of the level, sync, MER, EVM, BER and data-error
// alarms; the corrections before Reed-Solomon (three a second) and the data errors after
// it, which read "---" until the receiver has counted for a second.
void InstallAlarmReport(Receiver& r, const std::string& query);

}  // namespace vel::sim
