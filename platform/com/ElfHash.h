#pragma once
// One name looked up among an ELF object's dynamic symbols as the system's loader looks a
// symbol up: through the GNU hash table (DT_GNU_HASH, .gnu.hash) or the System V one
// (DT_HASH, .hash). Header-only: the program runs it in its own code on the objects mapped in
// its process, as the platform runs it on a file's bytes.
//
// Each table is read through a reader, `bool read(uint64_t within, void* out, uint64_t n)`,
// which gives the n bytes at `within` of the table, and false when any of them lies outside
// the bytes there (outside the file or the table, outside the object's loaded segments). Every
// walk is bounded by those bytes, never by a count a table states: a chain ends, leaves the
// bytes there or comes back to an entry it has passed, and the last two are damage.
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>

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

enum class SymbolFound {
  Yes,      // `sym` is its entry
  No,       // the table holds no symbol of that name
  Damaged,  // a bucket, a chain or an entry lies outside the bytes there, or a chain loops
};

struct SymbolLookUp {
  SymbolFound found = SymbolFound::No;
  ElfW(Sym) sym{};
};

// Whether symbol `index` is named `name`; its entry in `sym`. A name shorter than the one
// wanted may end the string table: only a name that starts outside it is damage.
template <class Symbols, class Names>
SymbolFound NamedAt(Symbols& symbols, Names& names, uint64_t index, const char* name, ElfW(Sym)& sym) {
  if (!symbols(index * sizeof sym, &sym, sizeof sym)) return SymbolFound::Damaged;
  const size_t wanted = std::strlen(name) + 1;
  char text[64];
  if (wanted > sizeof text) return SymbolFound::No;
  if (names(sym.st_name, text, wanted)) return std::memcmp(text, name, wanted) == 0 ? SymbolFound::Yes : SymbolFound::No;
  return names(sym.st_name, text, 1) ? SymbolFound::No : SymbolFound::Damaged;
}

// Through a GNU hash table: the name's bucket, then its chain, one entry further each step,
// until an entry marked last.
template <class Hash, class Symbols, class Names>
SymbolLookUp LookUpGnu(Hash& hash, Symbols& symbols, Names& names, const char* name) {
  SymbolLookUp out;
  uint32_t head[4];  // buckets, first symbol hashed, bloom words, bloom shift
  if (!hash(0, head, sizeof head) || head[0] == 0) return {SymbolFound::Damaged, {}};
  const uint32_t h = GnuHash(name);
  const uint64_t buckets = sizeof head + uint64_t{head[2]} * sizeof(ElfW(Addr));
  const uint64_t chains = buckets + uint64_t{head[0]} * sizeof(uint32_t);
  uint32_t first = 0;
  if (!hash(buckets + uint64_t{h % head[0]} * sizeof first, &first, sizeof first)) return {SymbolFound::Damaged, {}};
  if (first == 0) return out;  // an empty bucket
  if (first < head[1]) return {SymbolFound::Damaged, {}};
  for (uint64_t i = first;; ++i) {
    uint32_t chain = 0;
    if (!hash(chains + (i - head[1]) * sizeof chain, &chain, sizeof chain)) return {SymbolFound::Damaged, {}};
    if ((chain | 1) == (h | 1)) {
      out.found = NamedAt(symbols, names, i, name, out.sym);
      if (out.found != SymbolFound::No) return out;
    }
    if (chain & 1) return out;
  }
}

// Through a System V hash table: the name's bucket, then its chain, each entry naming the
// next, until symbol 0. A chain that comes back to an entry it has passed is found within a
// few times its length (Brent's way: the entry at each power of two steps is kept, and each
// entry after it compared with it).
template <class Hash, class Symbols, class Names>
SymbolLookUp LookUpSysV(Hash& hash, Symbols& symbols, Names& names, const char* name) {
  SymbolLookUp out;
  uint32_t head[2];  // buckets, chain entries
  if (!hash(0, head, sizeof head) || head[0] == 0) return {SymbolFound::Damaged, {}};
  const uint64_t chains = sizeof head + uint64_t{head[0]} * sizeof(uint32_t);
  uint32_t i = 0;
  if (!hash(sizeof head + uint64_t{SysVHash(name) % head[0]} * sizeof i, &i, sizeof i))
    return {SymbolFound::Damaged, {}};
  uint32_t kept = STN_UNDEF;
  for (uint64_t steps = 1, lap = 1; i != STN_UNDEF; ++steps) {
    out.found = NamedAt(symbols, names, i, name, out.sym);
    if (out.found != SymbolFound::No) return out;
    if (!hash(chains + uint64_t{i} * sizeof i, &i, sizeof i)) return {SymbolFound::Damaged, {}};
    if (i != STN_UNDEF && i == kept) return {SymbolFound::Damaged, {}};
    if (steps == lap) kept = i, lap *= 2;
  }
  return out;
}

// A defined data object of `size` bytes, as the contract's stamp is.
inline bool DefinedObject(const ElfW(Sym)& sym, uint64_t size) {
  return ELF64_ST_TYPE(sym.st_info) == STT_OBJECT && sym.st_size == size && sym.st_shndx != SHN_UNDEF;
}

}  // namespace vel
