#pragma once
// Parameter nodes: groups of named items with values and value lists, addressed by
// dotted keys ("General.RS232.Baud Rate"). The driver's settings tree and each
// transport port's settings group are built from these.
//
// A value list is one text of entries joined by ",": "display=value", or an entry
// without "=" that is its own display text and value. A blank after a comma belongs to
// the display text (" RS232"); display texts are matched with such blanks trimmed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Variant.h"
#include "platform/error/VelError.h"

namespace vel {

// Error raised for a key that names no node and for a value that fits no entry of the list.
constexpr int32_t kOmnivalNoSuchItem = vbObjectError + 1101;
constexpr int32_t kOmnivalInvalidValue = vbObjectError + 1102;

class IOmnivalNode : public std::enable_shared_from_this<IOmnivalNode> {
 public:
  struct Entry {
    std::string display;  // blanks trimmed
    std::string value;
  };

  IOmnivalNode() = default;

  // The node becomes the group of that name.
  void InitGroup(const std::string& name, int32_t code1, int32_t code2, const std::string& list,
                 const std::string& extra);
  // A new child item of that name; the codes are kept as given.
  std::shared_ptr<IOmnivalNode> AddItem(const std::string& name, int32_t code1, int32_t code2,
                                        const std::string& list, const std::string& extra);
  // The group becomes a child under its own name (shared, not copied).
  void AddGroup(const std::shared_ptr<IOmnivalNode>& group, int32_t a = -1, int32_t b = -1);

  // The node named by a dotted key from this node, or by a direct child's name; the key
  // may begin with this node's own name. Raises kOmnivalNoSuchItem when none matches.
  std::shared_ptr<IOmnivalNode> Item(const std::string& key);
  // As Item, nullptr in place of the error.
  std::shared_ptr<IOmnivalNode> Find(const std::string& key);

  std::string Name(int32_t a = 0, int32_t b = -1) const { return mName; }
  bool IsGroup() const { return mIsGroup; }
  int32_t Code1() const { return mCode1; }
  int32_t Code2() const { return mCode2; }

  const std::string& List() const { return mList; }
  void setList(const std::string& list) { mList = list; }

  // The value side of the selected entry, or without a list the value set.
  Variant Value(int32_t a = -1, int32_t b = -1) const { return mValue; }
  // A display text of the list stores its value; a value of the list is stored as it
  // is; a text equal to the whole list is stored as it is; without a list any value is
  // stored. Anything else raises kOmnivalInvalidValue.
  void setValue(int32_t a, int32_t b, const Variant& value);
  void setValue(const Variant& value) { setValue(-1, -1, value); }

  // The display text of the stored value (the value itself when the list has no entry for it).
  std::string DisplayValue() const;

  bool Flag() const { return mFlag; }
  void setFlag(bool value) { mFlag = value; }

  // Enumeration of the direct children, in the order they were added.
  const std::vector<std::shared_ptr<IOmnivalNode>>& Children() const { return mChildren; }

  static std::vector<Entry> ParseList(const std::string& list);

 private:
  std::shared_ptr<IOmnivalNode> FindChild(const std::string& key);

  std::string mName;
  bool mIsGroup = false;
  int32_t mCode1 = 0;
  int32_t mCode2 = 0;
  std::string mList;
  Variant mValue;
  bool mFlag = false;
  std::vector<std::shared_ptr<IOmnivalNode>> mChildren;
};

// Creation: an empty node.
std::shared_ptr<IOmnivalNode> NewOmnivalNode();

}  // namespace vel
