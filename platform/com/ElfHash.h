#pragma once
// The hashes by which an ELF object's dynamic symbols are looked up, as the system's loader
// computes them: the GNU one (DT_GNU_HASH, .gnu.hash) and the System V one (DT_HASH, .hash).
// Header-only: the program computes them in its own code too.
#include <cstdint>

namespace vel {

inline uint32_t GnuHash(const char* name) {
  uint32_t h = 5381;
  for (; *name; ++name) h = h * 33 + static_cast<unsigned char>(*name);
  return h;
}

inline uint32_t SysVHash(const char* name) {
  uint32_t h = 0;
  for (; *name; ++name) {
    h = (h << 4) + static_cast<unsigned char>(*name);
    const uint32_t g = h & 0xf0000000u;
    h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

}  // namespace vel
