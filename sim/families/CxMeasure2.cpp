// Measurements of a Cx (8VSB / ATSC) receiver: spectrum, segment errors, pilot value,
// frequency-domain responses, echo (ghost) pattern, eye-monitor interval and jitter.
// Each measurement answers only in the measurement mode that produces it and "---"
// (no value) in every other, as the receiver does; settings read back what was written.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/Readings.h"
#include "sim/Receiver.h"
#include "sim/Scpi.h"
#include "sim/Settings.h"
#include "sim/families/Families.h"

namespace vel::sim {
namespace {

std::string MeasureMode(const Receiver& rx) { return rx.Setting("SENS:ATSC:MEAS").value_or("NORM"); }

// The whole parameter text as a number; false when it is none.
bool Number(const Command& cmd, double& value) {
  const std::string text = Trim(cmd.args);
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(value);
}

double SettingNumber(const Receiver& rx, const std::string& header, double fallback) {
  const auto text = rx.Setting(header);
  if (!text) return fallback;
  return std::strtod(text->c_str(), nullptr);
}

// A read-only measurement: `reply` in one of `modes`, "---" in the others.
void Reading(Receiver& r, const std::string& header, std::initializer_list<const char*> modes,
             std::function<std::string(Receiver&)> reply) {
  std::vector<std::string> accepted(modes.begin(), modes.end());
  r.On(header, [accepted, reply = std::move(reply)](Receiver& rx, const Command&) -> Answer {
    const std::string mode = MeasureMode(rx);
    for (const auto& m : accepted)
      if (mode == m) return reply(rx);
    return "---";
  });
}

// ---- spectrum ----

constexpr double kSpanEdgeMHz = 4.48;
constexpr double kMinSpanMHz = 1.34;

void InstallSpectrum(Receiver& r) {
  // Without averaging a look takes one sweep.
  InstallSpectrumAveraging(r, {"SENS:ATSC:MEAS", {"SENS:ATSC:MEAS", "SENS:ATSC:FREQUENCY:PILOT", "SENS:FREQ:CENT"}},
                           {"SENS:ATSC:SPEC:AVG", "READ:ATSC:SPEC:AVG:COUN?", {"SP_1", "SP_2", "SP_3", "AJIT", "PJIT"}, "1"});
  r.Declare("SENS:ATSC:SPEC:DET", "RMS", {"MIN", "RMS", "MAX"});

  // The span in MHz around the channel centre: within +-4.48 MHz and at least 1.34 MHz wide.
  r.Declare("SENS:ATSC:SPEC:FREQ:STAR", "-3.00");
  r.Declare("SENS:ATSC:SPEC:FREQ:STOP", "3.00");
  auto spanEnd = [](bool start) {
    return [start](Receiver& rx, const Command& cmd) -> Answer {
      double v = 0;
      if (!Number(cmd, v)) return Answer::RefusedValue(cmd, -104, "Data type error");
      const double other = SettingNumber(rx, start ? "SENS:ATSC:SPEC:FREQ:STOP" : "SENS:ATSC:SPEC:FREQ:STAR", 0);
      const double span = start ? other - v : v - other;
      if (std::fabs(v) > kSpanEdgeMHz + 1e-9 || span < kMinSpanMHz - 1e-9)
        return Answer::Refused(err::kDataOutOfRange, "Data out of range");
      rx.setSetting(cmd.header, Fixed(v, 2));
      return {};
    };
  };
  r.On("SENS:ATSC:SPEC:FREQ:STAR", spanEnd(true));
  r.On("SENS:ATSC:SPEC:FREQ:STOP", spanEnd(false));

  // Shoulder attenuation in dB: a little worse with the peak detector.
  auto shoulder = [](double base) {
    return [base](Receiver& rx) {
      const std::string det = rx.Setting("SENS:ATSC:SPEC:DET").value_or("RMS");
      return Fixed(base + (det == "MAX" ? 2.5 : det == "MIN" ? -1.5 : 0), 1);
    };
  };
  Reading(r, "READ:ATSC:SPECTRUM:SHO:LOW?", {"SP_1", "SP_2", "SP_3"}, shoulder(-42.3));
  Reading(r, "READ:ATSC:SPECTRUM:SHO:UPP?", {"SP_1", "SP_2", "SP_3"}, shoulder(-41.8));
}

// ---- segment errors per second and pilot value (the ratio integrates with the BER) ----

void InstallSegmentAndPilot(Receiver& r) {
  Reading(r, "READ:ATSC:SEGMENT:ERROR?", {"NORM"}, [](Receiver&) { return std::string("3"); });
  Reading(r, "READ:ATSC:PVALUE?", {"PV"}, [](Receiver&) { return std::string("1.25"); });
  Reading(r, "READ:ATSC:PERROR?", {"PV"}, [](Receiver&) { return std::string("0.08 (dB)"); });
  Reading(r, "READ:ATSC:SIGNAL:PILOT?", {"PV"}, [](Receiver&) { return std::string("11.32 (dB)"); });
}

// ---- frequency-domain responses ----

void InstallResponses(Receiver& r) {
  r.Declare("SENS:ATSC:RESP:DET", "RMS", {"RMS", "PEAK"});
  // Amplitude response (dB) and, by mode, phase (degrees) or group delay (us).
  r.On("READ:ATSC:AMPL_PHAS_GD:VALUE?", [](Receiver& rx, const Command&) -> Answer {
    const std::string mode = MeasureMode(rx);
    const bool peak = rx.Setting("SENS:ATSC:RESP:DET").value_or("RMS") == "PEAK";
    const std::string amplitude = peak ? "-0.61" : "-0.42";
    if (mode == "APH") return amplitude + "," + (peak ? "2.40" : "1.75");
    if (mode == "AGD") return amplitude + "," + (peak ? "0.110" : "0.085");
    return "---,---";
  });
}

// ---- echo pattern ----

// Echo peaks: attenuation (dB) and delay (us) of the echoes the receiver finds.
struct Echo {
  double attenuation;
  double delayUs;
};
// Ten of them, strongest first, as the receiver lists its peaks.
const std::vector<Echo> kEchoes = {{-18.5, 1.25}, {-24.0, 3.5},  {-31.2, 7.75}, {-33.6, -0.8}, {-35.1, 12.1},
                                   {-36.4, -2.6}, {-38.9, 18.4}, {-41.2, 24.0}, {-43.7, 31.5}, {-45.0, -5.2}};
constexpr int kPatternPeaks = 10;

std::string EchoPattern(const Receiver& rx) {
  const std::string scale = rx.Setting("SENS:ATSC:EPAT:SCAL").value_or("EP1");
  // The delay as a distance: the echo's extra path at the speed of light.
  const double factor = scale == "EP2" ? 0.299792458 : scale == "EP3" ? 0.299792458 / 1.609344 : 1.0;
  // Off or frozen, the equaliser reports no echoes.
  const bool equalising = rx.Setting("SENS:ATSC:EQU").value_or("ON") == "ON";
  std::string reply;
  for (int i = 0; i < kPatternPeaks; ++i) {
    if (i) reply += ",";
    if (equalising && i < static_cast<int>(kEchoes.size()))
      reply += Fixed(kEchoes[i].attenuation, 1) + "," + Fixed(kEchoes[i].delayUs * factor, 2);
    else
      reply += ",";  // a position without an echo: two empty fields
  }
  return reply;
}

int FirmwareHundredths(const Receiver& rx) {
  return static_cast<int>(std::lround(std::strtod(rx.Profile().firmware.c_str(), nullptr) * 100));
}

void InstallEchoPattern(Receiver& r) {
  Reading(r, "READ:ATSC:EPATTERN:PEAK?", {"EPAT"}, EchoPattern);
  r.Declare("SENS:ATSC:EPAT:RANG", "FULL", {"FULL", "RG1", "RG2", "RG3", "SP_1", "SP_2"});
  // The zoomed ranges came with firmware 5.0.
  r.On("SENS:ATSC:EPAT:RANG", [](Receiver& rx, const Command& cmd) -> Answer {
    const std::string word = Upper(Unquote(cmd.args));
    const bool zoom = word == "SP_1" || word == "SP_2";
    if (word != "FULL" && word != "RG1" && word != "RG2" && word != "RG3" && !zoom)
      return Answer::RefusedValue(cmd, err::kIllegalValue, "Illegal parameter value");
    if (zoom && FirmwareHundredths(rx) < 500) return Answer::Refused(err::kSettingsConflict, "Settings conflict");
    rx.setSetting(cmd.header, word);
    return {};
  });
  r.Declare("SENS:ATSC:EPAT:NUMV", "ON", {"ON", "OFF"});
  r.Declare("SENS:ATSC:EPAT:SCAL", "EP1", {"EP1", "EP2", "EP3"});

  // Eye-monitor interval: the interval constant 0 to 21, read back as a number.
  NumberSetting(r, "SENS:ATSC:EYEM:INT", "2", 0, 21);
}

// ---- jitter ----

void InstallJitter(Receiver& r) {
  // Seven readings, each a jitter value and its frequency (Hz); noise application
  // reads a little higher.
  Reading(r, "READ:ATSC:JITT:VAL?", {"AJIT", "PJIT"}, [](Receiver& rx) {
    const double f = rx.Setting("SENS:ATSC:JITT:APPL").value_or("0") == "1" ? 1.2 : 1.0;
    const double values[] = {0.52, 0.61, 0.48, 0.35, 0.22, 0.15, 0.09};
    const int freqs[] = {100, 200, 500, 1000, 2000, 5000, 10000};
    std::string reply;
    for (int i = 0; i < 7; ++i) reply += (i ? "," : "") + Fixed(values[i] * f, 3) + "," + std::to_string(freqs[i]);
    return reply;
  });
  r.Declare("SENS:ATSC:JITT:APPL", "0", {"0", "1"});
}

}  // namespace

void InstallCxMeasure2Commands(Receiver& r) {
  InstallSpectrum(r);
  InstallSegmentAndPilot(r);
  InstallResponses(r);
  InstallEchoPattern(r);
  InstallJitter(r);
}

}  // namespace vel::sim
