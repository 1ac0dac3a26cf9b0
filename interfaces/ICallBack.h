#pragma once
// ICallBack: the way back from a measurement process to the main program. The main window
// implements it and hands it to the setup object through IMeasure::setParent; a process
// calls it only from inside a call of the main program (Measure, GetConfiguration,
// SetConfiguration), never on its own.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/Variant.h"

namespace vel {

class ICallBack {
 public:
  virtual ~ICallBack();

  // Shows the text in the main status field; lets pending window events run.
  virtual void SetStatusText(const std::string& strStatus) = 0;
  // With vMax (a number) the full bar stands for vMax from now on (empty for vMax <= 0);
  // without it the last full value holds. Shows dValue of it (full above), makes the bar
  // visible and lets pending window events run.
  virtual void SetProgressBar(double dValue, const std::optional<Variant>& vMax = std::nullopt) = 0;
  // Logs sMsg to the fault log and, unless blnLogOnly, asks whether to continue. Returns a
  // message-box answer: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No; 0 while a
  // stop is requested.
  virtual int32_t ErrInfo(const std::string& sMsg, bool blnLogOnly) = 0;
  // Refreshes the grid from IMeasure::Result: cell intParameter of channel lIndex, or with -1
  // every displayed cell of the channel, bringing the channel into view.
  virtual void UpdateGrid(int32_t lIndex, int16_t intParameter = -1) = 0;
  // Announces the channel being tuned: frequency in Hz; varData is the symbol rate in
  // symbols per second (a double), or for family Bx the priority (a 32-bit integer).
  virtual void Notify(double dblFrequency, const Variant& varData) = 0;
};

}  // namespace vel
