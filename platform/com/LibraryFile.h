#pragma once
// What creation by identifier reads of a plug-in's file before it opens it: the contract
// stamp (PluginContract.h), read with plain reads, never by opening the library, which would
// run its static initialisers. What the library links is left to the system's loader, which
// binds only libraries of this contract (their SONAME carries it).
#include <cstdint>
#include <optional>
#include <string>

namespace vel {

struct LibraryFile {
  enum class Kind {
    Read,        // read; `contract` says what was found
    Missing,     // nothing by that name
    Unreadable,  // cannot be opened or read; `reason` says why
    Folder,
    NotRegular,  // a pipe, a socket, a device
  };
  Kind kind = Kind::Missing;
  std::string reason;
  // Its VelmarPluginContract; nullopt when it holds no such object, or when the file is no
  // whole ELF file of this machine whose tables lie inside it.
  std::optional<uint32_t> contract;
};

// Reads the stamp of the file at `path`. What it reads is bounded by the file: its header,
// its section table, and its one dynamic symbol table with that table's names, each whole
// inside the file; a file that says otherwise holds no stamp.
LibraryFile ReadLibraryFile(const std::string& path);

// Why the plug-in file at `path` is not opened, "" when it carries this program's contract.
std::string LibraryRefusal(const std::string& path);

}  // namespace vel
