// The measuring side of IMeasure. Only the call-back and the run notes are kept so far;
// measuring a channel, the results table and the results file are not built yet: until
// they are, nothing is measured, every cell reads empty and no results file is written.
#include "process/Cx/clsSetup.h"

namespace vel::VelprocCx {

// A measurement is stopped through the shared run state, never through Abort.
bool clsSetup::Abort() { return false; }
void clsSetup::setAbort(bool) {}

void clsSetup::setParent(std::shared_ptr<ICallBack> value) { mobjParent = std::move(value); }

std::string clsSetup::IMeasure_Notes() { return RunNotes(); }
void clsSetup::IMeasure_setNotes(const std::string& value) { SetRunNotes(value); }
bool clsSetup::IMeasure_ShowNotesAfter() { return RunShowNotesAfter(); }
void clsSetup::IMeasure_setShowNotesAfter(bool value) { SetRunShowNotesAfter(value); }

// ---- not built yet ----
bool clsSetup::Measure(int32_t, bool) { return false; }
bool clsSetup::Measured(int32_t) { return false; }
void clsSetup::ResetMeasurement(int32_t) {}
std::string clsSetup::Result(ResultFields, int16_t, int32_t) { return ""; }
bool clsSetup::IMeasure_Save(const std::string&, ResultSaveModes, bool, int32_t) { return false; }

}  // namespace vel::VelprocCx
