/*
 * Keeps the recent-files list in the settings file and shortens paths for display. No list is held
 * in memory: each call opens the settings afresh, and AddRecentFile reads the old list, reorders
 * it and writes it back in one batch. ShortenPath is independent of the list and works on the text
 * of the path alone.
 */
#include "app/modRecent.h"

#include <algorithm>

#include "app/modSettings.h"
#include "common/clsIniFile.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/Profile.h"

namespace vel {
namespace {

constexpr const char* kRecent = "Recent";

int16_t ReadCount(clsIniFile& ini) {
  try {
    return ini.GetInt("Count", 0);
  } catch (const VelError&) {
    return 0;  // a hand-edited count beyond 16 bits
  }
}

// Middle cut of `name` to `room` characters: the first half, "..", the rest from the end.
std::string MiddleCut(const std::string& name, int room) {
  if (room < 0) room = 0;
  // The ".." comes on top of `room`: for a room of 10 the result is 5 + 2 + 5 = 12 characters.
  const int h = static_cast<int>(rt::Round(room / 2.0));
  return rt::Left(name, h) + ".." + rt::Right(name, std::max(0, room - h));
}

}  // namespace

bool AddRecentFile(const std::string& path) {
  clsIniFile ini = NewSettingsIniFile();
  ini.setSectionName(kRecent);
  const int16_t count = ReadCount(ini);
  std::vector<std::string> list;
  int noted = -1;
  for (int k = 1; k <= count && static_cast<int>(list.size()) < kMaxRecentFiles; ++k) {
    std::string entry = ini.GetString("File" + std::to_string(k), "");
    if (!ini.Exists(entry)) continue;
    // An index into the compacted list, not the stored number, since entries of vanished files are
    // skipped.
    if (entry == path) noted = static_cast<int>(list.size());
    list.push_back(std::move(entry));
  }
  if (ini.Exists(path)) {
    if (noted >= 0) {
      list.erase(list.begin() + noted);
    } else if (static_cast<int>(list.size()) >= kMaxRecentFiles) {
      list.pop_back();
    }
    list.insert(list.begin(), path);
  }
  // One rewrite of the file: a list that cannot be written stays as it was, whole.
  ProfileBatch file(ini.FullPath());
  // Count is what ends the list: a higher-numbered entry left from a longer list is not cleared
  // here, but the loops bounded by Count no longer reach it.
  file.Write(kRecent, "Count", std::to_string(list.size()));
  for (size_t i = 0; i < list.size(); ++i) file.Write(kRecent, "File" + std::to_string(i + 1), list[i]);
  return file.Commit();
}

std::vector<std::string> RecentFiles() {
  clsIniFile ini = NewSettingsIniFile();
  ini.setSectionName(kRecent);
  const int16_t count = ReadCount(ini);
  std::vector<std::string> out;
  for (int k = 1; k <= std::min<int>(count, kMaxRecentFiles); ++k)
    out.push_back(ini.GetString("File" + std::to_string(k), ""));
  return out;
}

std::string RecentFile(int k) {
  clsIniFile ini = NewSettingsIniFile();
  ini.setSectionName(kRecent);
  return ini.GetString("File" + std::to_string(k), "");
}

std::string ShortenPath(const std::string& path, int maxLength) {
  if (maxLength < 13) maxLength = 20;
  const int length = static_cast<int>(path.size());
  if (length <= maxLength) return path;

  std::vector<std::string> parts = rt::Split(path, "/");
  if (parts.empty()) return path;
  const int n = static_cast<int>(parts.size()) - 1;
  std::string name = parts[static_cast<size_t>(n)];
  std::string tail;
  const std::vector<std::string> pieces = rt::Split(name, ".");
  if (pieces.size() > 1) {
    const std::string& extension = pieces.back();
    name.erase(name.size() - extension.size() - 1);
    tail = "." + extension;
  }
  const std::string head = "...";
  // With maxLength 20, a 15-character extension part needs 15 + 3 + 3 = 21, so it is not kept
  // whole.
  if (maxLength - (static_cast<int>(tail.size() + head.size()) + 3) < 0) {
    // The extension alone leaves no room: the name is cut together with it.
    name = parts[static_cast<size_t>(n)];
    tail.clear();
  }

  // Works from the file name back towards the root, growing `tail` until a part no longer fits.
  for (int i = n; i >= 0; --i) {
    const std::string& part = i == n ? name : parts[static_cast<size_t>(i)];
    // The 3 stands for the "/" and the ".." that a cut part needs. For "/home/user/Channel
    // Setups/North.vms" and maxLength 28, the name fits, the next room is 28 - (10 + 3 + 3) = 12,
    // and the result is ".../Channel Setu../North.vms", exactly 28 characters.
    const int room = maxLength - static_cast<int>(tail.size() + head.size() + 3);
    const int size = static_cast<int>(part.size());
    if (size < room) {
      tail = "/" + part + tail;
    } else if (i == n) {
      return head + "/" + MiddleCut(part, room) + tail;
    } else if (size == room) {
      return head + "/" + part + tail;
    } else {
      return head + "/" + rt::Left(part, std::max(0, room)) + ".." + tail;
    }
  }
  return head + tail;
}

}  // namespace vel
