// The identity, options, standard and state members every family's driver shares from
// the core, against the scripted port, for each family.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "platform/trasso/Trasso.h"
#include "tests/family/driver/FamilyDrivers.h"

namespace vel::test {
namespace {

using namespace vel::driver::types;

template <class F>
class SharedIdentity : public FamilyTest<F> {
 protected:
  std::string Prefix() { return this->driver.Prefix().ToString(); }
};
TYPED_TEST_SUITE(SharedIdentity, AllFamilies);

// Family Ax clears its alarm register with a sequence of its own.
template <class F>
class SharedAlarmRegister : public SharedIdentity<F> {};
using AlarmRegisterFamilies = ::testing::Types<BxFamily, CxFamily, DxFamily, ExFamily, ZxFamily>;
TYPED_TEST_SUITE(SharedAlarmRegister, AlarmRegisterFamilies);

// ---------------------------------------------------------------- identity and options

TYPED_TEST(SharedIdentity, IdentityFields) {
  struct Case {
    const char* reply;
    const char* maker;
    const char* model;
    const char* serial;
    const char* firmware;
  };
  const Case cases[] = {
      {"QADMON,KOR,100123/004,5.02", "QADMON", "KOR", "100123/004", "5.02"},
      {"\"QADMON,KOR,100123/004,5.02\"", "QADMON", "KOR", "100123/004", "5.02"},
      {"QADMON, KOR, 100123/004, 5.02", "QADMON", " KOR", " 100123/004", " 5.02"},
      {"QADMON,KOR,100123/004,4.50 (beta)", "QADMON", "KOR", "100123/004", "4.50"},
      {"QADMON,KOR,1,5.05,extra", "QADMON", "KOR", "1", "5.05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("reply [") + c.reply + "]");
    this->Use(FakePort::Script{kErrOk, {"*IDN?", c.reply}});
    this->driver.mblnIdentityValid = false;
    EXPECT_EQ(this->driver.SerialNumber(), c.serial);  // asks once
    EXPECT_EQ(this->driver.Manufacturer(), c.maker);
    EXPECT_EQ(this->driver.ModelNumber(), c.model);
    EXPECT_EQ(this->driver.FirmwareVersion(), c.firmware);
    EXPECT_TRUE(this->driver.mblnIdentityValid);
    EXPECT_TRUE(this->port->done());
  }
}

// A reply that is no identity (an empty line, line noise, fewer than its four texts) is
// asked for again: line noise once, and the next reply is read. One at every try fails the
// read, which says what came and keeps nothing.
TYPED_TEST(SharedIdentity, AReplyThatIsNoIdentityIsAskedAgain) {
  for (const std::string bad : {"", "#?x!~", "QADMON,KOR", "\"\""}) {
    SCOPED_TRACE("reply [" + bad + "]");
    this->Use(Wire().ask("*IDN?", bad).ask("*IDN?", "QADMON,KOR,100123/004,5.02"));
    this->driver.mblnIdentityValid = false;
    EXPECT_EQ(this->driver.FirmwareVersion(), "5.02");
    EXPECT_TRUE(this->port->done());

    this->Use(Wire().unread("*IDN?", bad));
    this->driver.mblnIdentityValid = false;
    try {
      this->driver.FirmwareVersion();
      ADD_FAILURE() << "no error";
    } catch (const VelError& e) {
      EXPECT_EQ(e.Description(), "Get FirmwareVersion failed");
      EXPECT_FALSE(trasso::IsCommunicationFault(e));
      EXPECT_EQ(trasso::WhatHappened(e),
                "Get FirmwareVersion failed: The reply to *IDN? could not be read: \"" + bad + "\"");
    }
    EXPECT_FALSE(this->driver.mblnIdentityValid);
    EXPECT_TRUE(this->port->done());
  }
}

TYPED_TEST(SharedIdentity, IdentityFailures) {
  // The receiver signalled the failure: a failed command through Identity, the fields'
  // own failed query through IDriverIdentify.
  this->Use(Wire().refused("*IDN?"));
  ExpectRaises([&] { this->driver.Identity(); }, TypeParam::kIdentitySignalled, this->Src("Identity"),
               "Get Identity failed.  Error : " + kReceiverError);
  // Nothing was kept: the next read asks again.
  this->Use(Wire().ask("*IDN?", "QADMON,KOR,100123/004,5.05"));
  EXPECT_EQ(this->driver.SerialNumber(), "100123/004");
  EXPECT_EQ(this->driver.FirmwareVersion(), "5.05");
  EXPECT_TRUE(this->port->done());
  this->driver.mblnIdentityValid = false;
  this->Use(Wire().refused("*IDN?"));
  ExpectRaises([&] { this->driver.Manufacturer(); }, kQueryFailed, this->Src("IDriverIdentify_Manufacturer"),
               "Get Manufacturer failed");
  EXPECT_TRUE(this->port->done());

  // 40006 passes Identity unchanged, and becomes the field's own failure.
  const VelError dropped = FakePort::Dropped();
  this->Use(FakePort::Script{kErrOk, FakePort::Raise("*IDN?", dropped)});
  ExpectRaises([&] { this->driver.Identity(); }, dropped.Number(), dropped.Source(), dropped.Description());
  this->Use(FakePort::Script{kErrOk, FakePort::Raise("*IDN?", dropped)});
  ExpectRaises([&] { this->driver.ModelNumber(); }, kQueryFailed, this->Src("IDriverIdentify_ModelNumber"),
               "Get ModelNumber failed");
  EXPECT_FALSE(this->driver.mblnIdentityValid);

  // Off-line with nothing stored.
  typename TestFixture::State offline;
  ExpectRaises([&] { offline.Identity(); }, kQueryFailed, this->Src("Identity"), "Get Identity failed");
  ExpectRaises([&] { offline.FirmwareVersion(); }, kQueryFailed, this->Src("IDriverIdentify_FirmwareVersion"),
               "Get FirmwareVersion failed");
  ExpectRaises([&] { offline.SerialNumber(); }, kQueryFailed, this->Src("IDriverIdentify_SerialNumber"),
               "Get SerialNumber failed");

  // A stop stores nothing.
  this->Use(FakePort::Script{kErrOk, {"*IDN?", "QADMON,KOR,1,5.05"}});
  this->driver.mstrIdentity = "old";
  this->run.Stop();
  EXPECT_EQ(this->driver.Identity(), "");
  EXPECT_FALSE(this->driver.mblnIdentityValid);
  EXPECT_EQ(this->driver.mstrIdentity, "old");
}

TYPED_TEST(SharedIdentity, OptionReadFailuresAndStop) {
  // Every failure of the query is the member's plain failure, without the receiver's text.
  this->Use(FakePort::Script{kErrOk, FakePort::Raise("READ:INFO:DATA?", FakePort::Error(trasso::kErrDeviceError, "x"))});
  ExpectRaises([&] { this->driver.InstalledHardware(); }, kQueryFailed, this->Src("IDriverIdentify_InstalledHardware"),
               "Get InstalledHardware failed");
  EXPECT_TRUE(this->port->done());
  this->Use(FakePort::Script{kErrOk, FakePort::Raise("READ:INFO:DATA?", FakePort::Dropped())});
  ExpectRaises([&] { this->driver.InstalledHardware(); }, kQueryFailed, this->Src("IDriverIdentify_InstalledHardware"),
               "Get InstalledHardware failed");

  // A stop during the query returns the empty text and stores nothing.
  this->Use(FakePort::Script{kErrOk, {"READ:INFO:DATA?", "1"}});
  this->driver.mstrInstalledHardware = "old";
  this->run.Stop();
  EXPECT_EQ(this->driver.InstalledHardware(), "");
  EXPECT_FALSE(this->driver.mblnInstalledHardwareValid);
  EXPECT_EQ(this->driver.mstrInstalledHardware, "old");
  EXPECT_TRUE(this->port->done());
}

// ---------------------------------------------------------------- standard

// The switch of the standard reads nothing: the queue read after it names its refusal, but
// not what a lost line causes there (an input buffer overrun, a query interrupted or left
// unterminated, a queue overflow).
TYPED_TEST(SharedIdentity, TheSwitchIsRefusedOnlyByAnErrorNamedForIt) {
  const std::pair<std::string, bool> rows[] = {
      {kNoErrorText(), false},
      {"-363,\"Input buffer overrun\"", false},
      {"-410,\"Query INTERRUPTED\"", false},
      {"-420,\"Query UNTERMINATED\"", false},
      {"-350,\"Queue overflow\"", false},
      {"#?x!~", false},
      {kReceiverError, true},
      {"-224,\"Illegal parameter value\"", true},
  };
  for (const auto& [said, refused] : rows) {
    SCOPED_TRACE(said);
    this->Use(FakePort::Script{{"SYST:ERR?", said}});
    if (refused) {
      ExpectRaises([&] { this->driver.ConfirmMode(); }, kCommandFailed, this->Src("Mode"),
                   "Let Mode failed.  Error : " + said);
    } else {
      EXPECT_NO_THROW(this->driver.ConfirmMode());
    }
    EXPECT_TRUE(this->port->done());
  }
}

TYPED_TEST(SharedIdentity, ModeGetMapsTheFifteenWords) {
  this->Use(FakePort::Script{kErrOk, {"SYST:MODE?", "ATSC"}, kErrOk, {"SYST:MODE?", "\"DVBT\""}});
  EXPECT_EQ(this->driver.Mode(), korATSC);
  EXPECT_EQ(this->driver.Mode(), korDVBT);
  EXPECT_TRUE(this->port->done());
}

TYPED_TEST(SharedIdentity, AnUnknownModeIsReportedWithTheReply) {
  this->UseRule([](const std::string& cmd) -> std::optional<std::string> {
    return cmd == "SYST:ERR?" ? std::string(kNoErrorText()) : "ATSC2";  // contains "ATSC": accepted at once
  });
  ExpectRaises([&] { this->driver.Mode(); }, kInvalid, this->Src("Mode"),
               "Device reported an unrecognised mode (ATSC2)");
}

TYPED_TEST(SharedIdentity, OffLineTheModeGetFailsWithItsPlainText) {
  typename TestFixture::State offline;
  ExpectRaises([&] { offline.Mode(); }, kQueryFailed, this->Src("Mode"), "Get Mode failed");
  EXPECT_EQ(offline.Prefix().ToString(), "---");
}

// ---------------------------------------------------------------- reference, signal, alarm register

TYPED_TEST(SharedIdentity, ReferenceLockedReadsTheReplyAsItCame) {
  const std::pair<const char*, bool> cases[] = {
      {"0", true}, {"1", false}, {"1.0", false}, {" 0", true}, {"\"1\"", false}, {"\"0\"", true}};
  for (const auto& [reply, locked] : cases) {
    SCOPED_TRACE(reply);
    this->driver.mstrPrefix = "*";
    this->Use(Wire().ask("SENS:REF:UNL?", reply));
    EXPECT_EQ(this->driver.ReferenceLocked(), locked);
    EXPECT_EQ(this->Prefix(), "*");  // neither preset nor parsed
    EXPECT_TRUE(this->port->done());
  }
  // "2" holds neither expected word: asked for again, then refused.
  this->UseRule(Always("2"));
  ExpectRaises([&] { this->driver.ReferenceLocked(); }, kInvalid, this->Src("ReferenceLocked"),
               "Device reported an unrecognised equalizer setting (2)");
  EXPECT_EQ(Sent(*this->port, "SENS:REF:UNL?"), 11);
  // "10" holds both expected words, "1X" one of them; out of its quotes each is neither
  // state, asked for again like a reply without the words.
  for (const char* reply : {"\"10\"", "1X"}) {
    SCOPED_TRACE(reply);
    this->Use(Wire().unread("SENS:REF:UNL?", reply));
    ExpectRaises([&] { this->driver.ReferenceLocked(); }, kInvalid, this->Src("ReferenceLocked"),
                 std::string("Device reported an unrecognised equalizer setting (") + reply + ")");
    EXPECT_EQ(this->Prefix(), "*");
    EXPECT_TRUE(this->port->done());
  }

  // A reply with neither word, or none at all, is asked for again and then refused: it
  // never passes for a locked reference.
  for (const char* reply : {"NO REF", ""}) {
    SCOPED_TRACE(reply);
    this->UseRule(Always(reply));
    ExpectRaises([&] { this->driver.ReferenceLocked(); }, kInvalid, this->Src("ReferenceLocked"),
                 std::string("Device reported an unrecognised equalizer setting (") + reply + ")");
    EXPECT_EQ(Sent(*this->port, "SENS:REF:UNL?"), 11);
  }

  this->Use(Wire().refused("SENS:REF:UNL?"));
  ExpectRaises([&] { this->driver.ReferenceLocked(); }, kQueryFailed, this->Src("ReferenceLocked"),
               "Get ReferenceLocked failed.  Error : " + kReceiverError);
  this->run.Stop();
  this->Use(Wire().ask("SENS:REF:UNL?", "0"));
  EXPECT_FALSE(this->driver.ReferenceLocked());
  EXPECT_TRUE(this->port->done());
}

TYPED_TEST(SharedIdentity, StateSignalIsTrueOnlyForOk) {
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"OK", true, ""},          {"OVER", false, "OVER"}, {"UNDER", false, "UNDER"},
      {"UNDER 20", false, "UNDER"}, {"NORF", false, "NORF"}, {"\"OK\"", true, ""},
  };
  for (const auto& [reply, ok, prefix] : cases) {
    SCOPED_TRACE(reply);
    this->Use(Wire().ask(TypeParam::kStateSignalQuery, reply));
    EXPECT_EQ(this->driver.StateSignal(), ok);
    EXPECT_EQ(this->Prefix(), prefix);
    EXPECT_TRUE(this->port->done());
  }
  // Another letter case holds none of the words: asked for again, and at every try it is no
  // state of the receiver's, which fails the read in place of reading no signal.
  this->UseRule(Always("ok"));
  ExpectRaises([&] { this->driver.StateSignal(); }, kQueryFailed, this->Src("StateSignal"), "Get StateSignal failed");
  EXPECT_EQ(Sent(*this->port, TypeParam::kStateSignalQuery), 11);
}

TYPED_TEST(SharedAlarmRegister, AlarmRegisterClearWaitsThreeSecondsAndReportsEveryFailureAsItsOwn) {
  this->Use(Wire().cmd(TypeParam::kAlarmReset).refused(TypeParam::kAlarmReset));
  this->driver.mstrPrefix = "*";
  this->driver.AlarmRegisterClear();
  EXPECT_EQ(this->Waited(), 3);
  EXPECT_EQ(this->Prefix(), "*");
  ExpectRaises([&] { this->driver.AlarmRegisterClear(); }, kCommandFailed, this->Src("AlarmRegisterClear"),
               "AlarmRegisterClear method failed.  Error : " + kReceiverError);
  EXPECT_EQ(this->Waited(), 3);
  EXPECT_TRUE(this->port->done());
  this->Use(FakePort::Script{kErrOk, FakePort::Raise(TypeParam::kAlarmReset, FakePort::Dropped())});
  ExpectRaises([&] { this->driver.AlarmRegisterClear(); }, kCommandFailed, this->Src("AlarmRegisterClear"),
               "AlarmRegisterClear method failed");
  EXPECT_TRUE(this->port->done());
}

}  // namespace
}  // namespace vel::test
