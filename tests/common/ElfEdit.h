#pragma once
// The bytes of an ELF library of this machine, for the tests that damage a copy of one: its
// section headers and the hash tables of its dynamic symbols, found as the file holds them.
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/com/ElfHash.h"

namespace vel::test {

struct ElfEdit {
  std::string bytes;

  static ElfEdit Of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
  }

  template <class T>
  T At(uint64_t offset) const {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
  }
  template <class T>
  void Put(uint64_t offset, const T& value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
  }

  ElfW(Ehdr) Header() const { return At<ElfW(Ehdr)>(0); }
  ElfW(Shdr) Section(size_t i) const { return At<ElfW(Shdr)>(Header().e_shoff + i * sizeof(ElfW(Shdr))); }
  std::optional<ElfW(Shdr)> SectionOfType(uint32_t type) const {
    for (size_t i = 0; i < Header().e_shnum; ++i)
      if (Section(i).sh_type == type) return Section(i);
    return std::nullopt;
  }

  // The index of `name` among the dynamic symbols.
  uint32_t SymbolIndex(const char* name) const {
    const ElfW(Shdr) symbols = *SectionOfType(SHT_DYNSYM), names = Section(symbols.sh_link);
    for (uint32_t i = 0; i * sizeof(ElfW(Sym)) < symbols.sh_size; ++i)
      if (std::strcmp(bytes.data() + names.sh_offset + At<ElfW(Sym)>(symbols.sh_offset + i * sizeof(ElfW(Sym))).st_name,
                      name) == 0)
        return i;
    return 0;
  }

  // Where in the file the bucket of `name` lies in the GNU hash table.
  uint64_t GnuBucket(const char* name) const {
    const ElfW(Shdr) hash = *SectionOfType(SHT_GNU_HASH);
    const uint32_t buckets = At<uint32_t>(hash.sh_offset), bloom = At<uint32_t>(hash.sh_offset + 8);
    return hash.sh_offset + 16 + uint64_t{bloom} * sizeof(ElfW(Addr)) + (GnuHash(name) % buckets) * 4;
  }

  // Where in the file the chain entry of symbol `index` lies in the GNU hash table.
  uint64_t GnuChain(uint32_t index) const {
    const ElfW(Shdr) hash = *SectionOfType(SHT_GNU_HASH);
    const uint32_t buckets = At<uint32_t>(hash.sh_offset), first = At<uint32_t>(hash.sh_offset + 4),
                   bloom = At<uint32_t>(hash.sh_offset + 8);
    return hash.sh_offset + 16 + uint64_t{bloom} * sizeof(ElfW(Addr)) + uint64_t{buckets} * 4 +
           uint64_t{index - first} * 4;
  }

  // The size the first section of `type` is said to have.
  void PutSectionSize(uint32_t type, uint64_t size) {
    for (size_t i = 0; i < Header().e_shnum; ++i)
      if (Section(i).sh_type == type) {
        ElfW(Shdr) s = Section(i);
        s.sh_size = size;
        Put(Header().e_shoff + i * sizeof s, s);
        return;
      }
  }

  // The System V hash table: where its chain count, `name`'s bucket and the chain entry of
  // symbol `index` lie in the file.
  uint64_t SysVCount() const { return SectionOfType(SHT_HASH)->sh_offset + 4; }
  uint64_t SysVBucket(const char* name) const {
    const ElfW(Shdr) hash = *SectionOfType(SHT_HASH);
    return hash.sh_offset + 8 + (SysVHash(name) % At<uint32_t>(hash.sh_offset)) * 4;
  }
  uint64_t SysVChain(uint32_t index) const {
    const ElfW(Shdr) hash = *SectionOfType(SHT_HASH);
    return hash.sh_offset + 8 + (uint64_t{At<uint32_t>(hash.sh_offset)} + index) * 4;
  }
};

}  // namespace vel::test
