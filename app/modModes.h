#pragma once
// The standards the program offers, in the order the options dialog lists them.
#include <cstdint>
#include <string>

namespace vel {

// The standard's name ("8VSB / ATSC" for 14); "" for a number that names none.
std::string ModeName(int32_t mode);
// The family tag that serves the standard ("Cx" for 14); "" for none.
std::string ModeModelTag(int32_t mode);

}  // namespace vel
