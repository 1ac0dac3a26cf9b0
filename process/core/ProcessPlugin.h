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
// MeasureCarrierLoopOutOfLock and MeasureMpegTsUnSync gives its own Probes. Families that
// share their channel measurement put it in a layer over MeasuringSide (`Measuring`).
//
// The measurement groups of process/core (MeasureGroups) reach the object through
// MakeGroupHost: the measure flags, the result cells, the lock recheck and the driver's
// Prefix, Postfix, ResponseString and MeasureMode.
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "interfaces/IFailureCause.h"
#include "process/core/DriverBinding.h"
#include "process/core/MeasureGroups.h"
#include "process/core/MeasuringSide.h"
#include "process/core/SetupDialogHook.h"
#include "process/core/SetupObject.h"

namespace vel::process {

template <class Self, class Model, class Driver, class Measuring = MeasuringSide>
class ProcessPlugin : public SetupObject<Model>,
                      public DriverBindingOf<Driver>,
                      public Measuring,
                      public IFailureCause {
 public:
  // What made the last False of Test (DriverBinding), SetConfiguration, GetConfiguration or
  // Measure (MeasuringSide): both keep it here.
  std::exception_ptr LastFailure() override { return mLastFailure; }
  std::vector<std::exception_ptr> TakeReadPast() override {
    if constexpr (requires(Driver& k) { k.TakeReadPast(); }) {
      if (Driver* kor = this->KorIfMade()) return kor->TakeReadPast();
    }
    return {};
  }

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
  // `modelArgs` go to the model's constructor (the family row of a model that serves two).
  template <class... ModelArgs>
  ProcessPlugin(const MeasureTypes& types, LayoutFunction layout, ModelArgs&&... modelArgs)
      : SetupObject<Model>(std::forward<ModelArgs>(modelArgs)...), Measuring(types), mLayout(layout) {}

  const SetupFileLayout& FileLayout() const override { return mLayout(); }
  void KeepFailure(std::exception_ptr failure) override { mLastFailure = std::move(failure); }

  // ---- the setup values the hardware checks read ----
  int32_t BindingStandard() override { return this->ModeValue(); }
  int32_t BindingZin() override { return this->Zin(); }
  int32_t BindingSawBw() override { return this->SawBw(); }
  int32_t BindingReferenceSource() override { return this->ReferenceSource(); }

  // ---- the measuring side's view of the setup and the receiver ----
  SetupModel& MeasuredSetup() override { return *this; }
  std::string DriverPrefix() override { return this->Kor().Prefix().ToString(); }
  bool ValueCame() override { return this->Kor().ValueCame(); }
  void LinkOpening() override { this->PassBegins(); }
  void ForgetUnreadReplies() override {
    if (Driver* kor = this->KorIfMade()) kor->ForgetUnreadReplies();
  }
  // ---- the measurement groups' view of the object ----
  class GroupHostOf : public GroupHost {
   public:
    explicit GroupHostOf(ProcessPlugin& setup) : mSetup(setup) {}
    bool Selected(int16_t type) override { return mSetup.Parameter(MP_MEASURE, type); }
    void ClearCell(int16_t type, int32_t row) override { mSetup.ClearResultCell(type, row); }
    void SetText(ResultFields field, int16_t type, int32_t row, const std::string& text) override {
      mSetup.mobjResults.SetText(field, type, row, text);
    }
    void UpdateGrid(int32_t row, int16_t type) override { mSetup.UpdateGridCell(row, type); }
    int32_t CheckLock(int32_t status, int32_t mask) override { return mSetup.CheckLockStatus(status, mask); }
    std::string Prefix() override { return mSetup.DriverPrefix(); }
    bool ValueCame() override { return mSetup.ValueCame(); }
    std::string Postfix() override { return mSetup.Kor().Postfix().ToString(); }
    std::string ResponseString() override { return mSetup.Kor().ResponseString().ToString(); }
    int32_t MeasureMode() override { return mSetup.Kor().MeasureMode(); }
    void SetMeasureMode(int32_t mode) override {
      using Mode = decltype(std::declval<Driver&>().MeasureMode());
      mSetup.Kor().setMeasureMode(static_cast<Mode>(mode));
    }
    void SetValueCell(int32_t row, int16_t type, const std::string& prefix, double value) override {
      mSetup.SetValueCell(row, type, prefix, value);
    }

   private:
    ProcessPlugin& mSetup;
  };
  std::unique_ptr<GroupHost> MakeGroupHost() override { return std::make_unique<GroupHostOf>(*this); }
  // The SAW bandwidth a stopped measurement kept back goes to the receiver once no stop
  // is pending; the channel then counts as not tuned.
  void RestorePendingSaw(MeasureGroups& g) override {
    g.RestorePendingSaw(this->mintPendingSaw, [this](int32_t bw) {
      using Saw = decltype(std::declval<Driver&>().StatusSawFilterBW());
      this->Kor().setStatusSawFilterBW(static_cast<Saw>(bw));
      this->mdblLastFrequency = -1;
    });
  }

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
  std::exception_ptr mLastFailure;
};

}  // namespace vel::process
