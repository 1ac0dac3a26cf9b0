#include "process/Bx/BxSetupModel.h"

#include "platform/runtime/Runtime.h"

namespace vel::process::bx {

const process::SetupTraits& BxTraits() {
  static const process::SetupTraits traits = process::TypeTableTraits<MP_TYPES>(
      "Bx", /*countBelowLastRaises=*/true,
      {
          "Input Route",                  // MP_ZIN
          "High Adj, Chan Power Filter",  // MP_HIACP
          "SAW Filter Bandwidth (MHz)",   // MP_SAWBW
          "Channel Bandwidth (MHz)",      // MP_CHANBW
          "Level Unit",                   // MP_LEVELUNIT
          "10 MHz Reference",             // MP_REFERENCE
          "BER Integration (Samples)",    // MP_BERSAMPLES
          "System Optimisation",          // MP_SYSTOPT
          "Auto SAW BW for shoulder",     // MP_AUTOSAW
          "Maximum Settling Time (sec)",  // MP_MAXSETTLINGTIME
          "X Axis is Frequency",          // MP_XAXIS
          "User Field",                   // MP_USERFIELD
          "Center Frequency (MHz)",       // MP_FREQUENCY
          "Priority",                     // MP_PRIORITY
          "Status",                       // MP_STATUS
          "Time Stamp",                   // MP_TIMESTAMP
          "RF Level",                     // MP_RFLEV
          "Frequency Offset (Hz)",        // MP_FREQOFF
          "Bitrate Offset (ppm)",         // MP_BRO
          "BER before Viterbi",           // MP_BVI
          "BER before RS",                // MP_BRS
          "BER after RS",                 // MP_ARS
          "TPS FFT Mode",                 // MP_TPS_FFT
          "TPS Guard Interval",           // MP_TPS_GI
          "TPS Order of QAM",             // MP_TPS_QAM
          "TPS Alpha",                    // MP_TPS_ALPHA
          "TPS Code Rate",                // MP_TPS_CR
          "TS Bitrate (Mbit/s)",          // MP_TSBR
          "10 MHz Ref Sync",              // MP_REF
          "OFDM Sync",                    // MP_SYNC
          "MPEG TS Sync",                 // MP_DATA
          "Ampl. Response (dB)",          // MP_AR
          "Phase Response (°)",           // MP_PR
          "Group Delay (µs)",             // MP_GD
          "Shoulder Lower (dB)",          // MP_FSL
          "Shoulder Upper (dB)",          // MP_FSU
          "Crest Factor - Margin (dB)",   // MP_CFMAR
          "Crest Factor - Max (dB)",      // MP_CFMAX
          "Crest Factor - Current (dB)",  // MP_CFCUR
          "Impulse Resp. Attn. 1 (dB)",   // MP_IRA1
          "Impulse Resp. Delay 1 (µs)",   // MP_IRD1
          "Impulse Resp. Attn. 2 (dB)",   // MP_IRA2
          "Impulse Resp. Delay 2 (µs)",   // MP_IRD2
          "Impulse Resp. Attn. 3 (dB)",   // MP_IRA3
          "Impulse Resp. Delay 3 (µs)",   // MP_IRD3
          "Impulse Resp. Attn. 4 (dB)",   // MP_IRA4
          "Impulse Resp. Delay 4 (µs)",   // MP_IRD4
          "Impulse Resp. Attn. 5 (dB)",   // MP_IRA5
          "Impulse Resp. Delay 5 (µs)",   // MP_IRD5
          "I/Q Imbalance (%)",            // MP_IQIMBAL
          "I/Q Phase (°)",                // MP_IQPHASE
          "Carrier Suppression (dB)",     // MP_CS
          "Carrier Suppr. Phase (°)",     // MP_CSP
          "Phase Jitter (° RMS)",         // MP_PHASJIT
          "S/N (dB)",                     // MP_SNR
          "MER (dB RMS)",                 // MP_MER
          "MER (% RMS)",                  // MP_MERPCT
          "Sync Errors (%)",              // MP_SY
          "Data Errors (%)",              // MP_DE
      });
  return traits;
}

BxSetupModel::BxSetupModel() : FamilyModel(BxTraits()) {
  // The order of a new setup: static settings, one channel row, the type table. The
  // setters mark the setup changed; the last step clears the mark.
  setZin(75);
  setHiACP(0);
  setSawBw(8);
  setChanBw(8);
  setDefaultPriority(1);
  setLevelUnit("dBm");
  setReferenceSource(0);  // korInternal
  setBerSamples(10);
  setSystOpt(1);  // korFastSfn
  setAutoShoulderSAW(1);
  setMaxSettlingTime(10);
  setCoupleDisplayAndSave(true);

  setListSize(1);
  setFrequency(1, 474.0);
  setUserField(1, "My Channel");
  setPriority(1, 1);  // korHigh

  InitParameterTable();
  SetDirty(false);
}

void BxSetupModel::setDefaultPriority(double v) {
  if (mDefaultPriority != v) SetDirty(true);
  mDefaultPriority = rt::CLng(v);
}

}  // namespace vel::process::bx
