#pragma once
// The members every family's driver class carries unchanged: the receiver's standard
// (Mode get), identity and installed options, reset and screen shot, input route and
// attenuation, reference source, level unit, clock, RF level, signal state, the alarm
// register reset and the noise generator's second name; and the engine operations that
// take a family's row (measurement mode, standard refusal, tables of pairs, response
// reads, spectrum span ends and averaging).
//
// A family's class derives from KorFamilyDriver and hands it a FamilyWords row: its
// class name, its header words and the few numbers where it departs. Departures that are
// behaviour rather than data are virtual hooks (the reset's steps, the SAW filter the
// option probe switches, the caches a new signal path makes stale).
//
// What a new family folder driver/<F>/ then holds: clsKor<F>.h/.cpp with the family's
// own enumerations (measurement modes, SAW widths, ErrorConstants), its FamilyWords row,
// its property rows (one PropertySpec per member) and the one-line members that hand
// them to the engine; its hooks; clsRegister and clsStatistics; Kordrv<F>.cpp with the
// factory. The command layer, the shared members and the table machinery stay here.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/core/KorDriver.h"
#include "driver/core/KorIdentity.h"
#include "driver/core/KorPairTable.h"
#include "driver/core/KorTypes.h"
#include "platform/hublink/Hublink.h"

namespace vel::driver {

// What sets one family's driver apart in the shared members.
struct FamilyWords {
  // "clsKorCx": the first half of every error source.
  std::string className;
  // The number Identity raises a failure with that the receiver signalled (the Cx
  // driver reports it as a failed command, the Bx driver as a failed query).
  int32_t identitySignalledNumber = kordrv::Raised(kordrv::kCommandFailed);
  // The SAW filters the option probe tries, in order, and their tokens; empty: no probe.
  std::vector<SawProbe> sawProbes = {};
  // The query of StateSignal.
  std::string_view stateSignalQuery = "READ:SIGN:RF?";
  // The query of MeasureRfLevel.
  std::string_view rfLevelQuery = "READ:RF:LEVEL?";
  // The command of AlarmRegisterClear.
  std::string_view alarmResetCommand = "CONF:ALAR:RES";
  // The receiver's attenuator (InputAttenuation_Receiver) first reads the route and
  // refuses to act off the RF routes; false: it is set and read on any route.
  bool attenuatorChecksRoute = true;
};

// The limits of a family's spectrum span, in Hz.
struct SpanLimits {
  double edge;     // the farthest either end may lie from the centre
  double minSpan;  // the least distance between the ends
  // Hz in the receiver's unit of the span commands (MHz; 10 kHz for family Bx).
  double unit = 1000000.0;
};

class KorFamilyDriver : public KorDriver, public IDriverIdentify {
 public:
  ~KorFamilyDriver() override;

  // The receiver's standard (any of the fifteen, whatever the family drives).
  KorModes Mode();
  // After a switch of the standard, which has no reply: reads the receiver's error queue
  // once, and an error it names for the switch fails as the switch would, "Let Mode
  // failed.  Error : " and the error, with it as the cause (trasso::ReceiverNamedError).
  // Nothing when the queue names none, or only what a lost line causes.
  void ConfirmMode();

  // ---- identity and installed options (KorFamilyIdentity.cpp) ----
  // The "*IDN?" reply, read once per connection.
  std::string Identity();
  // IDriverIdentify, also the default interface's members of the same names.
  std::string FirmwareVersion() override;
  std::string SerialNumber() override;
  std::string ModelNumber() override;
  std::string Manufacturer() override;
  // The option tokens joined by ",", computed once per connection and mode.
  std::string InstalledHardware() override;

  // ---- reset and screen shot (KorFamilyScreen.cpp) ----
  // The family's reset steps (ResetSteps) with the measurement-mode cache and the
  // signal path's caches cleared first; identity and options stay what they were.
  void Reset();
  // Capture and/or transfer of the receiver's screen (a PCX image). False when the
  // receiver did not confirm the capture; bytBuffer is replaced only by a transfer.
  bool ScreenShot(KorScreenShotModes udtMode, ByteArray& bytBuffer);

  // ---- input route (KorFamilyInput.cpp) ----
  KorInputPorts InputPort();
  void setInputPort(KorInputPorts value);

  // ---- attenuation (KorFamilyAttenuation.cpp); each reads the route first ----
  KorInputAttenuations InputAttenuation_Receiver();
  void setInputAttenuation_Receiver(KorInputAttenuations value);
  KorInputAttenuations InputAttenuationValue_Receiver();
  KorRxAttenModes InputAttenuationMode_Receiver();
  void setInputAttenuationMode_Receiver(KorRxAttenModes value);
  KorDemodAttenuations InputAttenuation_Demod();
  void setInputAttenuation_Demod(KorDemodAttenuations value);
  KorDemodAttenVals InputAttenuationValue_Demod();
  // The receiver members under their older names.
  KorInputAttenuations InputAttenuation();
  void setInputAttenuation(KorInputAttenuations value);
  KorInputAttenuations InputAttenuationValue();

  // ---- reference, level unit, clock (KorFamilySettings.cpp) ----
  KorReferenceSources Setup10MhzRef();
  void setSetup10MhzRef(KorReferenceSources value);
  KorSetupLevelUnits SetupLevelUnit();
  void setSetupLevelUnit(KorSetupLevelUnits value);
  // Date-time values (days since 1899-12-30): the time of day alone, the date alone.
  double SetupTime();
  void setSetupTime(double value);
  double SetupDate();
  void setSetupDate(double value);

  // ---- measurements every family reads alike (KorFamilyMeasure.cpp) ----
  // In the receiver's level unit (SetupLevelUnit); read in every measurement mode.
  double MeasureRfLevel();
  // True while the RF signal is "OK"; otherwise Prefix says why ("UNDER", "OVER", "NORF").
  bool StateSignal();
  // Resets the receiver's alarm register and lets it start counting (3 s). A family
  // whose register takes other steps replaces it (family Ax).
  virtual void AlarmRegisterClear();
  // The family's carrier-to-noise of the added noise, and its second name, which has no
  // check, command or failure of its own.
  virtual double MeasureCdAddNoiseCn() = 0;
  virtual void setMeasureCdAddNoiseCn(double value) = 0;
  double MeasureNoiseGenerator();
  void setMeasureNoiseGenerator(double value);

 protected:
  explicit KorFamilyDriver(FamilyWords words);

  // Going on-line also makes the signal path's tables stale.
  void InvalidateCachesGoingOnline() override;

  // ---- family hooks ----
  // The signal path changed (route, attenuator, reset, standard, tuning, a loss of
  // lock): a family drops the tables it keeps of the signal (ghost pattern, echo
  // pattern, impulse response). Called after a route or attenuator command succeeded,
  // before a reset or a change of standard is sent.
  virtual void SignalPathChanged() {}
  // The reset's commands and waits, inside its failure handler: "SYST:RES" written
  // under a 100 s time-out, then 15 s for the receiver to come back.
  virtual void ResetSteps();
  // The SAW filter setting the option probe switches (StatusSawFilterBW); only called
  // when the family lists probes.
  virtual int32_t ProbedSawFilter() { return 0; }
  virtual void setProbedSawFilter(int32_t) {}

  // Reads the route; raises the wrong-input error for `member` unless it carries one of
  // `routeBits`. With passOnStop a stop request skips the check (0 is returned).
  int32_t GuardInputPort(const std::string& member, int32_t routeBits, bool passOnStop);
  // The receiver lists option KOR-P8 (50/75 ohm input).
  bool HasSwitchableImpedance();

  const FamilyWords& Words() const { return mWords; }

  // ---- engine operations over a family's rows (KorFamilyRows.cpp) ----
  // The standard by `row` (its words are the standards the family drives): a value
  // outside the fifteen is refused by its number, one the family does not drive by its
  // word; the option, measurement-mode and signal-path caches are dropped before the
  // command goes out.
  void LetMode(const PropertySpec& row, int32_t value);
  // The measurement mode by `row`, kept once the receiver took it; a failed let leaves
  // no copy.
  void LetMeasureMode(const PropertySpec& row, int32_t value);
  // From the driver's copy while it is valid, else asked by `row` (under the
  // connection's own time-out; only the let names one) and kept.
  int32_t GetMeasureMode(const PropertySpec& row);
  // Fetches `table` with `row`'s query, by the rule of every query without its "---" rule (a
  // reply that is no table, or none, is asked again); valid only after a complete fill.
  void FetchTable(const PropertySpec& row, PairTable& table, bool& blnValid);
  // One cell of a table for the indexed read `member`, fetched by `measure` first when
  // the table is not valid; "---" reads 0 with the prefix "---".
  double TableCell(const std::string& member, PairTable& table, bool& blnValid, const std::function<void()>& measure,
                   int16_t intNumber, int column, bool blnRefuseEmpty);
  // A response read by `row`'s query, tried up to 10 times until the reply is a pair:
  // the second value of the pair, or the first.
  double ResponseRead(const PropertySpec& row, bool blnSecond);
  // Spectrum averaging behind one member: `header` switches it ("... ON"/"... OFF") and
  // `header` + ":COUN" holds the count.
  void LetAverageCount(const PropertySpec& row, std::string_view header, int16_t value);
  int16_t GetAverageCount(const PropertySpec& row, std::string_view header);
  // The spectrum's span ends, in Hz here and in MHz at the receiver.
  void LetSpanEnd(const PropertySpec& row, double value, bool blnStart, const SpanLimits& limits,
                  const std::function<double()>& otherEnd);
  double GetSpanEnd(const PropertySpec& row, const SpanLimits& limits);

 private:
  // Field `index` of the identity for the IDriverIdentify member `member`.
  std::string IdentityFieldOf(const char* member, int index);
  // An attenuator value read by `p`, refused when it is no 5 dB step from 0 to 55.
  KorInputAttenuations ReadAttenuator(const PropertySpec& p, const Hooks& hooks = {});
  // The screen buffer's block, inside the ScreenShot handler.
  ByteArray ReadScreenBuffer(bool withHeader);

  FamilyWords mWords;
};

}  // namespace vel::driver
