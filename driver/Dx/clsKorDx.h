#pragma once
// The driver of receiver family Dx (QAM / DVB-C, J.83/A and J.83/C): one object stands
// for one receiver.
//
// The QAM body (driver/qam's clsKorQam) is the whole driver but for what this family
// words its own way: the two standards it drives, and the transport stream's errors,
// which it reads as packet errors.
#include <cstdint>

#include "driver/Dx/clsStatistics.h"
#include "driver/qam/clsKorQam.h"

namespace vel::driver::dx {

// The enumerations every family shares and those of the QAM body, which this family
// numbers as the body does.
using namespace driver::types;
using namespace driver::qam;

class clsKorDx : public qam::clsKorQam {
 public:
  clsKorDx();
  ~clsKorDx() override;

  // J.83/A or J.83/C; any other standard is refused by its word.
  void setMode(KorModes value) override;
  // The transport stream's packet errors, in korNORM: the ratio, and the errored
  // packets per second.
  double MeasurePacketErrRatio();
  int32_t MeasurePacketErrPerSec();
};

}  // namespace vel::driver::dx
