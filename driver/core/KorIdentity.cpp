#include "driver/core/KorIdentity.h"

#include "driver/core/KorNumbers.h"
#include "driver/core/KorReply.h"

#include "platform/error/ErrorService.h"
#include "platform/error/VelError.h"
#include "platform/eventlog/ChronelLog.h"
#include "platform/runtime/Runtime.h"
#include "platform/trasso/Trasso.h"

namespace vel::driver {
namespace {

// Event-log category of error messages: the probe's expected refusals stay out of it.
constexpr int32_t kErrorMessages = 4;

struct MaskToken {
  uint32_t mask;
  const char* text;
};

// Note bits 0x10 and 0x20: "KOR-P5" comes before "KOR-P3".
constexpr MaskToken kMaskTokens[] = {
    {0x1, "KOR-P8,"},     {0x2, "EAMOD,"},     {0x4, "RB,"},          {0x8, "AD,"},
    {0x10, "KOR-P5,"},    {0x20, "KOR-P3,"},   {0x40, "KOR-P9,"},     {0x80, "KOR-P15,"},
    {0x100, "KOR-P18,"},  {0x200, "KOR-P12,"}, {0x400, "KOR-P21,"},   {0x800, "KOR-P16,"},
    {0x1000, "KOR-P33,"}, {0x2000, "KOR-S6,"}, {0x4000, "KOR-S7,"},   {0x8000, "KOR-S9,"},
    {0x7F0000, "EXTMEM,"}, {0x1000000, "KOR-S14,"}, {0x2000000, "EXTREF,"},
};

// A reply came for the read and could not be read (trasso::UnreadableReply among the
// failure's causes, or a reply too long for the port), and the receiver named no error for
// it.
bool CameUnreadable(const std::exception& e) {
  bool unread = false;
  bool named = false;
  trasso::ForEachCause(e, [&](const std::exception* level) {
    if (dynamic_cast<const trasso::UnreadableReply*>(level)) {
      unread = true;
    } else if (const auto* said = dynamic_cast<const trasso::ReceiverNamedError*>(level)) {
      if (!said->CausedByTheLink()) named = true;
    } else if (const auto* error = dynamic_cast<const VelError*>(level)) {
      if (error->Number() == trasso::kErrReplyTooLong) unread = true;
    }
    return true;
  });
  return unread && !named && !trasso::IsCommunicationFault(e);
}

}  // namespace

std::string IdentityField(const std::string& identity, int index) {
  if (identity.empty() || index < 0) return std::string();
  const std::vector<std::string> fields = rt::Split(identity, ",");
  return static_cast<size_t>(index) < fields.size() ? fields[static_cast<size_t>(index)] : std::string();
}

std::string OptionMaskTokens(int32_t lngMask) {
  const auto mask = static_cast<uint32_t>(lngMask);
  std::string list;
  for (const auto& t : kMaskTokens)
    if (mask & t.mask) list += t.text;
  return list;
}

std::optional<int32_t> ReadOptionMask(const std::string& answer) {
  // The answer begins with a decimal number that ends there: at the text's end, a blank, a
  // "," or a ";". A number run on into letters or digits of another form ("0x10", "16h") is
  // not the mask that its first digits would give.
  const std::string text = rt::Trim(answer);
  auto digits = [&](size_t& at) {
    const size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - from;
  };
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  size_t mantissa = digits(at);
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits(at);
  }
  if (mantissa == 0) return std::nullopt;
  if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
    size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (digits(exponent) > 0) at = exponent;
  }
  if (at < text.size() && text[at] != ' ' && text[at] != ',' && text[at] != ';') return std::nullopt;
  try {
    // The number is the span measured, not what follows its end ("5 6" is 5, "1 e3" 1).
    const int32_t mask = rt::CLng(ReadNumber(std::string_view(text).substr(0, at)));
    if (mask < 0) return std::nullopt;
    return mask;
  } catch (const VelError&) {
    return std::nullopt;  // past the 32-bit range (6)
  }
}

bool IsIdentity(const std::string& reply) {
  // The four texts, none of them empty (IEEE 488.2 writes "0" for a serial number or
  // firmware level the instrument does not report, never nothing); texts after the fourth
  // are the receiver's own and read past.
  const std::string identity = SplitReply(reply).value;
  if (identity.empty()) return false;
  const std::vector<std::string> fields = rt::Split(identity, ",");
  if (fields.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (rt::Trim(fields[i]).empty()) return false;
  return true;
}

void ProbeSawFilters(std::string& list, const std::vector<SawProbe>& probes, const SawFilterAccess& saw) {
  IChronelLog log;
  ErrorService errors;
  // The user's "Error Messages" choice is put back as it was, not switched on.
  const bool blnLogged = log.CategoryEnabled(kErrorMessages);
  auto restoreLog = [&] {
    try {
      log.setCategoryEnabled(kErrorMessages, blnLogged);
    } catch (...) {
    }
  };
  auto saidPast = [&](const std::string& words, const std::exception_ptr& cause) {
    if (saw.readPast) saw.readPast(words, cause);
  };

  int32_t lngFound = 0;
  // The filter in use was read: it is put back at the end.
  bool blnFound = true;
  bool blnSwitch = true;
  try {
    log.setCategoryEnabled(kErrorMessages, false);
    try {
      lngFound = saw.read();
    } catch (const std::exception& e) {
      // A setting that came and could not be read tells nothing of the filters fitted: the
      // probes find them. The filter in use, never read, is not written back.
      if (!CameUnreadable(e)) throw;
      blnFound = false;
      saidPast("The SAW filter in use could not be read: the probes go on and do not put it back",
               std::current_exception());
    }
    blnSwitch = errors.Switch();
    errors.setSwitch(false);
  } catch (const std::exception& e) {
    restoreLog();
    // A filter setting that could not be read for want of an answer tells nothing; one
    // the receiver refused skips the probes.
    if (trasso::IsCommunicationFault(e)) throw;
    return;
  }
  auto restoreSwitch = [&] {
    try {
      errors.setSwitch(blnSwitch);
    } catch (...) {
    }
  };

  // A filter that is not fitted is refused (the receiver names an error), reads back
  // otherwise or reads back as nothing the driver knows; a probe that told nothing (a
  // time-out, a lost link) ends the probing.
  auto refused = [](const std::exception& e) {
    if (trasso::IsCommunicationFault(e)) throw;
    return false;
  };
  // The first read-back of the probe under way that could not be read: it says why the
  // probe's token is left out.
  std::exception_ptr unreadBack;
  auto readsBack = [&](int32_t bandwidth) {
    try {
      return saw.read() == bandwidth;
    } catch (const std::exception& e) {
      if (!unreadBack && CameUnreadable(e)) unreadBack = std::current_exception();
      return refused(e);
    }
  };
  auto fitted = [&](int32_t bandwidth) {
    try {
      saw.write(bandwidth);
    } catch (const std::exception& e) {
      return refused(e);
    }
    return readsBack(bandwidth);
  };
  // Each read-back of a pair counts on its own; a selection refused reads nothing back.
  auto pairFitted = [&](const SawProbe& probe) {
    bool found = false;
    for (const int32_t selected : {probe.bandwidth, probe.orBandwidth}) {
      try {
        saw.write(selected);
      } catch (const std::exception& e) {
        refused(e);
        continue;
      }
      const bool first = readsBack(probe.bandwidth);
      const bool second = readsBack(probe.orBandwidth);
      found = found || first || second;
    }
    return found;
  };
  // Only a probe that told nothing ends the probing (a time-out, a link closed): the filter
  // found before is then not written back, for the write would only wait out the time-out
  // again or fail; the next check probes from whatever filter the receiver then has. On
  // every other path it is, when it was read.
  try {
    for (const auto& probe : probes) {
      unreadBack = nullptr;
      if (probe.orBandwidth != 0 ? pairFitted(probe) : fitted(probe.bandwidth)) {
        list += probe.token;
        list += ",";
      } else if (unreadBack) {
        saidPast("The SAW filter probe leaves out " + std::string(probe.token) + ": its read-back could not be read",
                 unreadBack);
      }
    }
  } catch (...) {
    restoreSwitch();
    restoreLog();
    throw;
  }

  restoreSwitch();
  try {
    if (blnFound) saw.write(lngFound);
  } catch (...) {
    restoreLog();
    throw;
  }
  restoreLog();
}

}  // namespace vel::driver
