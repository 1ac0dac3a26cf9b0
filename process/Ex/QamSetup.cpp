// The QAM setup object: its measuring types, the results table's fixed cells and the
// static-settings lines of its results file.
#include "process/Ex/QamSetup.h"

#include "process/Ex/QamResults.h"

namespace vel::process::ex {

QamSetup::QamSetup(const QamFamily& family, LayoutFunction layout)
    : ProcessPlugin(process::MeasureTypes{MP_FIRSTFIXED, MP_LAST, MP_STATUS, {MP_REF, MP_SYNC, MP_DATA}}, layout,
                    family) {}

int32_t QamSetup::ConfiguredStandard() const {
  return Family().ConfiguredMode != 0 ? Family().ConfiguredMode : ModeValue();
}

void QamSetup::ResetMeasurement(int32_t lngItem) {
  mobjResults.Reset(ListSize(), lngItem, [this](int32_t i) { FillResultRow(*this, mobjResults, i); });
}

std::vector<std::string> QamSetup::ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX) {
  return ex::ResultsStaticLines(*this, sep, blnFreqAxisIsX);
}

// The channel measurement of these families is not part of this library yet. A channel
// is never reported as measured: its status says so and the call fails, which the main
// program treats as a failed step.
bool QamSetup::Measure(int32_t lIndex, bool) {
  mobjResults.SetText(rfValue, MP_STATUS, lIndex, "Control Error");
  UpdateGridCell(lIndex, -1);
  return false;
}

}  // namespace vel::process::ex
