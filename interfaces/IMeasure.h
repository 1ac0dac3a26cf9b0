#pragma once
// IMeasure: the measuring side of a measurement process -- configuring the receiver from the
// setup or the setup from the receiver, measuring one channel, the result cells, the results
// file and the notes of the current run. Implemented on the same clsSetup object as ISetup;
// Notes, setNotes, ShowNotesAfter, setShowNotesAfter and Save forward to IMeasure_-prefixed
// virtuals because ISetup has members of those names with other meanings (see ISetup.h).
#include <cstdint>
#include <memory>
#include <string>

#include "interfaces/ICallBack.h"
#include "interfaces/Velface.h"

namespace vel {

class IMeasure {
 public:
  virtual ~IMeasure();

  // Always False, and setting it has no effect: a measurement is stopped through the shared
  // run state, whose stop request every process polls.
  virtual bool Abort() = 0;
  virtual void setAbort(bool value) = 0;
  // Reads the receiver's current static settings into the setup ("Use Local Settings").
  virtual bool GetConfiguration() = 0;
  // Measures channel lIndex (1..ListSize). True when the channel was handled (also when
  // single values were not obtained, or a stop ended it early); False on an unexpected
  // failure. Callers pass True for blnRunMode.
  virtual bool Measure(int32_t lIndex, bool blnRunMode) = 0;
  // True when channel lngIndex has been measured since its last reset.
  virtual bool Measured(int32_t lngIndex) = 0;
  // The measurement notes of the current run, written to the results file.
  std::string Notes() { return IMeasure_Notes(); }
  void setNotes(const std::string& value) { IMeasure_setNotes(value); }
  // The call-back for every progress report. The setup keeps it until it is released or
  // given another (nullptr drops it); a main window that owns the setup object hands over a
  // reference that does not own the window, so the two do not keep each other alive.
  virtual void setParent(std::shared_ptr<ICallBack> value) = 0;
  // Resets channel lngItem, or every channel for 0 (also when the argument is left out).
  virtual void ResetMeasurement(int32_t lngItem = 0) = 0;
  // One text of the cell of type intType (LastStatic+1..Last) at channel lngIndex.
  virtual std::string Result(ResultFields udtField, int16_t intType, int32_t lngIndex) = 0;
  // One stage of the results file: channels 1..lngLastFreq for SM_MEASUREMENT and SM_ALL;
  // blnFreqAxisIsX lays out one line per parameter (True) or per channel (False). A file
  // error is shown to the user by the process and gives False.
  bool Save(const std::string& sMeasurementFile, ResultSaveModes udtMode, bool blnFreqAxisIsX,
            int32_t lngLastFreq) {
    return IMeasure_Save(sMeasurementFile, udtMode, blnFreqAxisIsX, lngLastFreq);
  }
  // Writes the setup's static settings to the receiver.
  virtual bool SetConfiguration() = 0;
  // Ask for notes again when the current run is complete.
  bool ShowNotesAfter() { return IMeasure_ShowNotesAfter(); }
  void setShowNotesAfter(bool value) { IMeasure_setShowNotesAfter(value); }

 protected:
  virtual std::string IMeasure_Notes() = 0;
  virtual void IMeasure_setNotes(const std::string& value) = 0;
  virtual bool IMeasure_Save(const std::string& sMeasurementFile, ResultSaveModes udtMode,
                             bool blnFreqAxisIsX, int32_t lngLastFreq) = 0;
  virtual bool IMeasure_ShowNotesAfter() = 0;
  virtual void IMeasure_setShowNotesAfter(bool value) = 0;
};

}  // namespace vel
