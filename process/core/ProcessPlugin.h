#pragma once
// The base of a family's clsSetup, the object the main program creates as
// "Velproc<F>.clsSetup": ISetup over the family's model and file layout (SetupObject),
// IDriver and ICheckHardware over its driver class (DriverBindingOf), the shared
// measuring side of IMeasure (MeasuringSide) with its results file, and ISetup.Edit
// through the dialog the family's Qt part registers. A family's clsSetup then declares
// only what is its own:
//
//   class clsSetup : public process::ProcessPlugin<clsSetup, CxSetupModel, driver::cx::clsKorCx> {
//    public:
//     clsSetup();                       // ProcessPlugin(MeasureTypes{...}, CxFileLayout)
//     bool GetConfiguration() override; // the receiver configuration
//     bool SetConfiguration() override;
//     bool Measure(int32_t lIndex, bool blnRunMode) override;
//    protected:
//     std::vector<std::string> ResultsStaticLines(const std::string& sep, bool blnFreqAxisIsX) override;
//   };
//
// The model is a SharedSettingsModel (the checks read its route, SAW filter and reference).
// A driver whose lock probes have other names than StateSignal, ReferenceLocked,
// MeasureCarrierLoopOutOfLock and MeasureMpegTsUnSync gives its own Probes.
#include <stdexcept>
#include <string>

#include "process/core/DriverBinding.h"
#include "process/core/MeasuringSide.h"
#include "process/core/SetupDialogHook.h"
#include "process/core/SetupObject.h"

namespace vel::process {

template <class Self, class Model, class Driver>
class ProcessPlugin : public SetupObject<Model>, public DriverBindingOf<Driver>, public MeasuringSide {
 public:
  // On the object, these names keep the setup's meaning (the notes template, the setup
  // file); the run's own are reached through IMeasure.
  using SetupObject<Model>::Notes;
  using SetupObject<Model>::setNotes;
  using SetupObject<Model>::ShowNotesAfter;
  using SetupObject<Model>::setShowNotesAfter;
  using ISetup::Save;

  // Shows the setup dialog (registered by the plug-in's Qt part); True when the user
  // confirmed it, which has reset the measurement of every channel. Without the dialog
  // (no Qt) nothing is edited.
  bool Edit() override { return SetupDialogHook<Self>::Edit(static_cast<Self&>(*this)); }

 protected:
  using LayoutFunction = const SetupFileLayout& (*)();
  ProcessPlugin(const MeasureTypes& types, LayoutFunction layout) : MeasuringSide(types), mLayout(layout) {}

  const SetupFileLayout& FileLayout() const override { return mLayout(); }

  // ---- the setup values the hardware checks read ----
  int32_t BindingStandard() override { return this->ModeValue(); }
  int32_t BindingZin() override { return this->Zin(); }
  int32_t BindingSawBw() override { return this->SawBw(); }
  int32_t BindingReferenceSource() override { return this->ReferenceSource(); }

  // ---- the measuring side's view of the setup and the receiver ----
  SetupModel& MeasuredSetup() override { return *this; }
  std::string DriverPrefix() override { return this->Kor().Prefix().ToString(); }
  LockProbes Probes() override {
    if constexpr (requires(Driver& k) {
                    k.StateSignal();
                    k.ReferenceLocked();
                    k.MeasureCarrierLoopOutOfLock();
                    k.MeasureMpegTsUnSync();
                  }) {
      return StandardLockProbes(this->Kor(), [this] { return this->ReferenceSource(); });
    } else {
      throw std::logic_error("this family's setup names its own lock probes");
    }
  }

 private:
  LayoutFunction mLayout;
};

}  // namespace vel::process
