#pragma once
// The libraries of the project in the program's process, as the system's loader bound them.
// A library under this contract's own file name may still be of another build (an older one
// renamed by hand, one on LD_LIBRARY_PATH or in a glibc-hwcaps folder, which the loader
// searches before the program's folder): its SONAME says nothing of it. This code lives in
// the program itself, with the contract compiled in, so that a library of another build
// cannot change what it finds.
#include <string>

namespace vel {

// The first library of the project mapped in the process whose stamp, read from the object as
// it is mapped, is not this program's contract, in the words of a refusal: its path as the
// loader holds it, its role and both contracts, or that it is damaged. "" when each carries
// it. A library of the project is known by what it is, whatever its file is named: its
// SONAME (lib<Vel|Kordrv|Trasso><word>.so[.<number>]) or the stamp it defines; and so is any
// library that the loader bound for such a name that the program or a library links.
std::string LibraryOfAnotherContract();

// The same of the libraries that `handle` (from dlopen) binds: itself and each library it
// links, as the loader bound them, and what those link; `library` is set to the one refused,
// as the loader names it. A library refused that nothing of `handle` binds is not its concern.
std::string LibraryBoundOfAnotherContract(void* handle, std::string* library);

}  // namespace vel
