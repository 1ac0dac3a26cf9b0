// The Cx plug-in against the simulated receiver in the window's snapshot: what the receiver
// answers in the hardware check, and in the receiver's configuration and the channels after
// it, is judged as its answer, never as a communication fault, and a check judges only what
// it read itself.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/frmMain.h"
#include "app/frmOptions.h"
#include "interfaces/IDriver.h"
#include "platform/com/ComObject.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Clock.h"
#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/app/AppFixture.h"

namespace vel {
namespace {

class CheckAnswer : public test::AppFixture {
 protected:
  void SetUp() override {
    if (const std::string notFound = test::PluginsNotFound({"Cx"}); !notFound.empty()) GTEST_SKIP() << notFound;
    port = server->ListenTcp();
    server->Start();
  }
  void TearDown() override { SetPumpEvents({}); }

  std::unique_ptr<frmMain> Window() {
    WriteSettingsAndDemo("Cx", 14, port, "demo.vms");
    auto w = std::make_unique<frmMain>();
    setMainWindow(w.get());
    w->Form_Load(home / "demo.vms");
    EXPECT_TRUE(w->HasProcessObjects());
    return w;
  }
  void Close(std::unique_ptr<frmMain>& w) {
    setMainWindow(nullptr);
    w.reset();
  }

  // The connection test of the Options dialog over a Cx setup of its own, its TCP/IP route
  // set to the simulated receiver.
  void TestTheConnection(frmOptions& d, clsOptions& record) {
    d.Options = &record;
    d.Driver = QueryInterface<IDriver>(CreateObject("VelprocCx.clsSetup"));
    d.Form_Activate();
    d.cmbRemoteControl->setCurrentIndex(d.cmbRemoteControl->findText("TCP/IP"));
    d.txtRemoteHost->setText("127.0.0.1");
    d.txtRemotePort->setText(QString::number(port));
    d.cmdTest_Click(2);
  }

  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }

  ScopedVirtualClock clock;
  sim::Receiver rx{"Cx"};
  std::unique_ptr<sim::Server> server = std::make_unique<sim::Server>(rx);
  uint16_t port = 0;
};

// A first snapshot reads firmware 5.05 and options with "EXTMEM" (KOR-P8, KOR-P33, KOR-S7,
// EXTMEM, EXTREF): measured. The second finds firmware 4.50 and an option mask with bit 31 set, past
// the 32-bit range the mask is read in: the options are unread, an answer, so the firmware
// rule does not take the first check's "EXTMEM" (4.50 would fail it) and the standard's
// option is missing. No communication fault, no upgrade asked for.
TEST_F(CheckAnswer, AMaskPastThe32BitRangeIsAnAnswerAndTheOptionsReadBeforeAreNotJudged) {
  auto w = Window();
  rx.Query("SIM:IDN QADMON,KOR,100123/004,5.05");
  rx.Query("SIM:OPTIONS 33640449");
  w->Snapshot();
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
  ASSERT_TRUE(boxes.empty()) << boxes.front().text;

  rx.Query("SIM:IDN QADMON,KOR,100123/004,4.50");
  rx.Query("SIM:OPTIONS 2181124097");
  ::testing::internal::CaptureStderr();
  w->Snapshot();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(w->StatusPanel(1), "Hardware options missing");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Current Mode setting is not supported by hardware.");
  // The line says what came.
  EXPECT_NE(err.find("velmar: step skipped: Get InstalledHardware failed: The reply to READ:INFO:DATA? could not be "
                     "read: \"2181124097\"\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(w->RxFirmware(), "4.50");
  Close(w);
}

// A receiver of firmware 4.30 that refuses the options query, naming an error in its queue once
// the query has gone unanswered: the refusal is its answer, the query is not asked again, and
// the check gives the firmware verdict. The skipped step says what the receiver named, not
// the wait for a reply that it answered by refusing.
TEST_F(CheckAnswer, ARefusedOptionsQueryIsAskedOnceAndTheFirmwareVerdictFollows) {
  auto w = Window();
  rx.Query("SIM:IDN QADMON,KOR,100123/004,4.30");
  rx.Query("SIM:FAULT REJECT READ:INFO:DATA?");
  ::testing::internal::CaptureStderr();
  w->Snapshot();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(w->StatusPanel(1), "Incorrect firmware version");
  EXPECT_NE(err.find("velmar: step skipped: Get InstalledHardware failed: -200,\"Execution error\"\n"),
            std::string::npos)
      << err;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Please upgrade Kor firmware to version 4.48 or later\r\n\r\n"
            "The required files are included on the Velmar CD-ROM");
  EXPECT_EQ(rx.Count("READ:INFO:DATA?"), 1);
  Close(w);
}

// An identity that could not be read at any try (an empty line, garbage every time): the
// firmware rule fails with the identity unread, and no upgrade is asked for. The skipped
// step says what came.
TEST_F(CheckAnswer, AnIdentityUnreadableAtEveryTryIsNoFirmwareToUpgrade) {
  auto w = Window();
  for (const std::string reply : {"", "#?x!~"}) {
    SCOPED_TRACE("[" + reply + "]");
    boxes.clear();
    rx.Query("SIM:REPLY *IDN?," + reply);
    ::testing::internal::CaptureStderr();
    w->Snapshot();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(w->StatusPanel(1), "Incorrect firmware version");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The receiver's identity could not be read");
    EXPECT_NE(err.find("The reply to *IDN? could not be read: \"" + reply + "\""), std::string::npos) << err;
  }
  Close(w);
}

// A step that told nothing says what happened on the link, also where the step's own error
// names only the step: the options read, the link closed by the receiver as it answered.
TEST_F(CheckAnswer, AStepThatToldNothingSaysWhatHappenedOnTheLink) {
  auto w = Window();
  rx.Query("SIM:FAULT DROP READ:INFO:DATA?,1");
  ::testing::internal::CaptureStderr();
  w->Snapshot();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(w->StatusPanel(1), "Measurement aborted due to communication fault");
  const std::string closed = "The link to 127.0.0.1:" + std::to_string(port) + " was closed by the receiver";
  EXPECT_NE(err.find("velmar: step skipped: Get InstalledHardware failed: " + closed), std::string::npos) << err;
  Close(w);
}

// The receiver's configuration after a check that passed, its route read answered: a word
// the driver does not know, or a refusal naming an error. The reply came: the snapshot ends
// on it as on a verdict, with its words in the box, the step's line, the fault log and the
// event log, never with the communication-fault box; nothing is measured.
TEST_F(CheckAnswer, AnAnsweredConfigurationReadEndsTheSnapshotWithItsWords) {
  struct Row {
    const char* name;
    const char* set;
    const char* came;
  };
  const Row rows[] = {
      {"a word", "SIM:REPLY ROUTE:ISELECT?,ZORK", "ZORK"},
      {"refused", "SIM:FAULT REJECT ROUTE:ISELECT?", "-200,\"Execution error\""},
  };
  auto w = Window();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    boxes.clear();
    rx.Query("SIM:FAULT NONE");
    const int measured = rx.Count("READ:RF:LEVEL?");
    rx.Query(row.set);
    ::testing::internal::CaptureStderr();
    w->Snapshot();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(w->StatusPanel(1), "Kor configuration failed");
    ASSERT_EQ(boxes.size(), 1u);
    const std::string words = boxes[0].text;
    EXPECT_NE(words.find("InputPort"), std::string::npos) << words;
    EXPECT_NE(words.find(row.came), std::string::npos) << words;
    if (row.came == std::string("ZORK")) {
      EXPECT_NE(words.find("The reply to ROUTE:ISELECT? could not be read: \"ZORK\""), std::string::npos) << words;
    }
    EXPECT_EQ(Count(err, "velmar: step skipped: " + words + "\n"), 1u) << err;
    EXPECT_EQ(Count(FaultLog(), words), 1u) << FaultLog();
    EXPECT_EQ(Count(EventLog(), "\"Velmar\",\"" + rt::Replace(words, "\"", "\"\"") + "\""), 1u) << EventLog();
    EXPECT_EQ(rx.Count("READ:RF:LEVEL?"), measured) << "nothing measured";
  }
  Close(w);
}

// A switch of the standard that the receiver takes without naming an error, but reads back
// as another standard: every transfer had its reply, so it is the receiver's verdict on the
// mode, not a communication fault.
TEST_F(CheckAnswer, ASwitchReadBackAsAnotherStandardIsTheVerdictOnTheMode) {
  auto w = Window();
  rx.Query("SIM:REPLY SYST:MODE?,DVBT");
  ::testing::internal::CaptureStderr();
  w->Snapshot();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(w->StatusPanel(1), "Hardware options missing");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Current Mode setting is not supported by hardware.");
  EXPECT_NE(err.find("velmar: step skipped: Let Mode failed.  Error : the receiver reports standard 13 after the "
                     "switch to 14\n"),
            std::string::npos)
      << err;
  // The check's verdict says what came in the fault log too, once.
  EXPECT_EQ(Count(FaultLog(), "Let Mode failed.  Error : the receiver reports standard 13 after the switch to 14"), 1u)
      << FaultLog();
  Close(w);
}

// A channel whose measurement read is answered with a word the driver does not know fails
// alone: the snapshot measures every channel and completes, and the answer is said once in
// the fault log however many channels it failed.
TEST_F(CheckAnswer, AChannelFailedOnAnAnswerFailsAloneAndThePassGoesOn) {
  auto w = Window();
  rx.Query("SIM:REPLY SENS:ATSC:MEAS?,ZORK");
  ::testing::internal::CaptureStderr();
  w->Snapshot();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  EXPECT_GE(rx.Count("SENS:ATSC:MEAS?"), 2) << "every channel measured";
  EXPECT_GE(Count(err, "velmar: step skipped: "), 2u) << err;
  const std::string log = FaultLog();
  EXPECT_NE(log.find("ZORK"), std::string::npos) << log;
  EXPECT_EQ(Count(log, "\r\n========================================"), 1u) << log;
  Close(w);
}

// The connection test with the identity or options query answered, at every try, with a
// refusal or a reply that cannot be read: what came is said, and nothing is offered: no
// identity as a result, no standard.
TEST_F(CheckAnswer, TheConnectionTestWithTheIdentityOrOptionsAnsweredPastUseSaysWhatCame) {
  struct Row {
    const char* set;
    const char* said;
    const char* came;
  };
  const Row rows[] = {
      {"SIM:FAULT REJECT READ:INFO:DATA?", "The receiver refused to report its options: ", "-200,\"Execution error\""},
      {"SIM:REPLY *IDN?,", "The receiver's identity could not be read: ", "The reply to *IDN? could not be read: \"\""},
      {"SIM:FAULT REJECT *IDN?", "The receiver refused to report its identity: ", "-200,\"Execution error\""},
  };
  auto w = Window();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.set);
    boxes.clear();
    rx.Query("SIM:FAULT NONE");
    rx.Query("SIM:REPLY *IDN?");
    rx.Query(row.set);
    clsOptions record;
    frmOptions d;
    TestTheConnection(d, record);
    EXPECT_EQ(d.txtTestResult[2]->text().toStdString(), "Failed");
    ASSERT_EQ(boxes.size(), 1u);
    // What the test asked for and what came, not the driver's member that failed.
    EXPECT_EQ(boxes[0].text, row.said + std::string(row.came));
  }
  Close(w);
}

// What the receiver answers in the configuration is judged by where it came, never by its
// wording: to a read of the standard, the verdict on the mode, as the same answer in the
// check is; to the SAW filter's read-back, a box with only what came. Each comes once the
// check has passed.
TEST_F(CheckAnswer, AnAnswerInTheConfigurationIsJudgedByWhereItCame) {
  struct Row {
    const char* set;
    const char* status;
    const char* box;  // how the box begins
  };
  const Row rows[] = {
      {"SIM:FAULT REJECT SENSE:ATSC:FILTER:SAW?", "Kor configuration failed", "Get StatusSawFilterBW failed"},
      {"SIM:FAULT REJECT SYST:MODE?", "Hardware options missing",
       "Current Mode setting is not supported by hardware.\r\n\r\nGet Mode failed"},
  };
  auto w = Window();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.set);
    boxes.clear();
    rx.Query("SIM:FAULT NONE");
    bool armed = false;
    SetPumpEvents([&] {
      if (!armed && w->StatusPanel(1) == "Configuring Kor") {
        armed = true;
        rx.Query(row.set);
      }
    });
    ::testing::internal::CaptureStderr();
    w->Snapshot();
    ::testing::internal::GetCapturedStderr();
    SetPumpEvents({});
    EXPECT_TRUE(armed);
    EXPECT_EQ(w->StatusPanel(1), row.status);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(row.box, 0), 0u) << boxes[0].text;
  }
  Close(w);
}

// The SAW filter in use answered at every try with a reply the driver cannot read, in the
// snapshot's hardware check and in the connection test: the probes find the filters fitted,
// so the check passes and the snapshot completes, and the read gone past is said under the
// step it happened in, the check before the configuration begins, the test before its end:
// on stderr, in the fault log and in the event log, naming the query and what came.
TEST_F(CheckAnswer, ASawFilterInUseUnreadableAtEveryTryIsSaidAndTheProbesFollow) {
  const std::string said =
      "The SAW filter in use could not be read: the probes go on and do not put it back: The reply to "
      "SENSE:ATSC:FILTER:SAW? could not be read: \"mhz8\"";
  auto garbleTheFilterInUse = [&] {
    for (int i = 0; i < 11; ++i) rx.Query("SIM:ONCE SENSE:ATSC:FILTER:SAW?,mhz8");
  };
  auto w = Window();
  garbleTheFilterInUse();
  std::optional<std::string> logAsConfigured;
  SetPumpEvents([&] {
    if (!logAsConfigured && w->StatusPanel(1) == "Configuring Kor") logAsConfigured = FaultLog();
  });
  ::testing::internal::CaptureStderr();
  w->Snapshot();
  std::string err = ::testing::internal::GetCapturedStderr();
  SetPumpEvents({});
  EXPECT_EQ(w->StatusPanel(1), "Measurement complete");
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  EXPECT_EQ(w->RxHardware(), rx.Profile().OptionTokens()) << "what the probes found";
  EXPECT_EQ(Count(err, "velmar: read past: " + said + "\n"), 1u) << err;
  EXPECT_EQ(err.find("step skipped"), std::string::npos) << err;
  ASSERT_TRUE(logAsConfigured);
  EXPECT_EQ(Count(*logAsConfigured, said), 1u) << "said under the check: " << *logAsConfigured;
  EXPECT_EQ(Count(FaultLog(), said), 1u) << FaultLog();
  EXPECT_EQ(Count(EventLog(), "\"Velmar\",\"" + rt::Replace(said, "\"", "\"\"") + "\""), 1u) << EventLog();

  garbleTheFilterInUse();
  clsOptions record;
  frmOptions d;
  ::testing::internal::CaptureStderr();
  TestTheConnection(d, record);
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(d.txtTestResult[2]->text().toStdString(), "Failed");
  EXPECT_EQ(Count(err, "velmar: read past: " + said + "\n"), 1u) << err;
  EXPECT_EQ(Count(FaultLog(), said), 2u) << FaultLog();
  Close(w);
}

}  // namespace
}  // namespace vel
