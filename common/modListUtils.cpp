/*
 * Searches a list from entry 0 and stops at the first match, so duplicates give the lowest
 * position and an empty list gives -1.
 */
#include "common/modListUtils.h"

#include "platform/runtime/Runtime.h"

namespace vel {

int16_t FindItemByText(const IListControl& combo, const std::string& text) {
  const int n = combo.ListCount();
  for (int i = 0; i < n; ++i)
    if (combo.List(i) == text) return rt::CheckedInt16(i);
  return -1;
}

int16_t FindItemByData(const IListControl& combo, int32_t data) {
  const int n = combo.ListCount();
  for (int i = 0; i < n; ++i)
    if (combo.ItemData(i) == data) return rt::CheckedInt16(i);
  return -1;
}

}  // namespace vel
