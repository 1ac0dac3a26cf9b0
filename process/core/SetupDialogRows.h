#pragma once
// What a setup dialog's channel and parameter pages show of a setup, and what their OK
// writes back, as plain rows: the channel texts as the channel list shows them, and the
// parameter rows (caption, type, three marks) in display order.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "process/core/ChannelSort.h"
#include "process/core/SetupModel.h"

namespace vel::process {

// ---- channel list ----

// The text of a channel frequency in the list (MHz, seven decimals, the user's decimal
// character) and of a frequency the OK check has put on its grid.
std::string ChannelFrequencyText(double mhz);
std::string CheckedFrequencyText(double mhz);
// Symbol rates and the default symbol rate (MSymb/s, seven decimals).
std::string SymbolRateText(double msymb);

// Channels 1..ListSize: user field, frequency text, third column as `third` writes it.
std::vector<ChannelTexts> ReadChannelRows(const SetupModel& setup,
                                          const std::function<std::string(int32_t)>& third);
// ListSize = the row count, then each row: Frequency (the text read as a number),
// UserField, and the third column through `third` (channel number, text).
void WriteChannelRows(SetupModel& setup, const std::vector<ChannelTexts>& rows,
                      const std::function<void(int32_t, const std::string&)>& third);

// ---- parameter list ----

struct ParameterRow {
  std::string Caption;
  int32_t Data = 0;  // the type; 0 for a row without one
  std::array<bool, 3> Marks{};  // MP_MEASURE, MP_DISPLAY, MP_SAVE
};

// Display positions 1..Count: the type at each position, its caption (the RF level with
// its unit) and its three switches. A type above the family's last one, or a position
// that names no type of the table, gives a row without a type (data 0).
std::vector<ParameterRow> ReadParameterRows(const SetupModel& setup);
// Count = the row count; each row without a type takes the next free type number after
// the family's last type, in list order; then Order, Caption and the three switches of
// every position.
void WriteParameterRows(SetupModel& setup, const std::vector<ParameterRow>& rows);

}  // namespace vel::process
