/*
 * Cuts a reply of flat pairs into text cells and tells whether such a reply can be read. Both
 * paths split alike, but filling does not check for numbers, so the check has to be asked
 * separately.
 */
#include "driver/core/KorPairTable.h"

#include <algorithm>

#include "driver/core/KorNumbers.h"
#include "platform/runtime/Runtime.h"

namespace vel::driver {

namespace {

std::string_view Unquoted(std::string_view reply) {
  if (!reply.empty() && reply.front() == '"') reply.remove_prefix(1);
  if (!reply.empty() && reply.back() == '"') reply.remove_suffix(1);
  return reply;
}

}  // namespace

// Seven rows give at most 15 parts; without the extra one, cell 14 would swallow all further
// fields.
std::vector<std::string> PairTable::Fields(std::string_view reply) const {
  // One part more than the table uses holds the rest of the reply unsplit.
  return rt::Split(Unquoted(reply), ",", static_cast<int>(mCells.size()) + 1);
}

void PairTable::Fill(std::string_view reply) {
  const int used = static_cast<int>(mCells.size());
  const std::vector<std::string> fields = Fields(reply);
  // 13 fields for 14 cells blank the whole table, so old and new readings never mix.
  const bool complete = static_cast<int>(fields.size()) >= used;
  for (int i = 0; i < used; ++i) {
    mCells[i] = complete ? rt::Trim(fields[i]) : std::string();
    if (mCells[i].empty()) mCells[i] = "---";
  }
}

bool PairTable::Takes(std::string_view reply) const {
  // Tested after unquoting, so a reply of quotes alone is refused too; its empty field would
  // otherwise read as 0.
  if (Unquoted(reply).empty()) return false;
  const std::vector<std::string> fields = Fields(reply);
  const size_t used = std::min(fields.size(), mCells.size());
  for (size_t i = 0; i < used; ++i)
    if (!ReadCame([&] { FieldNumber(fields[i]); })) return false;
  return true;
}

}  // namespace vel::driver
