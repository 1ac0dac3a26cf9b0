#include "driver/core/KorReply.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/error/VelError.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

struct PrefixRule {
  std::string_view starts;
  std::string_view stored;
};

// First rule that matches wins: "UNDER" before "UND", so that "UNDER" is never read as
// "UND" followed by "ER".
constexpr std::array<PrefixRule, 8> kPrefixRules{{
    {"<", "<"},
    {">", ">"},
    {"*", "*"},
    {"---", "---"},
    {"UNDER", "UNDER"},
    {"UND", "UNDER"},
    {"OVER", "OVER"},
    {"NORF", "NORF"},
}};

}  // namespace

SplitReplyResult SplitReply(std::string_view reply) {
  SplitReplyResult out;
  std::string_view text = reply;
  if (!text.empty() && text.front() == '"') text.remove_prefix(1);
  if (!text.empty() && text.back() == '"') text.remove_suffix(1);

  // The prefix is looked for before any trimming: a reply that begins with a blank has none.
  for (const auto& rule : kPrefixRules) {
    if (text.substr(0, rule.starts.size()) == rule.starts) {
      out.prefix = std::string(rule.stored);
      out.status = true;
      text.remove_prefix(rule.starts.size());
      break;
    }
  }

  if (auto open = text.find('('); open != std::string_view::npos) {
    out.postfix = std::string(TrimBlanks(text.substr(open)));
    text = text.substr(0, open);
  }
  out.value = std::string(TrimBlanks(text));
  if (out.prefix.empty() && out.value.empty()) out.prefix = "---";
  return out;
}

bool WordAlone(const SplitReplyResult& reply) { return reply.status && reply.value.empty(); }

bool SaysNoValue(const SplitReplyResult& reply) {
  if (WordAlone(reply)) return true;
  return reply.status && (reply.prefix == "---" || reply.prefix == "UNDER" || reply.prefix == "OVER" ||
                          reply.prefix == "NORF");
}

std::vector<std::string_view> SplitWords(std::string_view text, std::string_view delimiter) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  if (delimiter.empty()) return {text};
  for (size_t at = 0;;) {
    const size_t hit = text.find(delimiter, at);
    out.push_back(text.substr(at, hit == std::string_view::npos ? std::string_view::npos : hit - at));
    if (hit == std::string_view::npos) return out;
    at = hit + delimiter.size();
  }
}

double BerNumber(const SplitReplyResult& reply) {
  if (reply.value.empty() && reply.status && reply.prefix == "---" && reply.postfix.empty()) return 0;
  const std::string& count = reply.postfix;
  if (reply.value.empty() || count.size() < 2 || count.back() != ')' || count.find(')') != count.size() - 1)
    RaiseRuntime(rt::TypeMismatch);
  return ReplyNumber(reply);
}

double ReplyNumber(const SplitReplyResult& reply) {
  if (WordAlone(reply)) return 0;
  if (const std::optional<double> number = rt::LeadingNumber(reply.value)) return *number;
  RaiseRuntime(rt::TypeMismatch);
}

}  // namespace vel::driver
