#pragma once
// What creation by identifier reads of a plug-in's file before it opens it: the contract
// stamp (PluginContract.h), read with plain reads, never by opening the library, which would
// run its static initialisers. What the library links is left to the system's loader, which
// binds only libraries of this contract (their SONAME carries it).
#include <fcntl.h>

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

// Reads the stamp of the file `name` in the folder open as `folder` (AT_FDCWD: `name` is a
// path). The stamp is looked up as the loader looks a symbol up, through the hash table of the
// dynamic symbols: what is read is a few entries of kilobytes at most, each inside the file
// and inside its table, whatever size the tables say they have; a file that says otherwise
// holds no stamp.
LibraryFile ReadLibraryFile(int folder, const std::string& name);
inline LibraryFile ReadLibraryFile(const std::string& path) { return ReadLibraryFile(AT_FDCWD, path); }

// Why the plug-in file `name` in `folder` is not opened, "" when it carries this program's
// contract; the words name it as `shown`.
std::string LibraryRefusal(int folder, const std::string& name, const std::string& shown);

}  // namespace vel
