#pragma once
// The version of the contract between the program and the libraries a plug-in is made of:
// the libraries opened by identifier (the measurement plug-ins, the drivers, the transport)
// and every library of this project that they link (the drivers, the driver core, the
// platform libraries). Each library that others link carries it in its file name and SONAME,
// lib<name>.so.<version> (the build reads the number from this file: cmake/Velmar.cmake), so
// that the system's loader binds a binary of one version only to libraries of that version.
// Each library also carries the number as an exported C symbol, defined by
// VELMAR_CONTRACT_STAMP below (VELMAR_EXPORT_FACTORY in ComObject.h includes it); creation by
// identifier reads it from the file it is about to open and refuses any other number, or none,
// and the program reads it, as bound, from every library of the project mapped in its process.
//
// Raise it whenever anything that crosses between the program and a plug-in changes:
// the interfaces in interfaces/, platform/hublink/Hublink.h and platform/trasso/Trasso.h,
// the objects they hand over (parameter nodes, Variant, VelError, the error service and the
// run state), the factory itself, and the behaviour that either side relies on: what a
// driver's failure carries, which errors a member raises and when. A library of another
// build would otherwise be called through a table of members it does not have, or be
// judged by rules it does not follow.
#include <cstdint>
#include <optional>
#include <string>

namespace vel {

constexpr uint32_t kPluginContractVersion = 6;

// The name of the stamp: a 32-bit unsigned object holding the version.
constexpr const char* kContractSymbol = "VelmarPluginContract";

// The words of every refusal of a library whose stamp is not `ours`: the number it carries,
// or that it carries none. Both numbers are the caller's, so that a library of another build
// cannot change what the program says of its own contract.
inline std::string OtherContractWords(const std::string& file, std::optional<uint32_t> found, uint32_t ours) {
  const std::string takes = "; this program takes contract " + std::to_string(ours);
  if (!found) return file + " carries no plug-in contract version (" + kContractSymbol + ")" + takes;
  return file + " was built for plug-in contract " + std::to_string(*found) + takes;
}

// Whether `file` (a file's name, no folder) is a name the project gives its libraries:
// lib<Vel|Kordrv|Trasso><word>.so[.<number>]. Every library of the project carries the stamp.
inline bool ProjectLibraryName(const std::string& file) {
  size_t at = 0;
  for (const char* prefix : {"libVel", "libKordrv", "libTrasso"})
    if (file.rfind(prefix, 0) == 0) at = std::char_traits<char>::length(prefix);
  if (at == 0) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto word = [&](char c) { return digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  while (at < file.size() && word(file[at])) ++at;
  if (file.compare(at, 3, ".so") != 0) return false;
  at += 3;
  if (at == file.size()) return true;
  if (file[at] != '.' || at + 1 == file.size()) return false;
  for (++at; at < file.size(); ++at)
    if (!digit(file[at])) return false;
  return true;
}

// The words of every refusal of a library whose bytes are not what its own headers say: a
// file shorter than they say (a copy that a full disk cut short), or tables that lead outside
// its bytes.
inline std::string DamagedWords(const std::string& file) {
  return file + " is damaged or cut short: copy the program's folder again";
}

}  // namespace vel

// In one .cpp of each shared library of the project (a library that exports a factory gets
// it from VELMAR_EXPORT_FACTORY). Never in a static library: the shared library that links
// it defines its own.
#define VELMAR_CONTRACT_STAMP()                                                           \
  extern "C" __attribute__((visibility("default"))) const uint32_t VelmarPluginContract = \
      ::vel::kPluginContractVersion;
