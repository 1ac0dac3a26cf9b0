/*
 * Defines a small receiver family on the shared process core. A table of traits and a file layout
 * describe its rows to the base classes, and the model starts with one ready channel. The two
 * configuration methods carry settings between model and receiver as numbered steps handed to
 * Configure. Measure works through one MeasureSequence: tune, wait for the locks, fill the result
 * cells, and mark the channel measured at the end.
 */
#include "tests/family/process/TfSetup.h"

#include "common/modFormat.h"
#include "interfaces/Velface.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"
#include "process/core/ReceiverConfiguration.h"

namespace vel::test::tf {

namespace {

using process::SharedSetting;

// The captions follow the order of TfTypes, which counts from 1: TF_RFLEV is 11, so "RF Level" is
// the eleventh entry. A type added to the enum needs its caption at the matching place.
const process::SetupTraits kTraits{
    .FamilyTag = "Tf",
    .LastStatic = TF_LASTSTATIC,
    .LastFixed = TF_LASTFIXED,
    .Last = TF_LAST,
    .RfLevelType = TF_RFLEV,
    .CountBelowLastRaises = true,
    .DefaultCaptions = {"Input Route", "Level Unit", "10 MHz Reference", "Maximum Settling Time (sec)",
                        "X Axis is Frequency", "User Field", "Frequency (MHz)", "Symbol Rate (MSymb/s)", "Status",
                        "Time Stamp", "RF Level", "10 MHz Ref Sync", "Carrier Loop Sync", "MPEG TS Sync",
                        "TS Bitrate (Mbit/s)"}};

// The layout is built on the first call and then shared, so the returned reference stays valid.
const process::SetupFileLayout& Layout() {
  static const process::SetupFileLayout layout = [] {
    process::SetupFileLayout l;
    l.FamilyTag = "Tf";
    l.ModeReadDefault = vmQAM;
    l.RowKeys = {process::FrequencyRowKey(), process::UserFieldRowKey(),
                 process::SymbolRateRowKey("#0.000", Variant("6.900"))};
    // The defaults for level unit, impedance and settling time repeat the values TfModel's
    // constructor sets, so a change to one belongs in both.
    for (auto [s, def] : std::vector<std::pair<SharedSetting, Variant>>{
             {SharedSetting::LevelUnit, Variant("dBmV")},
             {SharedSetting::ReferenceSource, Variant(int16_t{0})},
             {SharedSetting::Zin, Variant("75")},
             {SharedSetting::MaxSettlingTime, Variant("10")},
             {SharedSetting::CoupleDisplayAndSave, Variant(true)}})
      l.StaticKeys.push_back(process::SharedStaticKey(s, def));
    l.TypeCountDefault = TF_LAST;
    return l;
  }();
  return layout;
}

}  // namespace

// SetDirty(false) comes last, so that filling in the starting values does not leave a new model
// with unsaved changes.
TfModel::TfModel() : process::SharedSettingsModel(kTraits) {
  SetModeValue(vmQAM);
  setZin(75);
  setLevelUnit("dBmV");
  setMaxSettlingTime(10);
  setListSize(1);
  setFrequency(1, 474);
  setUserField(1, "Test Channel");
  setSymbolRate(1, 6.9);
  InitParameterTable();
  SetDirty(false);
}

clsSetup::clsSetup()
    : ProcessPlugin({.FirstFixed = TF_USERFIELD,
                     .Last = TF_LAST,
                     .Status = TF_STATUS,
                     .LockStates = {TF_REF, TF_SYNC, TF_DATA},
                     .SymbolRatePattern = "#0.000",
                     .StaticRows = {{TF_ZIN, SharedSetting::Zin},
                                    {TF_LEVELUNIT, SharedSetting::LevelUnit},
                                    {TF_REFERENCE, SharedSetting::ReferenceSource},
                                    {TF_MAXSETTLINGTIME, SharedSetting::MaxSettlingTime},
                                    {TF_XAXIS, SharedSetting::XAxis}}},
                    Layout) {}

bool clsSetup::GetConfiguration() {
  namespace config = process::config;
  // Kor() in Prepare is called for its effect alone, as its result is dropped. Opening is empty
  // because this direction only reads from the receiver.
  return Configure(
      {.StatusText = "Reading Kor Configuration", .MaxProgress = 2, .Prepare = [&] { Kor(); }, .Opening = [] {},
       .Steps = {{1, [&] { setZin(config::Read(Kor().InputPort())); }},
                 {2, [&] { config::StoreLevelUnit(*this, config::Read(Kor().SetupLevelUnit())); }}}});
}

bool clsSetup::SetConfiguration() {
  return Configure(
      {.StatusText = "Configuring Kor", .FirstProgress = 1, .MaxProgress = 3, .Prepare = [&] { Kor(); },
       .Opening = [&] { Kor().Reset(); },
       .Steps = {{2, [&] { Kor().setInputPort(static_cast<driver::types::KorInputPorts>(Zin())); }},
                 {3, [&] {
                    // A level unit that has no code is skipped, and no level unit is then sent to
                    // the receiver.
                    if (auto code = process::config::LevelUnitCode(LevelUnit()))
                      Kor().setSetupLevelUnit(static_cast<driver::types::KorSetupLevelUnits>(*code));
                  }}}});
}

bool clsSetup::Measure(int32_t lIndex, bool) {
  process::MeasureSequence seq(mobjParent.get(), 8);
  clsTimeout objSettling;
  // The flag is cleared first and set again only in the last step, so a channel does not count as
  // measured while its cells are being filled.
  seq.Step([&] { mobjResults.SetMeasured(lIndex, false); });
  seq.Synchronise([&] {
    const double f = Frequency(lIndex);
    seq.StartProgress();
    // The model holds MHz, so 474 goes to the driver as 474000000.
    Kor().setRfCenterFrequency(f * 1000000);
    seq.StopPoint();
    seq.Status = 0;
    // The timer starts after the tuning command, so the settling time does not include that call.
    objSettling.Start(static_cast<float>(MaxSettlingTime()));
    WaitLocks(lIndex, objSettling, seq);
  });
  seq.StopPoint();
  MeasureValueCell(lIndex, TF_RFLEV, 0x1, seq, [&] { return Kor().MeasureRfLevel(); });
  // The lock cells are filled in two passes, each with Status as it stands at that moment: this
  // one before the bitrate is measured, the second after it.
  seq.Step([&] { LockStateCellsFirstPass(lIndex, seq.Status); });
  seq.StopPoint();
  MeasureValueCell(lIndex, TF_TSBR, 0x8, seq, [&] { return Kor().MeasureTsBitrate(); });
  seq.Step([&] { LockStateCellsSecondPass(lIndex, seq.Status); });
  seq.Step([&] { mobjResults.SetText(rfValue, TF_TIMESTAMP, lIndex, rt::FormatDateTime(GetClock().Now(), "c")); });
  seq.Step([&] { mobjResults.SetText(rfValue, TF_STATUS, lIndex, seq.ClosingStatus()); });
  seq.Step([&] { mobjResults.SetMeasured(lIndex, true); });
  return Ended(seq);
}

}  // namespace vel::test::tf
