#pragma once
// The version of the contract between the program and the libraries it opens by identifier
// (the measurement plug-ins, the drivers, the transport). Every such library carries the
// number it was built with as an exported C symbol, which VELMAR_EXPORT_FACTORY
// (ComObject.h) defines; creation by identifier reads it from the file before the library
// is opened and refuses any other number, or none.
//
// Raise it whenever anything that crosses between the program and a plug-in changes shape:
// the interfaces in interfaces/, platform/hublink/Hublink.h and platform/trasso/Trasso.h,
// the objects they hand over (parameter nodes, Variant, VelError, the error service and the
// run state), or the factory itself. A library of another build would otherwise be called
// through a table of members it does not have.
#include <cstdint>

namespace vel {

constexpr uint32_t kPluginContractVersion = 2;

// The name of the stamp: a 32-bit unsigned object holding the version.
constexpr const char* kContractSymbol = "VelmarPluginContract";

}  // namespace vel
