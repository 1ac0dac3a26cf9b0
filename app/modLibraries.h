#pragma once
// The libraries of the project in the program's process, as the system's loader bound them.
// A library under this contract's own file name may still be of another build (an older one
// renamed by hand, one on LD_LIBRARY_PATH or in a glibc-hwcaps folder, which the loader
// searches before the program's folder): its SONAME says nothing of it. This code lives in
// the program itself, with the contract compiled in, so that a library of another build
// cannot change what it finds.
#include <string>

namespace vel {

// The first library of the project mapped in the process (libVel*, libKordrv*, libTrasso*,
// by file name) whose stamp, read from the object as it is mapped, is not this program's
// contract, in the words of a refusal: its path (the folder's own, also for one opened
// through a descriptor of its folder), its role and both contracts. "" when each carries it.
std::string LibraryOfAnotherContract();

}  // namespace vel
