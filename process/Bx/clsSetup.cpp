// The Bx setup object: its measuring types, the results table's fixed cells and the
// static-settings lines of its results file.
#include "process/Bx/clsSetup.h"

#include "process/Bx/BxResults.h"
#include "process/Bx/BxSetupFile.h"

namespace vel::process::bx {

clsSetup::clsSetup()
    : ProcessPlugin(process::MeasureTypes{MP_FIRSTFIXED, MP_LAST, MP_STATUS, {MP_REF, MP_SYNC, MP_DATA}},
                    BxFileLayout) {}

void clsSetup::ResetMeasurement(int32_t lngItem) {
  mobjResults.Reset(ListSize(), lngItem, [this](int32_t i) { FillResultRow(*this, mobjResults, i); });
}

std::vector<std::string> clsSetup::ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX) {
  return bx::ResultsStaticLines(*this, sep, blnFreqAxisIsX);
}

}  // namespace vel::process::bx
