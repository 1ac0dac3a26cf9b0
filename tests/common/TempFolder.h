#pragma once
// A fresh folder under $TMPDIR for one test, removed with everything in it afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <algorithm>
#include <utility>
#include <vector>

namespace vel::test {

class TempFolder {
 public:
  TempFolder() : TempFolder(Resolved(std::filesystem::temp_directory_path()), 0) {}
  // A fresh folder for Unix-domain sockets, whose paths the system takes up to 107 bytes:
  // under $TMPDIR where a socket's path there fits, else under /tmp.
  static TempFolder ForSockets() {
    const std::filesystem::path base = Resolved(std::filesystem::temp_directory_path());
    return TempFolder(base.string().size() + 40 <= 107 ? base : Resolved("/tmp"), 0);
  }
  TempFolder(TempFolder&& other) noexcept : mPath(std::move(other.mPath)), mOwned(other.mOwned) {
    other.mOwned = false;
  }
  // A folder that another process made and removes: this one only works in it.
  explicit TempFolder(std::string existing) : mPath(std::move(existing)), mOwned(false) {}
  ~TempFolder() {
    if (!mOwned) return;
    std::error_code ec;
    std::filesystem::permissions(mPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(mPath, ec);
  }
  const std::string& Path() const { return mPath; }
  std::string operator/(const std::string& name) const { return mPath + "/" + name; }

  // Writes bytes exactly as given (no line-end translation).
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(*this / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Names in the folder, sorted.
  std::string Listing() const {
    std::string out;
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(mPath)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (auto& n : names) out += n + " ";
    return out;
  }

 private:
  // The folder's path with its links resolved, as the program writes a folder's path into
  // its resume entry: a TMPDIR reached through a link reads back as the folder it reaches.
  static std::filesystem::path Resolved(const std::filesystem::path& base) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(base, ec);
    return ec ? base : resolved;
  }
  TempFolder(const std::filesystem::path& base, int) {
    std::string tmpl = (base / "velcommon-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    mPath = made ? made : tmpl;
  }

  std::string mPath;
  bool mOwned = true;
};

}  // namespace vel::test
