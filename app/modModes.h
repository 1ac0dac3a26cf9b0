#pragma once
// The standards the program offers, in the order the options dialog lists them, and which
// of them a receiver's installed options support.
#include <cstdint>
#include <string>
#include <vector>

namespace vel {

// The standard's name ("8VSB / ATSC" for 14); "" for a number that names none.
std::string ModeName(int32_t mode);
// The text of the options dialog's model column ("Model Cx/Dx/Ex + P33 + S7" for 14).
std::string ModeModelText(int32_t mode);
// The family tag that serves the standard ("Cx" for 14); "" for none.
std::string ModeModelTag(int32_t mode);
// True when a row of the table pairs the family tag with the mode ("Dx" with 6 or 8); a
// setup file that names any other pair cannot be measured by any plug-in.
bool FamilyServesMode(const std::string& family, int32_t mode);

// The modes of the six standards in list order: 4, 13, 14, 6, 7, 8.
std::vector<int32_t> StandardModes();
// A standard's tag: the family tag followed by the mode number ("Cx14"); "" for none.
std::string StandardTag(int32_t mode);

// The tags of the standards a receiver with these installed options (comma-separated
// option codes, as the driver reports them) supports, each followed by ",": "KOR-P3,",
// "KOR-P33,KOR-S6," and so on, each code matched with its trailing comma so that
// KOR-P33 does not count as KOR-P3. "KOR-P3,KOR-P33,KOR-S6,KOR-S7" gives
// "Ax4,Dx6,Dx8,Cx14,".
std::string SupportedStandards(const std::string& installedOptions);

}  // namespace vel
