#include "driver/core/KorPairTable.h"

#include "platform/runtime/Runtime.h"

namespace vel::driver {

void PairTable::Fill(std::string_view reply) {
  if (!reply.empty() && reply.front() == '"') reply.remove_prefix(1);
  if (!reply.empty() && reply.back() == '"') reply.remove_suffix(1);
  // One part more than the table uses holds the rest of the reply unsplit.
  const int used = static_cast<int>(mCells.size());
  const std::vector<std::string> fields = rt::Split(reply, ",", used + 1);
  const bool complete = static_cast<int>(fields.size()) >= used;
  for (int i = 0; i < used; ++i) {
    mCells[i] = complete ? rt::Trim(fields[i]) : std::string();
    if (mCells[i].empty()) mCells[i] = "---";
  }
}

}  // namespace vel::driver
