#include "process/core/SetupDialogRows.h"

#include <algorithm>

#include "common/modFormat.h"
#include "common/modLocaleInfo.h"

namespace vel::process {

std::string ChannelFrequencyText(double mhz) { return FormatInvariant(mhz, "###.0000000", true); }
std::string CheckedFrequencyText(double mhz) { return FormatInvariant(mhz, "###0.0000000", true); }
std::string SymbolRateText(double msymb) { return FormatInvariant(msymb, "#0.0000000", true); }

std::vector<ChannelTexts> ReadChannelRows(const SetupModel& setup,
                                          const std::function<std::string(int32_t)>& third) {
  std::vector<ChannelTexts> rows;
  for (int32_t i = 1; i <= setup.ListSize(); ++i)
    rows.push_back({setup.UserField(i), ChannelFrequencyText(setup.Frequency(i)), third(i)});
  return rows;
}

void WriteChannelRows(SetupModel& setup, const std::vector<ChannelTexts>& rows,
                      const std::function<void(int32_t, const std::string&)>& third) {
  const auto n = static_cast<int32_t>(rows.size());
  setup.setListSize(n);
  for (int32_t r = 1; r <= n; ++r) {
    const ChannelTexts& texts = rows[static_cast<size_t>(r - 1)];
    setup.setFrequency(r, ValInvariant(texts[1]));
    setup.setUserField(r, texts[0]);
    third(r, texts[2]);
  }
}

std::vector<ParameterRow> ReadParameterRows(const SetupModel& setup) {
  const int32_t last = setup.Traits().Last;
  const int32_t count = setup.Count();
  std::vector<ParameterRow> rows;
  for (int32_t j = 1; j <= count; ++j) {
    const int32_t k = setup.Order(static_cast<int16_t>(j));
    ParameterRow row;
    // A file may name a position's type as 0 or beyond the table; such a row is shown
    // without a caption and gets a new type on OK, rather than failing the dialog.
    if (k >= 1 && k <= count) {
      const auto t = static_cast<int16_t>(k);
      row.Caption = setup.Caption(t);
      for (int a = 0; a < 3; ++a) row.Marks[static_cast<size_t>(a)] = setup.Parameter(a, t);
      row.Data = k > last ? 0 : k;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void WriteParameterRows(SetupModel& setup, const std::vector<ParameterRow>& rows) {
  const int32_t last = setup.Traits().Last;
  const auto count = static_cast<int32_t>(rows.size());
  // Rows without a type are numbered from last + 1; the table must hold the highest
  // number given out, which it does unless the dialog lost typed rows on the way.
  int32_t untyped = 0;
  for (const ParameterRow& r : rows) untyped += r.Data == 0 ? 1 : 0;
  setup.setCount(std::max(count, last + untyped));
  int32_t next = last;
  for (int32_t p = 1; p <= count; ++p) {
    const ParameterRow& row = rows[static_cast<size_t>(p - 1)];
    const int32_t t = row.Data == 0 ? ++next : row.Data;
    const auto type = static_cast<int16_t>(t);
    setup.setOrder(static_cast<int16_t>(p), type);
    setup.setCaption(type, row.Caption);
    for (int a = 0; a < 3; ++a) setup.setParameter(a, type, row.Marks[static_cast<size_t>(a)]);
  }
}

}  // namespace vel::process
