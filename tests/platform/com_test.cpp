#include <gtest/gtest.h>

#include "platform/com/ComObject.h"
#include "platform/com/Variant.h"
#include "platform/error/ErrorService.h"
#include "tests/platform/TestThing.h"

using namespace vel;

TEST(CreateObject, FindsClassInLibraryBesideTheProgram) {
  auto thing = CreateObjectAs<ITestThing>("VelfaceTest.clsThing");
  ASSERT_TRUE(thing);
  EXPECT_EQ(thing->Hello(), "hello from clsThing");
}

TEST(CreateObject, UnknownLibraryOrClassRaises429) {
  for (const char* id : {"NoSuch.clsThing", "VelfaceTest.clsNoSuch", "NoDot", "../x.clsThing", ""}) {
    try {
      CreateObject(id);
      FAIL() << id;
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), 429) << id;
      EXPECT_NE(e.Description().find(id), std::string::npos) << e.Description();
    }
  }
}

TEST(ErrorService, RaiseCarriesEveryValueAndSwitchIsShared) {
  ErrorService a, b;
  try {
    a.Raise(static_cast<int32_t>(0x800407D4u), "clsKorCx.MeasureRfLevel", "Get MeasureRfLevel failed", "h.hlp", 7);
    FAIL();
  } catch (const VelError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()), 0x800407D4u);
    EXPECT_EQ(e.Number(), vbObjectError + 2004);
    EXPECT_EQ(e.Source(), "clsKorCx.MeasureRfLevel");
    EXPECT_EQ(e.Description(), "Get MeasureRfLevel failed");
    EXPECT_EQ(e.HelpFile(), "h.hlp");
    EXPECT_EQ(e.HelpContext(), 7);
  }
  bool saved = a.Switch();
  a.setSwitch(false);
  EXPECT_FALSE(b.Switch());
  b.setSwitch(saved);
  EXPECT_EQ(a.Switch(), saved);
}

TEST(Variant, ConversionsFollowTheRuntime) {
  EXPECT_EQ(Variant(true).ToString(), "True");
  EXPECT_EQ(Variant(int16_t(6)).ToString(), "6");
  EXPECT_EQ(Variant(2.5).ToInteger(), 2);
  EXPECT_EQ(Variant(3.5).ToInteger(), 4);
  EXPECT_EQ(Variant("-1").ToDouble(), -1);
  EXPECT_TRUE(Variant("-1") == Variant(int16_t(-1)));
  EXPECT_FALSE(Variant("abc") == Variant(0));
  try {
    Variant(40000).ToInteger();
    FAIL();
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), 6);
  }
  try {
    Variant("abc").ToDouble();
    FAIL();
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), 13);
  }
}
