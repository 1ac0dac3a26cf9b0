// The QAM setup object: its measuring types, the results table's fixed cells and the
// static-settings lines of its results file.
#include "process/qam/QamSetup.h"

#include "process/qam/QamResults.h"

namespace vel::process::qam {

QamSetup::QamSetup(const QamFamily& family, LayoutFunction layout)
    : ProcessPlugin(QamMeasureTypes(), layout, family) {}

int32_t QamSetup::ConfiguredStandard() const {
  return Family().ConfiguredMode != 0 ? Family().ConfiguredMode : ModeValue();
}

void QamSetup::ResetMeasurement(int32_t lngItem) {
  mobjResults.Reset(ListSize(), lngItem, [this](int32_t i) { FillResultRow(*this, mobjResults, i); });
}

std::vector<std::string> QamSetup::ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX) {
  return qam::ResultsStaticLines(*this, sep, blnFreqAxisIsX);
}

}  // namespace vel::process::qam
