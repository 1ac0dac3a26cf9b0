// The jitter tables: one query fetches a table, the indexed reads serve from it.
#include "driver/core/KorJitterDriver.h"

namespace vel::driver {
namespace {

// One mode is listed, and modeGuardOnStop makes GuardMode raise for any other mode even while a
// stop is requested, when it would otherwise let the call through.
PropertySpec JitterRow(std::string_view name, const JitterWords& jitter) {
  return {.name = name, .query = jitter.query, .modes = {jitter.amplitudeMode}, .modeGuardOnStop = true};
}

}  // namespace

KorJitterDriver::KorJitterDriver(FamilyWords words, JitterWords jitter)
    : KorFamilyDriver(std::move(words)),
      mblnRefuseEmptyCell(jitter.refuseEmptyCell),
      mAmplitudeRow(JitterRow("MeasureFdJitterAmplitude", jitter)),
      mPhaseRow(JitterRow("MeasureFdJitterPhase", jitter)) {}

KorJitterDriver::~KorJitterDriver() = default;

// Nothing but the next measurement of the same table drops a table.
void KorJitterDriver::MeasureFdJitterAmplitude() {
  // The guard comes first so that a refused mode raises before the fetch is handed the table and
  // its flag; readings already held stay as they are.
  GuardMode(mAmplitudeRow);
  FetchTable(mAmplitudeRow, mobjAmplitudeJitter, mblnAmplitudeJitterValid);
}
void KorJitterDriver::MeasureFdJitterPhase() {
  GuardMode(mPhaseRow);
  FetchTable(mPhaseRow, mobjPhaseJitter, mblnPhaseJitterValid);
}

// The lambda measures through the member itself, so a measurement started by a read passes the
// same mode guard. Column 0 is the pair's value: reading 3 comes from cell 4, counted from 0.
double KorJitterDriver::AmplitudeJitterValue(int16_t intNumber) {
  return TableCell("AmplitudeJitterValue", mobjAmplitudeJitter, mblnAmplitudeJitterValid,
                   [&] { MeasureFdJitterAmplitude(); }, intNumber, 0, mblnRefuseEmptyCell);
}
double KorJitterDriver::AmplitudeJitterFreq(int16_t intNumber) {
  return TableCell("AmplitudeJitterFreq", mobjAmplitudeJitter, mblnAmplitudeJitterValid,
                   [&] { MeasureFdJitterAmplitude(); }, intNumber, 1, mblnRefuseEmptyCell);
}
double KorJitterDriver::PhaseJitterValue(int16_t intNumber) {
  return TableCell("PhaseJitterValue", mobjPhaseJitter, mblnPhaseJitterValid, [&] { MeasureFdJitterPhase(); },
                   intNumber, 0, mblnRefuseEmptyCell);
}
// Column 1 is the frequency: reading 7 comes from cell 13, the last of the fourteen.
double KorJitterDriver::PhaseJitterFreq(int16_t intNumber) {
  return TableCell("PhaseJitterFreq", mobjPhaseJitter, mblnPhaseJitterValid, [&] { MeasureFdJitterPhase(); },
                   intNumber, 1, mblnRefuseEmptyCell);
}

}  // namespace vel::driver
