#pragma once
// Creation by programmatic identifier ("VelprocCx.clsSetup", "Trasso.clsEthernet").
//
// The part before the dot names a shared library lib<part>.so, looked for beside the
// executable and then in each absolute folder of VELMAR_PLUGIN_PATH (":"-separated; a
// relative entry is said once on stderr and passed over), never in the program folder
// (VELMAR_HOME), which holds the user's files; a library of the project already loaded under
// its versioned name lib<part>.so.<contract> (a driver that a plug-in links) is taken first.
// A folder's path is only a path: the library is read and opened through a descriptor of the
// folder, so that nothing in the path ("$ORIGIN", a blank) is taken for more; where
// /proc/self/fd does not reach the folder (no /proc), it is opened by the folder's path, and
// only a folder whose path holds a word the loader reads as its own is refused, with why.
// The library exports one C factory and the version of the contract it was built with, both
// defined by VELMAR_EXPORT_FACTORY below; a file of another contract version, or of none, or
// one shorter than its own headers say, is refused as a missing one is, before it is opened
// (PluginContract.h), and so is one whose links, where the loader would take them
// (LoaderSearch.h), it would hang or die on. The libraries it
// links are bound by the system's loader by their versioned names, so only to libraries of
// this contract; the program has loaded the platform's and the driver core before, and a
// plug-in whose own links are not found is refused with the loader's words. A library
// refused before it is opened, or one without the class, lets the search go on in the next
// folder. One refused once it is loaded (the program's check, below) stays loaded: every
// library that would bind it is refused in its name, until the program starts again.
// Asking an object for another of its interfaces is a dynamic_cast (QueryInterface).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/PluginContract.h"

namespace vel {

// Every creatable class derives from this, so that one factory can hand out any of them.
class ComObject {
 public:
  virtual ~ComObject() = default;
};

using ComPtr = std::shared_ptr<ComObject>;

// Creates the object; raises VelError 429 with a description naming what was missing
// when the library or the class cannot be found, or the library that was refused and why.
ComPtr CreateObject(const std::string& progId);

// Test seam: while a maker is registered for `progId`, CreateObject(progId) returns what
// it makes instead of loading the library (a test puts a scripted fake where the code
// under test creates its object by identifier). An empty maker removes the registration.
void RegisterFactory(const std::string& progId, std::function<ComPtr()> maker);

// CreateObject and the cast to the interface the caller needs; 429 when the object
// does not implement it.
template <class I>
std::shared_ptr<I> CreateObjectAs(const std::string& progId);

template <class I, class P>
std::shared_ptr<I> QueryInterface(const std::shared_ptr<P>& p) {
  return std::dynamic_pointer_cast<I>(p);
}

// The folders a library is looked for in, in that order (see above).
std::vector<std::string> LibrarySearchFolders();

// Whether `e` is the 429 of a library that lies in none of the folders searched (rather than
// one found there and refused).
class VelError;
bool FoundNowhere(const VelError& e);

// The program's own check of the libraries mapped in its process, which holds the contract
// compiled into the program: why a library that `handle` binds (itself, and each library
// it links as the loader bound them) is refused, "" when each carries it; `library` is set
// to the refused one, as the loader names it. Once set, it is asked each time a library is
// taken for creation (opened, or brought in by another), and a refusal refuses that library
// as a library of another contract is refused.
using MappedLibrariesCheck = std::string (*)(void* handle, std::string* library);
void SetMappedLibrariesCheck(MappedLibrariesCheck check);

// The factory a library exports. Returns false for an unknown class.
using FactoryFn = bool (*)(const char* className, ComPtr* out);
constexpr const char* kFactorySymbol = "VelmarCreateObject";

[[noreturn]] void RaiseCannotCreate(const std::string& progId, const std::string& why);

template <class I>
std::shared_ptr<I> CreateObjectAs(const std::string& progId) {
  auto obj = CreateObject(progId);
  auto p = std::dynamic_pointer_cast<I>(obj);
  if (!p) RaiseCannotCreate(progId, "the object does not offer the interface asked for");
  return p;
}

}  // namespace vel

// In one .cpp of a plug-in library (this also stamps the library with the contract version):
//   VELMAR_EXPORT_FACTORY({"clsSetup", [] { return std::make_shared<clsSetup>(); }},
//                         {"clsSupport", [] { return std::make_shared<clsSupport>(); }})
#include <functional>
#include <utility>
#include <vector>
namespace vel::detail {
using Maker = std::pair<const char*, std::function<ComPtr()>>;
bool Dispatch(const std::vector<Maker>& makers, const char* className, ComPtr* out);
}  // namespace vel::detail

#define VELMAR_EXPORT_FACTORY(...)                                                       \
  VELMAR_CONTRACT_STAMP()                                                                \
  extern "C" __attribute__((visibility("default"))) bool VelmarCreateObject(            \
      const char* className, ::vel::ComPtr* out) {                                       \
    static const std::vector<::vel::detail::Maker> makers{__VA_ARGS__};                  \
    return ::vel::detail::Dispatch(makers, className, out);                              \
  }
