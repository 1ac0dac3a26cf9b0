#pragma once
// The receiver's identity fields and its installed options: the option mask of
// "READ:INFO:DATA?" and the SAW filter probe, read the same way by every family whose
// receivers report them so.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel::driver {

// Field `index` (from 0) of the identity cut at every ","; "" when there are fewer
// fields. Fields are returned as they are, blanks included.
std::string IdentityField(const std::string& identity, int index);

// The tokens of an option mask in the receivers' order, each followed by ",". Any of the
// seven memory bits 0x10000 to 0x400000 gives "EXTMEM," once; bit 0x800000 and the
// bits from 0x4000000 up give nothing.
std::string OptionMaskTokens(int32_t lngMask);

// The option mask of a "READ:INFO:DATA?" answer as it came (no reply parser): its leading
// decimal number, blanks skipped, rounded half to even to a whole number from 0 to
// 2^31 - 1; the number ends the text or is followed by a blank, "," or ";". Nothing for
// any other answer: a text that does not begin with a number (an empty line, line noise),
// a number run on into another form ("0x10"), or a mask with bit 31 set, which is out of
// the signed 32-bit range written unsigned (2181124097) and negative written signed (-5):
// the same bits are read one way.
std::optional<int32_t> ReadOptionMask(const std::string& answer);

// The reply of "*IDN?" is the receiver's identity when, passed through the reply parser,
// it holds the four texts maker, model, serial number and firmware version, separated by
// "," and none of them empty (texts after them are read past): an empty line, line noise,
// ",,," or a reply of three texts is none.
bool IsIdentity(const std::string& reply);

// One SAW filter probe: the bandwidth written (and expected back) and its token.
// With `orBandwidth` the token stands for either of two filters: the probe writes
// `bandwidth`, then `orBandwidth`, reading the filter back twice after each, and finds
// the pair when a first read-back names `bandwidth` or a second names `orBandwidth`.
struct SawProbe {
  int32_t bandwidth;
  std::string_view token;
  int32_t orBandwidth = 0;
};

// The driver's SAW filter setting (its StatusSawFilterBW let and get), and where a read the
// probe went on past is kept (KorDriver::KeepReadPast): its words over the failure of the
// read, which names the query and what came.
struct SawFilterAccess {
  std::function<int32_t()> read;
  std::function<void(int32_t)> write;
  std::function<void(const std::string& words, const std::exception_ptr& cause)> readPast;
};

// Writes each probe's bandwidth in turn and appends its token and "," to `list` when
// the filter reads back as written; a probe the receiver refuses (naming an error), that
// reads back otherwise, or whose read-back the driver cannot read only leaves its token
// out, the last said through `readPast`. A probe that told nothing (a failure that
// trasso::IsCommunicationFault calls so: a time-out, silent or late, a lost link) is
// raised, and the list is then not to be used. Error messages are kept out of the event
// log and the error service's switch is False while the probe runs; both are put back as
// they were, on every path. The filter found before is written back at the end, unless a
// probe told nothing: a failure of that write is raised (after the event log is put back).
// A filter in use that came past reading (a reply at every try that the driver cannot
// read) is said through `readPast`; the probes follow, and nothing is written back. When
// the preparation fails otherwise (the receiver refuses the filter's read, the error
// service fails) nothing is probed and nothing is written; that failure is raised when it
// told nothing.
void ProbeSawFilters(std::string& list, const std::vector<SawProbe>& probes, const SawFilterAccess& saw);

}  // namespace vel::driver
