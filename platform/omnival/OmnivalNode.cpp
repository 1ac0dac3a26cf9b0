/*
 * Builds trees of named nodes, resolves dotted keys in them and checks values against a node's
 * list. Find searches the children first and then retries with the node's own name taken off the
 * key; Item turns a miss into an error. setValue and DisplayValue use the list as it stands at the
 * call, so replacing a list does not recheck the stored value. Nodes are shared, so a group added
 * under two parents is one object with one value.
 */
#include "platform/omnival/OmnivalNode.h"

#include <strings.h>

#include "platform/error/VelError.h"

namespace vel {
namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// The lengths are compared first, so a name that is only the beginning of the other does not
// match.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool StartsWithName(const std::string& key, const std::string& name) {
  // The dot straight after the name is required: "General.RS232" starts with "General", but
  // "GeneralX.RS232" and "General" alone do not.
  return key.size() > name.size() && key[name.size()] == '.' &&
         ::strncasecmp(key.data(), name.data(), name.size()) == 0;
}

}  // namespace

std::shared_ptr<IOmnivalNode> NewOmnivalNode() { return std::make_shared<IOmnivalNode>(); }

std::vector<IOmnivalNode::Entry> IOmnivalNode::ParseList(const std::string& list) {
  std::vector<Entry> out;
  if (list.empty()) return out;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    std::string part = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    auto eq = part.find('=');
    if (eq == std::string::npos) {
      out.push_back({Trim(part), Trim(part)});
    } else {
      // Only the first "=" splits and the value keeps its blanks: "Port= a=b" gives the display
      // text "Port" and the value " a=b".
      out.push_back({Trim(part.substr(0, eq)), part.substr(eq + 1)});
    }
    // The text after the last comma is an entry even when it is empty, so "A,B," gives three
    // entries.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

void IOmnivalNode::InitGroup(const std::string& name, int32_t code1, int32_t code2, const std::string& list,
                             const std::string&) {
  mName = name;
  mIsGroup = true;
  mCode1 = code1;
  mCode2 = code2;
  mList = list;
}

std::shared_ptr<IOmnivalNode> IOmnivalNode::AddItem(const std::string& name, int32_t code1, int32_t code2,
                                                    const std::string& list, const std::string&) {
  auto item = NewOmnivalNode();
  item->mName = name;
  item->mCode1 = code1;
  item->mCode2 = code2;
  item->mList = list;
  mIsGroup = true;
  mChildren.push_back(item);
  return item;
}

void IOmnivalNode::AddGroup(const std::shared_ptr<IOmnivalNode>& group, int32_t, int32_t) {
  if (!group) return;
  mIsGroup = true;
  mChildren.push_back(group);
}

std::shared_ptr<IOmnivalNode> IOmnivalNode::FindChild(const std::string& key) {
  for (auto& c : mChildren)
    if (SameName(c->mName, key)) return c;
  // Names may hold dots themselves: descend through every child whose name is a prefix.
  for (auto& c : mChildren) {
    if (StartsWithName(key, c->mName)) {
      // A miss below one child does not end the search; the next child whose name is also a prefix
      // gets its turn.
      if (auto hit = c->FindChild(key.substr(c->mName.size() + 1))) return hit;
    }
  }
  return nullptr;
}

std::shared_ptr<IOmnivalNode> IOmnivalNode::Find(const std::string& key) {
  if (auto hit = FindChild(key)) return hit;
  if (StartsWithName(key, mName)) {
    if (auto hit = FindChild(key.substr(mName.size() + 1))) return hit;
  }
  if (!mName.empty() && SameName(key, mName)) return shared_from_this();
  return nullptr;
}

std::shared_ptr<IOmnivalNode> IOmnivalNode::Item(const std::string& key) {
  if (auto hit = Find(key)) return hit;
  throw VelError(kOmnivalNoSuchItem, "Omnival.Item",
                 "There is no parameter \"" + key + "\" in \"" + mName + "\"");
}

void IOmnivalNode::setValue(int32_t, int32_t, const Variant& value) {
  if (mList.empty()) {
    mValue = value;
    return;
  }
  const std::string text = value.ToString();
  // A list that is exactly the value's text: a driver hands a port its own value that
  // way, and a host name or socket path with "," or "=" in it must go across unchanged.
  if (text == mList) { mValue = Variant(text); return; }
  const std::string trimmed = Trim(text);
  auto entries = ParseList(mList);
  // Display texts go before values: with the list "1=2,2=1" the text "2" stores "1". Letter case
  // is ignored only in the last pass, so an exact match wins over one that differs in case.
  for (const auto& e : entries)
    if (e.display == trimmed) { mValue = Variant(e.value); return; }
  for (const auto& e : entries)
    if (e.value == text) { mValue = Variant(e.value); return; }
  for (const auto& e : entries)
    if (SameName(e.display, trimmed)) { mValue = Variant(e.value); return; }
  // Nothing has been assigned on the way here, so the node keeps its previous value.
  throw VelError(kOmnivalInvalidValue, "Omnival.Value",
                 "\"" + text + "\" is not one of the values of \"" + mName + "\"");
}

std::string IOmnivalNode::DisplayValue() const {
  const std::string v = mValue.ToString();
  for (const auto& e : ParseList(mList))
    if (e.value == v) return e.display;
  return v;
}

}  // namespace vel
