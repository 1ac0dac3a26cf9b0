#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {

namespace {

// The SAW filter options show only by probing: written in this order, read back.
driver::FamilyWords CxWords() {
  return {
      .className = "clsKorCx",
      .sawProbes = {{korSaw6MHz, "KOR-P24"}, {korSaw7MHz, "KOR-P26"}, {korSaw8MHz, "KOR-P27"}, {korSaw2MHz, "KOR-P29"}},
  };
}

}  // namespace

// The receiver's one jitter reply carries both tables; an empty cell reads 0.
clsKorCx::clsKorCx()
    : KorJitterDriver(CxWords(), {.query = "READ:ATSC:JITT:VAL?", .amplitudeMode = korAJIT, .refuseEmptyCell = false}) {}

clsKorCx::~clsKorCx() = default;

}  // namespace vel::driver::cx
