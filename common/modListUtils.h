#pragma once
// Positions of entries in a drop-down list or list box, looked up by their text or by
// the number attached to them. The dialogs pass their Qt controls through the adapters
// of common/qt/QtListControls.h.
#include <cstdint>
#include <string>

namespace vel {

// What the look-ups need of a list control; entries are numbered from 0.
class IListControl {
 public:
  virtual ~IListControl() = default;
  virtual int ListCount() const = 0;
  virtual std::string List(int index) const = 0;
  virtual int32_t ItemData(int index) const = 0;
};

// The first entry whose text equals `text` exactly (case counts); -1 when none does.
int16_t FindItemByText(const IListControl& combo, const std::string& text);
// The first entry whose item data equals `data`; -1 when none does.
int16_t FindItemByData(const IListControl& combo, int32_t data);

}  // namespace vel
