/*
 * Answers questions about the standards from one constant table: the lookups by mode number go
 * through Find, and a mode without a row gives an empty string or false. SupportedStandards does
 * not read the table; it spells out its tags, so a changed row needs the same change there.
 */
#include "app/modModes.h"

namespace vel {
namespace {

struct StandardRow {
  int32_t mode;
  const char* name;
  const char* modelText;
  const char* tag;
};

// Modes 6 and 8 share the tag Dx, so only tag and number together name one row.
constexpr StandardRow kStandards[] = {
    {4, "QAM / DVB-C / J.83/A/C", "Model Ax only", "Ax"},
    {13, "OFDM / DVB-T", "Model Bx only", "Bx"},
    {14, "8VSB / ATSC", "Model Cx/Dx/Ex + P33 + S7", "Cx"},
    {6, "QAM / DVB-C / J.83/A", "Model Cx/Dx/Ex + P33 + S6", "Dx"},
    {7, "QAM / DVB-C / J.83/B", "Model Cx/Dx/Ex + P33 + S9", "Ex"},
    {8, "QAM / DVB-C / J.83/C", "Model Cx/Dx/Ex + P33 + S6", "Dx"},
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

std::string ModeModelText(int32_t mode) {
  const StandardRow* row = Find(mode);
  return row ? row->modelText : "";
}

std::string ModeModelTag(int32_t mode) {
  const StandardRow* row = Find(mode);
  return row ? row->tag : "";
}

bool FamilyServesMode(const std::string& family, int32_t mode) {
  const StandardRow* row = Find(mode);
  return row && family == row->tag;
}

std::vector<int32_t> StandardModes() {
  std::vector<int32_t> modes;
  for (const auto& row : kStandards) modes.push_back(row.mode);
  return modes;
}

std::string StandardTag(int32_t mode) {
  const StandardRow* row = Find(mode);
  return row ? row->tag + std::to_string(mode) : "";
}

std::string SupportedStandards(const std::string& installedOptions) {
  // The added comma lets the last code match too: "KOR-P33,KOR-S9" becomes "KOR-P33,KOR-S9," and
  // gives "Ex7,".
  const std::string h = installedOptions + ",";
  auto has = [&h](const char* code) { return h.find(code) != std::string::npos; };
  std::string list;
  if (has("KOR-P3,")) list += "Ax4,";
  if (has("KOR-P21,")) list += "Bx13,";
  // KOR-P33 adds nothing by itself, and the S codes add nothing without it.
  if (has("KOR-P33,")) {
    if (has("KOR-S6,")) list += "Dx6,Dx8,";
    if (has("KOR-S7,")) list += "Cx14,";
    if (has("KOR-S9,")) list += "Ex7,";
  }
  return list;
}

}  // namespace vel
