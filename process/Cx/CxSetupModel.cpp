#include "process/Cx/CxSetupModel.h"

namespace vel::process::cx {

const process::SetupTraits& CxTraits() {
  static const process::SetupTraits traits = process::TypeTableTraits<MP_TYPES>(
      "Cx", /*countBelowLastRaises=*/false,
      {
          "Input Route",                   // MP_ZIN
          "High Adj, Chan Power Filter",   // MP_HIACP
          "SAW Filter Bandwidth (MHz)",    // MP_SAWBW
          "Rejection Filter",              // MP_REJFILT
          "Rej. Filt. Notch Width",        // MP_REJFILTNOTCHWID
          "Rej. Filt. Notch Freq. (MHz)",  // MP_REJFILTNOTCHFREQ
          "Level Unit",                    // MP_LEVELUNIT
          "10 MHz Reference",              // MP_REFERENCE
          "Equalizer",                     // MP_EQUALIZER
          "BER Integration (Samples)",     // MP_BERSAMPLES
          "Auto SAW BW for shoulder",      // MP_AUTOSAW
          "Maximum Settling Time (sec)",   // MP_MAXSETTLINGTIME
          "X Axis is Frequency",           // MP_XAXIS
          "User Field",                    // MP_USERFIELD
          "Pilot Frequency (MHz)",         // MP_FREQUENCY
          "Symbol Rate (MSymb/s)",         // MP_SYMBOLRATE
          "Status",                        // MP_STATUS
          "Time Stamp",                    // MP_TIMESTAMP
          "RF Level",                      // MP_RFLEV
          "Pilot Frequency Offset (Hz)",   // MP_FREQOFF
          "Symbol Rate Offset (Hz)",       // MP_SRO
          "BER before RS",                 // MP_BRS
          "BER after RS",                  // MP_ARS
          "Seg Err Ratio",                 // MP_SER
          "Seg Err / s",                   // MP_SES
          "TS Bitrate (Mbit/s)",           // MP_TSBR
          "10 MHz Ref Sync",               // MP_REF
          "Carrier Loop Sync",             // MP_SYNC
          "MPEG TS Sync",                  // MP_DATA
          "Ampl. Response (dB)",           // MP_AR
          "Phase Response (°)",            // MP_PR
          "Group Delay (µs)",              // MP_GD
          "Shoulder Lower (dB)",           // MP_FSL
          "Shoulder Upper (dB)",           // MP_FSU
          "Crest Factor - Margin (dB)",    // MP_CFMAR
          "Crest Factor - Max (dB)",       // MP_CFMAX
          "Crest Factor - Current (dB)",   // MP_CFCUR
          "Ghost Pattern Attn. 1 (dB)",    // MP_IRA1
          "Ghost Pattern Delay 1 (µs)",    // MP_IRD1
          "Ghost Pattern Attn. 2 (dB)",    // MP_IRA2
          "Ghost Pattern Delay 2 (µs)",    // MP_IRD2
          "Ghost Pattern Attn. 3 (dB)",    // MP_IRA3
          "Ghost Pattern Delay 3 (µs)",    // MP_IRD3
          "Ghost Pattern Attn. 4 (dB)",    // MP_IRA4
          "Ghost Pattern Delay 4 (µs)",    // MP_IRD4
          "Ghost Pattern Attn. 5 (dB)",    // MP_IRA5
          "Ghost Pattern Delay 5 (µs)",    // MP_IRD5
          "Phase Jitter (° RMS)",          // MP_PHASJIT
          "S/N (dB)",                      // MP_SNR
          "MER (dB RMS)",                  // MP_MER
          "MER (% RMS)",                   // MP_MERPCT
          "EVM (% RMS)",                   // MP_EVM
          "Pilot Value",                   // MP_PV
          "PV Ampl. Error (dB)",           // MP_PVAE
          "Sig./Pilot Ratio (dB)",         // MP_PVSPR
          "Sync Errors (%)",               // MP_SY
          "Data Errors (%)",               // MP_DE
      });
  return traits;
}

CxSetupModel::CxSetupModel() : FamilyModel(CxTraits()) {
  // The order of a new setup: static settings, one channel row, the type table. The
  // setters mark the setup changed; the last step clears the mark.
  setZin(75);
  setHiACP(0);
  setDefaultSymbolRate(10.7622378);
  setRejFiltNotchFreq(1.75e6);
  setSawBw(8);
  setRejFilt(0);
  setRejFiltNotchWidth(2);  // kor10kHz
  setLevelUnit("dBm");
  setBerSamples(10);
  setMaxSettlingTime(10);
  setReferenceSource(0);  // korInternal
  setEqualizerState(1);   // korEqualizerOn
  setAutoShoulderSAW(1);
  setCoupleDisplayAndSave(true);

  setListSize(1);
  setFrequency(1, 213);
  setUserField(1, "My Station");
  setSymbolRate(1, 10.7622378);

  InitParameterTable();
  SetDirty(false);
}

}  // namespace vel::process::cx
