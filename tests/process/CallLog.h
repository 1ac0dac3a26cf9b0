#pragma once
// The call-backs of a measuring setup as lines; a whole-row grid update notes the status
// cell (type kStatus) it shows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/ICallBack.h"

namespace vel::test {

template <class Setup, int16_t kStatus>
class CallLog : public ICallBack {
 public:
  explicit CallLog(Setup& setup) : mSetup(setup) {}
  void SetStatusText(const std::string& strStatus) override { calls.push_back("status " + strStatus); }
  void SetProgressBar(double dValue, const std::optional<Variant>& vMax) override {
    bars.push_back(dValue);
    if (vMax) calls.push_back("bar max " + vMax->ToString());
  }
  int32_t ErrInfo(const std::string&, bool) override { return 6; }
  void UpdateGrid(int32_t lIndex, int16_t intParameter) override {
    if (intParameter == -1) {
      shown.push_back(mSetup.Result(rfValue, kStatus, lIndex));
    } else {
      grid.push_back(std::to_string(intParameter) + ":" + mSetup.Result(rfPrefix, intParameter, lIndex) + "|" +
                     mSetup.Result(rfValue, intParameter, lIndex) + "|" +
                     mSetup.Result(rfPostfix, intParameter, lIndex));
    }
  }
  void Notify(double dblFrequency, const Variant& varData) override {
    calls.push_back("notify " + Variant(dblFrequency).ToString() + " " + varData.ToString());
  }

  std::vector<std::string> calls;
  std::vector<double> bars;
  std::vector<std::string> shown;  // the status cell at each whole-row update
  std::vector<std::string> grid;   // "type:prefix|value|postfix" at each update of one cell

 private:
  Setup& mSetup;
};

}  // namespace vel::test
