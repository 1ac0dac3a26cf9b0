#pragma once
// What creation by identifier reads of a plug-in's file before it opens it: whether the file
// is whole, the contract stamp (PluginContract.h) and the names of the libraries it links,
// read with plain reads, never by opening the library, which would run its static
// initialisers. Which library the loader binds for each name is the loader's: it binds only
// libraries of this contract (their SONAME carries it).
#include <fcntl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vel {

struct LibraryFile {
  enum class Kind {
    Read,        // read; `contract` says what was found
    Missing,     // nothing by that name
    Unreadable,  // cannot be opened or read; `reason` says why
    Folder,
    NotRegular,  // a pipe, a socket, a device: looked at, never opened
    Damaged,     // shorter than its own headers say, tables that lead outside its bytes, or a
                 // library without the dynamic tables the loader binds it by (zero-filled)
  };
  Kind kind = Kind::Missing;
  std::string reason;
  int error = 0;  // the errno of Missing and Unreadable
  // Read: whether it is an ELF file, and one of another class or machine, which the system's
  // loader passes over as it searches for a library.
  bool elf = false;
  bool otherMachine = false;
  // Its VelmarPluginContract; nullopt when it holds no such object, or when the file is no
  // ELF file of this machine.
  std::optional<uint32_t> contract;
  // The libraries it links (DT_NEEDED), as named there, and where the loader looks for them
  // (DT_RUNPATH, DT_RPATH).
  std::vector<std::string> needed;
  std::optional<std::string> runpath, rpath;
};

// Reads the file `name` in the folder open as `folder` (AT_FDCWD: `name` is a path). Its
// headers are checked against its size, its dynamic segment for the tables the loader binds a
// library by, and the stamp is looked up as the loader looks a symbol up, through the hash
// table of the dynamic symbols: what is read is its headers and a few entries of its tables,
// each inside the file and inside its table, and no chain is followed further than its
// table's bytes.
LibraryFile ReadLibraryFile(int folder, const std::string& name);
inline LibraryFile ReadLibraryFile(const std::string& path) { return ReadLibraryFile(AT_FDCWD, path); }

// Why the library `file` read as `shown` is not opened, "" when it carries this program's
// contract.
std::string LibraryRefusal(const std::string& shown, const LibraryFile& file);

}  // namespace vel
