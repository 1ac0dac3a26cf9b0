#pragma once
// Where the system's loader looks for a library that an object links by a name without "/"
// (ld.so(8)), in its order: the object's DT_RPATH, and that of each object whose link brought
// it in, where it has no DT_RUNPATH; the folders of LD_LIBRARY_PATH as the process started with
// it (none in secure-execution mode); its DT_RUNPATH. In each folder the loader first tries the
// hardware-capability subfolders this machine has (glibc-hwcaps/x86-64-v3, ...), as its C
// library searches them. The loader's own words in those paths ("$ORIGIN", "$PLATFORM") are
// read as it reads them; a folder holding one whose value is not known here ("$LIB", whose
// value the C library was built with, or "$ORIGIN" of a program whose file /proc does not
// name) is left out. The loader's cache and the system's own folders, which it searches last,
// hold no library of the project and are not looked at.
#include <optional>
#include <string>
#include <vector>

namespace vel {

// An object as the loader searches for what it links.
struct LinkingObject {
  std::string origin;  // its folder as the loader names it ($ORIGIN)
  std::optional<std::string> runpath, rpath;
  const LinkingObject* loader = nullptr;  // the object whose link brought it in, if any
};

// The files the loader tries for `name` that `object` links, in its order.
std::vector<std::string> LoaderCandidates(const LinkingObject& object, const std::string& name);

// The first word in `path` that the system's loader reads as its own when it is given the
// path to open ("$ORIGIN", "${LIB}", "$PLATFORM"), "" when there is none: "$" and the word,
// or the word in braces; a word that goes on ("$LIBRARY") is no such word.
std::string LoaderWord(const std::string& path);

}  // namespace vel
