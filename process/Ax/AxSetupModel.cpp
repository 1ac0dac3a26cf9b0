#include "process/Ax/AxSetupModel.h"

namespace vel::process::ax {

const process::SetupTraits& AxTraits() {
  static const process::SetupTraits traits = process::TypeTableTraits<MP_TYPES>(
      "Ax", /*countBelowLastRaises=*/false,
      {
          "Input Route",                  // MP_ZIN
          "SAW Filter Bandwidth (MHz)",   // MP_SAWBW
          "Order of QAM",                 // MP_ORDEROFQAM
          "Rolloff Factor",               // MP_ROLLOFFFACTOR
          "Level Unit",                   // MP_LEVELUNIT
          "10 MHz Reference",             // MP_REFERENCE
          "BER Integration (Samples)",    // MP_BERSAMPLES
          "Maximum Settling Time (sec)",  // MP_MAXSETTLINGTIME
          "X Axis is Frequency",          // MP_XAXIS
          "User Field",                   // MP_USERFIELD
          "Center Frequency (MHz)",       // MP_FREQUENCY
          "Symbol Rate (MSymb/s)",        // MP_SYMBOLRATE
          "Status",                       // MP_STATUS
          "Time Stamp",                   // MP_TIMESTAMP
          "RF Level",                     // MP_RFLEV
          "BER before RS",                // MP_BER
          "Frequency Offset (Hz)",        // MP_FREQOFF
          "10 MHz Ref Sync",              // MP_REF
          "Symbol Rate/Carrier Sync",     // MP_SYNC
          "Frame Sync",                   // MP_DATA
          "I/Q Imbalance (%)",            // MP_IQIMBAL
          "I/Q Phase (\u00B0)",           // MP_IQPHASE
          "Carrier Suppression (dB)",     // MP_CS
          "Phase Jitter (\u00B0 RMS)",    // MP_PHASJIT
          "C/I (dB)",                     // MP_CI
          "S/N (dB)",                     // MP_SN
          "MER (dB RMS)",                 // MP_MER
          "MER (% RMS)",                  // MP_MERPCT
          "Sync Errors (%)",              // MP_SY
          "Data Errors (%)",              // MP_DE
      });
  return traits;
}

std::optional<std::string> AxSawFilterToken(int32_t sawBw) {
  switch (sawBw) {
    case 2: return ",KOR-P29,";
    case 6: return ",KOR-P24 ";
    case 7: return "(or KOR-P26),";
    case 8: return ",KOR-P27,";
    default: return std::nullopt;  // off, or a width no option stands for
  }
}

AxSetupModel::AxSetupModel() : FamilyModel(AxTraits()) {
  // The order of a new setup: default symbol rate, static settings, one channel row, the
  // type table. The setters mark the setup changed; the last step clears the mark.
  setDefaultSymbolRate(6.9);
  setOrderOfQam(64);      // korQam64
  setRollOffFactor(15);   // korRof0_15
  setSawBw(8);            // korSaw8MHz
  setMaxSettlingTime(10);
  setLevelUnit("dBmV");
  setReferenceSource(0);  // korInternal
  setBerSamples(10);
  setZin(75);             // korReceiver75ohm
  setCoupleDisplayAndSave(true);

  setListSize(1);
  setFrequency(1, 213.0);
  setUserField(1, "My Channel");
  setSymbolRate(1, 6.9);

  InitParameterTable();
  SetDirty(false);
}

}  // namespace vel::process::ax
