#pragma once
// The amplitude and phase jitter tables of the receivers that measure them (family Cx
// and the QAM families): a driver class of such a family derives from KorJitterDriver
// in place of KorFamilyDriver and hands it the query its receiver answers the jitter
// with. Each table holds seven readings (value and frequency), fetched with that one
// query in the amplitude-jitter mode, and stays readable until it is measured again.
#include <cstdint>
#include <string_view>

#include "driver/core/KorFamilyDriver.h"
#include "driver/core/KorPairTable.h"
#include "driver/core/KorProperty.h"
#include "driver/core/KorTypes.h"

namespace vel::driver {
namespace types {

// What the jitter is measured on: a continuous wave or noise.
enum KorFdJitterApplications : int32_t { korFdJitterCW = 0, korFdJitterNoise = 1 };

}  // namespace types

// What sets one family's jitter tables apart.
struct JitterWords {
  // The query whose reply holds both tables ("READ:ATSC:JITT:VAL?").
  std::string_view query;
  // The family's amplitude-jitter measurement mode.
  int32_t amplitudeMode;
  // An empty cell of a fetched table fails its read (else it reads 0).
  bool refuseEmptyCell;
};

class KorJitterDriver : public KorFamilyDriver {
 public:
  ~KorJitterDriver() override;

  // Each fills its own table; both are asked for in the amplitude-jitter mode, whose
  // reply may carry both tables, and refused in any other mode (the phase-jitter mode
  // too), also during a stop. No caller measures phase jitter, so the rule stays as the
  // receivers' interface has it.
  void MeasureFdJitterAmplitude();
  void MeasureFdJitterPhase();
  // Reading 1 to 7 of a table, measured first when the table was never filled or its
  // last measurement failed.
  double AmplitudeJitterValue(int16_t intNumber);
  double AmplitudeJitterFreq(int16_t intNumber);
  double PhaseJitterValue(int16_t intNumber);
  double PhaseJitterFreq(int16_t intNumber);

 protected:
  KorJitterDriver(FamilyWords words, JitterWords jitter);

  // The jitter tables (value, frequency); going on-line leaves them as they are.
  PairTable mobjAmplitudeJitter{7};
  bool mblnAmplitudeJitterValid = false;
  PairTable mobjPhaseJitter{7};
  bool mblnPhaseJitterValid = false;

 private:
  const bool mblnRefuseEmptyCell;
  const PropertySpec mAmplitudeRow;
  const PropertySpec mPhaseRow;
};

}  // namespace vel::driver
