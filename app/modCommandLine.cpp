/*
 * Turns the argument list into one text, then strips that text step by step down to a setup file's
 * path.
 */
#include "app/modCommandLine.h"

#include "app/clsApp.h"
#include "platform/runtime/Runtime.h"

namespace vel {
namespace {

// Removes the first standalone occurrence of `word` (upper case) from `text`.
void RemoveSwitch(std::string& text, const std::string& word) {
  // The index found in this copy is used to erase from `text`, so upper-casing must keep every
  // byte's position.
  const std::string upper = rt::UCase(text);
  size_t at = 0;
  while ((at = upper.find(word, at)) != std::string::npos) {
    const bool startOk = at == 0 || upper[at - 1] == ' ';
    const size_t end = at + word.size();
    const bool endOk = end == upper.size() || upper[end] == ' ' || upper[end] == '"';
    if (startOk && endOk) {
      text.erase(at, word.size());
      return;
    }
    ++at;
  }
}

}  // namespace

std::string JoinCommandLine(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) out += ' ';
    out += argv[i];
  }
  return out;
}

std::string CommandLineFile(const std::string& commandLine) {
  std::string text = commandLine;
  // With `/wq "/tmp/a b.vms"` the switch goes first, the trim then brings the quote to the front,
  // and /tmp/a b.vms remains.
  RemoveSwitch(text, "/WQ");
  RemoveSwitch(text, "/ZWM");
  text = rt::Trim(text);
  if (!text.empty() && text.front() == '"') text.erase(0, 1);
  if (!text.empty() && text.back() == '"') text.pop_back();
  text = rt::Trim(text);
  if (text.find('~') != std::string::npos) text = GetLongFilename(text);
  return text;
}

}  // namespace vel
