#include "app/modModes.h"

namespace vel {
namespace {

struct StandardRow {
  int32_t mode;
  const char* name;
  const char* tag;
};

constexpr StandardRow kStandards[] = {
    {4, "QAM / DVB-C / J.83/A/C", "Ax"}, {13, "OFDM / DVB-T", "Bx"},
    {14, "8VSB / ATSC", "Cx"},           {6, "QAM / DVB-C / J.83/A", "Dx"},
    {7, "QAM / DVB-C / J.83/B", "Ex"},   {8, "QAM / DVB-C / J.83/C", "Dx"},
};

const StandardRow* Find(int32_t mode) {
  for (const auto& row : kStandards)
    if (row.mode == mode) return &row;
  return nullptr;
}

}  // namespace

std::string ModeName(int32_t mode) {
  const StandardRow* row = Find(mode);
  return row ? row->name : "";
}

std::string ModeModelTag(int32_t mode) {
  const StandardRow* row = Find(mode);
  return row ? row->tag : "";
}

}  // namespace vel
