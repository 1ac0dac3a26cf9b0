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

std::string_view Unquoted(std::string_view reply) {
  if (!reply.empty() && reply.front() == '"') reply.remove_prefix(1);
  if (!reply.empty() && reply.back() == '"') reply.remove_suffix(1);
  return reply;
}

SplitReplyResult SplitReply(std::string_view reply) {
  SplitReplyResult out;
  std::string_view text = Unquoted(reply);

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

std::string ReportText(std::string_view reply) {
  SplitReplyResult split = SplitReply(reply);
  if (split.status && split.prefix == "---") return std::string(Unquoted(reply));
  return std::move(split.value);
}

bool WordAlone(const SplitReplyResult& reply) { return reply.status && reply.value.empty(); }

bool OpensWithNoValue(const SplitReplyResult& reply) {
  return reply.status && (reply.prefix == "---" || reply.prefix == "UNDER" || reply.prefix == "OVER" ||
                          reply.prefix == "NORF");
}

bool SaysNoValue(const SplitReplyResult& reply) { return WordAlone(reply) || OpensWithNoValue(reply); }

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
  // The count of bits "(...)" that ends the reply: the postfix, closed at its end and only there.
  const std::string& count = reply.postfix;
  const bool counted = count.size() >= 2 && count.back() == ')' && count.find(')') == count.size() - 1;
  if (reply.value.empty()) {
    // The receiver's word for no value in place of the ratio: "---" alone, or any such word
    // with its count ("--- (0/10)", "NORF (3/10)").
    if (OpensWithNoValue(reply) && (counted || (count.empty() && reply.prefix == "---"))) return 0;
    RaiseRuntime(rt::TypeMismatch);
  }
  if (!counted) RaiseRuntime(rt::TypeMismatch);
  return ReplyNumber(reply);
}

double ReplyNumber(const SplitReplyResult& reply) {
  if (WordAlone(reply)) return 0;
  if (const std::optional<double> number = rt::LeadingNumber(reply.value)) return *number;
  RaiseRuntime(rt::TypeMismatch);
}

}  // namespace vel::driver
