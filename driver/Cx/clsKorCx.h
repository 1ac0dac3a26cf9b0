#pragma once
// The driver of receiver family Cx (8VSB / ATSC): one object stands for one receiver.
//
// The connection, the command layer, the reply parser and the property engine are the
// shared machinery of driver/core (KorDriver); this class adds the family's type
// library, its state and its members. Members that follow the property pattern are one
// row of data each (clsKorCx.cpp) and one line that hands the row to the engine.
#include <cstdint>

#include "driver/core/KorDriver.h"

namespace vel::cx {

// Error codes of the type library; each is raised as vbObjectError + code.
enum ErrorConstants : int32_t {
  kordrvInvalidPropertyValue = 380,
  kordrvArgumentNotOptional = 449,
  kordrvQueryFailed = 2004,
  kordrvCommandFailed = 2005,
  kordrvBadMeasureMode = 2016,
  kordrvBadInputPort = 2018,
  kordrvFuntionNotAvailable = 2019,
  kordrvBadEqualiserMode = 2023,
  kordrvBadRemoteControlPort = 2024,
};

enum KorSwitchStates : int32_t { korOff = 0, korOn = 1 };

enum KorModes : int32_t {
  korNYQI = 1,
  korNYQM = 2,
  korNYQN = 3,
  korQAM = 4,
  korQAMA = 5,
  korJ83A = 6,
  korJ83B = 7,
  korJ83C = 8,
  korMPEG = 9,
  korM83A = 10,
  korM83B = 11,
  korM83C = 12,
  korDVBT = 13,
  korATSC = 14,
  korNTSC = 15,
};

class clsKorCx : public KorDriver {
 public:
  clsKorCx();
  ~clsKorCx() override;

  // The receiver's standard (reads any of the fifteen; the family drives ATSC only).
  KorModes Mode();

 protected:
  void InvalidateCachesGoingOnline() override;

  // The stored echo-pattern (ghost-pattern) table is valid.
  bool mblnGhostPatternValid = false;
};

}  // namespace vel::cx
