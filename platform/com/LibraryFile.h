#pragma once
// What creation by identifier reads of a shared library's file before it opens it: the
// contract stamp (PluginContract.h) and the dynamic section's names, read with plain reads,
// never by opening the library, which would run its static initialisers and those of what
// it links.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vel {

struct LibraryFile {
  enum class Kind {
    Read,        // read; `elf` says whether it is a whole ELF file of this machine
    Missing,     // nothing by that name
    Unreadable,  // cannot be opened or read; `reason` says why
    Folder,
    NotRegular,  // a pipe, a socket, a device
  };
  Kind kind = Kind::Missing;
  std::string reason;
  // An ELF file of this machine's word size and byte order, with a section table that
  // lies inside the file.
  bool elf = false;
  // Its VelmarPluginContract; nullopt when it holds no such object (or was not asked for).
  std::optional<uint32_t> contract;
  std::string soname;
  std::vector<std::string> needed;
  std::optional<std::string> runpath, rpath;
};

// Reads the file at `path`: the dynamic section always, the stamp when `withContract`.
LibraryFile ReadLibraryFile(const std::string& path, bool withContract = true);

// Why the library at `path` cannot be opened as one of this project, "" when it can: it and
// every library of the project that the system's loader would take with it carry this
// program's contract. A library needed by name is the project's when the folder of the
// library at `path` holds a file of that name (the project's libraries are built and shipped
// in one folder); the file checked is the one the loader would take, resolved as it
// resolves it: a library already loaded in the process under that name is taken as is (it
// came with the program, or was checked when it was taken); else the RPATH of the needing
// library and of those that brought it in (when it has no RUNPATH), LD_LIBRARY_PATH, its
// RUNPATH, with $ORIGIN its own folder. Libraries of other names (the C library, Qt) are the
// system's and are left to the loader.
std::string LibraryRefusal(const std::string& path);

}  // namespace vel
