#include "process/qam/QamSetupModel.h"

#include "interfaces/Velface.h"

namespace vel::process::qam {

namespace {

// The captions of a new setup, types 1 to 55; family Dx renames 22 and 23.
std::vector<std::string> ExCaptions() {
  return {
      "Input Route",                  // MP_ZIN
      "SAW Filter Bandwidth (MHz)",   // MP_SAWBW
      "Order of QAM",                 // MP_ORDEROFQAM
      "Rolloff Factor",               // MP_ROLLOFFFACTOR
      "Level Unit",                   // MP_LEVELUNIT
      "10 MHz Reference",             // MP_REFERENCE
      "Equalizer",                    // MP_EQUALIZER
      "BER Integration (Samples)",    // MP_BERSAMPLES
      "Auto SAW BW for shoulder",     // MP_AUTOSAW
      "Maximum Settling Time (sec)",  // MP_MAXSETTLINGTIME
      "X Axis is Frequency",          // MP_XAXIS
      "User Field",                   // MP_USERFIELD
      "Center Frequency (MHz)",       // MP_FREQUENCY
      "Symbol Rate (MSymb/s)",        // MP_SYMBOLRATE
      "Status",                       // MP_STATUS
      "Time Stamp",                   // MP_TIMESTAMP
      "RF Level",                     // MP_RFLEV
      "Frequency Offset (Hz)",        // MP_FREQOFF
      "Symbol Rate Offset (Hz)",      // MP_SRO
      "BER before RS",                // MP_BRS
      "BER after RS",                 // MP_ARS
      "Seg Err Ratio",                // MP_SER
      "Seg Err / s",                  // MP_SES
      "TS Bitrate (Mbit/s)",          // MP_TSBR
      "10 MHz Ref Sync",              // MP_REF
      "Carrier Loop Sync",            // MP_SYNC
      "MPEG TS Sync",                 // MP_DATA
      "Ampl. Response (dB)",          // MP_AR
      "Phase Response (°)",           // MP_PR
      "Group Delay (µs)",             // MP_GD
      "Shoulder Lower (dB)",          // MP_FSL
      "Shoulder Upper (dB)",          // MP_FSU
      "Crest Factor - Margin (dB)",   // MP_CFMAR
      "Crest Factor - Max (dB)",      // MP_CFMAX
      "Crest Factor - Current (dB)",  // MP_CFCUR
      "Echo Pattern Attn. 1 (dB)",    // MP_IRA1
      "Echo Pattern Delay 1 (µs)",    // MP_IRD1
      "Echo Pattern Attn. 2 (dB)",    // MP_IRA2
      "Echo Pattern Delay 2 (µs)",    // MP_IRD2
      "Echo Pattern Attn. 3 (dB)",    // MP_IRA3
      "Echo Pattern Delay 3 (µs)",    // MP_IRD3
      "Echo Pattern Attn. 4 (dB)",    // MP_IRA4
      "Echo Pattern Delay 4 (µs)",    // MP_IRD4
      "Echo Pattern Attn. 5 (dB)",    // MP_IRA5
      "Echo Pattern Delay 5 (µs)",    // MP_IRD5
      "I/Q Ampl. Imbal. (%)",         // MP_IQIMBAL
      "I/Q Quad. Error (°)",          // MP_IQPHASE
      "Carrier Suppression (dB)",     // MP_CS
      "Phase Jitter (° RMS)",         // MP_PHASJIT
      "S/N (dB)",                     // MP_SNR
      "MER (dB RMS)",                 // MP_MER
      "MER (% RMS)",                  // MP_MERPCT
      "EVM (% RMS)",                  // MP_EVM
      "Sync Errors (%)",              // MP_SY
      "Data Errors (%)",              // MP_DE
  };
}

}  // namespace

process::SetupTraits QamTraits(const std::string& tag, const std::string& caption22, const std::string& caption23) {
  process::SetupTraits t = process::TypeTableTraits<MP_TYPES>(tag, /*countBelowLastRaises=*/true, ExCaptions());
  t.DefaultCaptions[MP_SER - 1] = caption22;
  t.DefaultCaptions[MP_SES - 1] = caption23;
  return t;
}

QamSetupModel::QamSetupModel(const QamFamily& family) : FamilyModel(*family.Traits), mFamily(&family) {
  // The order of a new setup: static settings, one channel row, the type table. The
  // setters mark the setup changed; the last step clears the mark.
  setZin(75);  // korReceiver75ohm
  setDefaultSymbolRate(family.DefaultSymbolRate);
  setSawBw(8);
  setOrderOfQam(64);
  setRollOffFactor(family.RollOffFactor);
  setLevelUnit("dBm");
  setBerSamples(10);
  setMaxSettlingTime(10);
  setReferenceSource(0);  // korInternal
  setEqualizerState(1);   // korEqualizerOn
  setAutoShoulderSAW(1);  // korOn
  setCoupleDisplayAndSave(true);

  setListSize(1);
  setFrequency(1, 213.0);
  setUserField(1, "My Channel");
  setSymbolRate(1, family.DefaultSymbolRate);

  InitParameterTable();
  SetDirty(false);
}

}  // namespace vel::process::qam
