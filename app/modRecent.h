#pragma once
// The list of the four setup files used last, kept in [Recent] of the settings file
// ("Count", "File1" .. "File4", most recent first), and the shortened form of a path that
// the File menu shows.
#include <string>
#include <vector>

namespace vel {

constexpr int kMaxRecentFiles = 4;

// Puts `path` first in the list when it names an existing file (moving it up when it is
// listed already, dropping the oldest when the list is full) and rewrites the list without
// the entries whose files have gone. Entries past the fourth existing one are ignored.
// False, with errno saying why and the file as it was, when the file cannot be written.
bool AddRecentFile(const std::string& path);

// The entries the menu shows: "File1" .. "File<Count>" (at most four) as stored, whether
// or not the files still exist.
std::vector<std::string> RecentFiles();

// The stored entry k (1-based), "" when missing.
std::string RecentFile(int k);

// A path cut to at most maxLength characters (20 when maxLength is below 13) by keeping
// the file name and as many folders before it as fit: ".../Measureme../Channel Setups/
// North.vms". The head is always "...": there is one file-system tree, so the drive that
// the head would name is never another one. A name too long to fit is cut in its middle
// ("A very long set..he north region.vms"); a name whose extension alone leaves no room
// is cut in its middle together with its extension.
std::string ShortenPath(const std::string& path, int maxLength);

}  // namespace vel
