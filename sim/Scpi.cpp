/*
 * Turns command text into lookup keys and parts, and builds reply text, with functions that keep
 * no state between calls. A header is trimmed and upper-cased before its nodes are shortened,
 * because the vowel test knows only capitals. Message units and parameters share one quote-aware
 * splitter, which differs between them in the separator and in whether empty parts survive.
 */
#include "sim/Scpi.h"

#include <cctype>

namespace vel::sim {

std::string Trim(const std::string& text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

std::string Upper(const std::string& text) {
  std::string out = text;
  // The cast to unsigned char matters: toupper is undefined for negative values other than EOF.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

namespace {

bool IsVowel(char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; }

std::string ShortNode(const std::string& node) {
  size_t digits = node.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(node[digits - 1]))) --digits;
  std::string letters = node.substr(0, digits);
  std::string suffix = node.substr(digits);
  if (letters.empty()) return node;
  for (char c : letters) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return node;
  }
  // "LEVEL1" arrives here as "LEVEL" and "1"; its fourth letter is a vowel, so the result is
  // "LEV1".
  if (letters.size() >= 4) letters = IsVowel(letters[3]) ? letters.substr(0, 3) : letters.substr(0, 4);
  return letters + suffix;
}

std::vector<std::string> SplitOutsideQuotes(const std::string& text, char separator, bool keepEmpty) {
  std::vector<std::string> parts;
  std::string current;
  bool quoted = false;
  for (char c : text) {
    // The quotes stay in the part for Unquote to remove. A doubled quote flips the state twice,
    // and an unclosed one keeps the rest in one part.
    if (c == '"') quoted = !quoted;
    if (c == separator && !quoted) {
      std::string part = Trim(current);
      if (keepEmpty || !part.empty()) parts.push_back(part);
      current.clear();
    } else {
      current += c;
    }
  }
  std::string part = Trim(current);
  if (keepEmpty || !part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

std::string CanonicalHeader(const std::string& header) {
  std::string h = Upper(Trim(header));
  while (!h.empty() && h.back() == '?') h.pop_back();
  while (!h.empty() && h.front() == ':') h.erase(h.begin());
  if (!h.empty() && h.front() == '*') return h;
  std::string key;
  size_t start = 0;
  // "<=" lets a trailing colon yield a last empty node, so "A:" stays distinct from "A".
  while (start <= h.size()) {
    size_t colon = h.find(':', start);
    if (colon == std::string::npos) colon = h.size();
    if (!key.empty()) key += ':';
    key += ShortNode(h.substr(start, colon - start));
    start = colon + 1;
  }
  return key;
}

std::vector<std::string> SplitUnits(const std::string& line) { return SplitOutsideQuotes(line, ';', false); }

std::vector<std::string> SplitParams(const std::string& args) {
  // Without this check, blank text would give one empty parameter instead of none.
  if (Trim(args).empty()) return {};
  return SplitOutsideQuotes(args, ',', true);
}

std::string Unquote(const std::string& text) {
  // The size test stops a lone quote from counting as both ends.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

std::string ErrorEntry(int code, const std::string& text) {
  return std::to_string(code) + ",\"" + text + "\"";
}

std::string DefiniteBlock(const std::string& bytes) {
  // Twelve bytes give the length "12", whose own size is 2, so the block starts "#212".
  std::string length = std::to_string(bytes.size());
  return "#" + std::to_string(length.size()) + length + bytes;
}

}  // namespace vel::sim
