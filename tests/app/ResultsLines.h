#pragma once
// Reading a results file the program wrote: which there are, and the fields of a line.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/Runtime.h"

namespace vel::test {

// The names of the results files (".csv" in any case) in `folder`.
inline std::vector<std::string> ResultsFiles(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (rt::UCase(e.path().extension().string()) == ".CSV") out.push_back(e.path().filename().string());
  return out;
}

// The fields of the results-file line that begins with the quoted caption.
inline std::vector<std::string> FieldsOf(const std::string& file, const std::string& caption) {
  std::istringstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("\"" + caption + "\",", 0) != 0) continue;
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
      fields.push_back(f.size() >= 2 && f.front() == '"' ? f.substr(1, f.size() - 2) : f);
    return fields;
  }
  return {};
}

}  // namespace vel::test
