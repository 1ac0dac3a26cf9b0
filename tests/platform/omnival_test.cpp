#include <gtest/gtest.h>

#include "platform/error/VelError.h"
#include "platform/omnival/OmnivalNode.h"

using namespace vel;

namespace {
// The shape of a driver's settings tree.
std::shared_ptr<IOmnivalNode> Tree() {
  auto root = NewOmnivalNode();
  root->InitGroup("General", 4, 3, "", "");
  root->AddItem("Remote Control", 1, 2,
                "GPIB=Trasso.clsGPIB, RS232=Trasso.clsComm, TCP/IP=Trasso.clsEthernet, GUI=Trasso.clsGUI", "")
      ->setValue(-1, -1, "GPIB");
  root->AddItem("Log Messages", 1, 2, "Yes=-1,No=0", "")->setValue(-1, -1, "Yes");
  auto rs = NewOmnivalNode();
  rs->InitGroup("RS232", 4, 3, "", "");
  rs->AddItem("Comm Port", 1, 2, "COM1=1,COM3=3", "")->setValue(-1, -1, "COM1");
  rs->AddItem("Baud Rate", 1, 2, "1200=1200,19200=19200", "")->setValue(-1, -1, "19200");
  root->AddGroup(rs, -1, -1);
  auto gpib = NewOmnivalNode();
  gpib->InitGroup("GPIB", 4, 3, "", "");
  gpib->AddItem("Primary Address", 1, 4, "", "")->setValue(-1, -1, int16_t(6));
  root->AddGroup(gpib, -1, -1);
  return root;
}
}  // namespace

TEST(Omnival, ValuesByDisplayTextOrValue) {
  auto root = Tree();
  EXPECT_EQ(root->Item("Remote Control")->Value(-1, -1).ToString(), "Trasso.clsGPIB");
  EXPECT_TRUE(root->Item("Log Messages")->Value(-1, -1) == Variant(-1));
  EXPECT_EQ(root->Item("RS232.Comm Port")->Value(-1, -1).ToString(), "1");
  // a blank after the comma belongs to the display text
  root->Item("Remote Control")->setValue(-1, -1, "RS232");
  EXPECT_EQ(root->Item("Remote Control")->Value().ToString(), "Trasso.clsComm");
  EXPECT_EQ(root->Item("Remote Control")->DisplayValue(), "RS232");
  root->Item("Remote Control")->setValue(-1, -1, "Trasso.clsEthernet");
  EXPECT_EQ(root->Item("Remote Control")->Value().ToString(), "Trasso.clsEthernet");
  root->Item("Log Messages")->setValue(-1, -1, "No");
  EXPECT_TRUE(root->Item("Log Messages")->Value() == Variant(0));
  // without a list, any value; the 16-bit integer stays one
  EXPECT_EQ(root->Item("GPIB.Primary Address")->Value().type(), Variant::Type::Integer);
  // a list that is just the value's text accepts that value
  auto pa = root->Item("GPIB.Primary Address");
  pa->setList("6");
  pa->setValue(-1, -1, int16_t(6));
  EXPECT_EQ(pa->Value().ToString(), "6");
}

// Going on-line, a driver sets each port item's list to the text of its own value and
// then that value: every text must go across unchanged, also one with "," "=" or blanks.
TEST(Omnival, AListThatIsTheValuesTextTakesThatTextUnchanged) {
  auto port = NewOmnivalNode();
  port->InitGroup("GUI", 4, 3, "", "");
  auto item = port->AddItem("Socket Path", 1, 4, "", "");
  for (const char* text : {"/tmp/kor,1=a.sock", " 10.0.0.5", "a=b", "x,", "6"}) {
    SCOPED_TRACE(text);
    item->setList(text);
    ASSERT_NO_THROW(item->setValue(-1, -1, Variant(text)));
    EXPECT_EQ(item->Value(-1, -1).ToString(), text);
  }
}

TEST(Omnival, DottedKeysMayStartWithTheNodesOwnName) {
  auto root = Tree();
  auto a = root->Item("General.RS232.Baud Rate");
  auto b = root->Item("RS232.Baud Rate");
  EXPECT_EQ(a, b);
  EXPECT_EQ(root->Item("RS232")->Item("Baud Rate"), a);
  EXPECT_EQ(root->Item("general.rs232.baud rate"), a);
  EXPECT_EQ(root->Item("RS232")->Name(0, -1), "RS232");
  ASSERT_EQ(root->Children().size(), 4u);
  EXPECT_EQ(root->Children()[2]->Name(), "RS232");
}

TEST(Omnival, UnknownKeyOrValueRaises) {
  auto root = Tree();
  EXPECT_THROW(root->Item("RS232.Nope"), VelError);
  EXPECT_EQ(root->Find("Nope"), nullptr);
  try {
    root->Item("RS232.Comm Port")->setValue(-1, -1, "COM9");
    FAIL();
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), kOmnivalInvalidValue);
  }
  EXPECT_EQ(root->Item("RS232.Comm Port")->Value().ToString(), "1");
}
