// IMeasure.Measure and ResetMeasurement of the Ax setup on the virtual clock, through its
// own clsKorAx over a fake port: the simulator's model answers the settings, the test the
// receiver's readings and lock states. Every transfer but the error-queue reads costs
// 0.25 s, so the lock waits spend settling time as they would on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Clock.h"
#include "process/Ax/clsSetup.h"
#include "sim/Receiver.h"
#include "tests/driver/DriverFixture.h"
#include "tests/process/CallLog.h"
#include "tests/process/MsgBoxRecorder.h"
#include "tests/process/ScriptedReceiver.h"

namespace vel::test {
namespace {

using namespace process::ax;
using Commands = std::vector<std::string>;

// Makes the last tuned frequency reachable, so a test can check that a tune was remembered, or set
// it to -1 to force the next Measure to tune again.
class AxMeasureSetup : public clsSetup {
 public:
  using clsSetup::mdblLastFrequency;
};

// Option bits of "READ:INFO:DATA?": KOR-P8, EXTMEM, EXTREF.
constexpr uint32_t kP8 = 0x1, kExtMem = 0x10000, kExtRef = 0x2000000;

// An alarm report of the extended memory: monitoring, sync and data error seconds.
std::string Report(int monitoring, int sync, int data) {
  // Seconds become "0:minutes:seconds" without zero padding: 75 gives "0:1:15". The hours stay 0,
  // so 3600 would read "0:60:0".
  auto t = [](int s) { return "0:" + std::to_string(s / 60) + ":" + std::to_string(s % 60); };
  // Monitoring time is the first field, sync error seconds the fourth and data error seconds the
  // eighth. The other fields are constant, so only these three can change a result.
  return t(monitoring) + ", 0:00:00, 0.0, " + t(sync) + ", 0.0, 0:00:00, 0.0, " + t(data) + ", 0.0, 0, 0";
}

// Fixture with one QAM channel in row 1. The constructor prepares the setup and the replies but
// opens no connection; a test that measures calls Connect first. Tests steer the receiver through
// `live` (fixed replies), `when` (hooks) and `reports` (alarm reports), and may change them before
// or after connecting, since they are looked up anew for every command.
class AxMeasure : public DriverTest {
 protected:
  // Frequencies are set in MHz and symbol rates in MSymb/s; the notification to the parent carries
  // them as 474000000 and 6900000.
  AxMeasure() {
    setup.setMode(vmQAM);
    setup.setParent(parent);
    setup.setFrequency(1, 474);
    setup.setSymbolRate(1, 6.9);
    setup.setMaxSettlingTime(10);
    // A locked channel.
    live = {
        {"READ:SIGNAL:RF?", "OK"},
        {"SENS:REF:UNL?", "0"},
        {"READ:QAM:CLOCK:LOCKED?", "1"},
        {"READ:QAM:CARRIER:LOCKED?", "1"},
        {"READ:QAM:FRAME:LOCKED?", "1"},
        {"READ:QAM:RF:LEVEL?", "45.2"},
        {"READ:QAM:BERATE?", "1.5E-7 (10/10)"},
        {"READ:QAM:FREQUENCY:OFFSET?", "-1250"},
        {"READ:QAM:IQ:IMBALANCE?", "0.8"},
        {"READ:QAM:IQ:PHERROR?", "0.3"},
        {"READ:QAM:CARRIER:SUPPRESSION?", "45.1"},
        {"READ:QAM:PNOISE?", "0.4"},
        {"READ:QAM:CARRIER:INTERFERENCE?", "38"},
        {"READ:QAM:SIGNAL:NOISE?", "36.5"},
        {"READ:QAM:MER? DB", "35.2"},
        {"READ:QAM:MER? EFF", "1.7"},
    };
    // The counters are running totals that start above zero, so only the difference of two reports
    // gives the right share: (3 - 0) / (22 - 10) is 25.0 %, whereas the last report alone would
    // give 3 / 22, or 13.6 %.
    reports = {Report(10, 0, 0), Report(22, 3, 0)};
  }

  // Brings the setup online over a new fake port with the given option bits. It can be called
  // again within a test once the setup has been taken offline, as the signal cases do.
  void Connect(uint32_t mask = kP8 | kExtMem) {
    sim::FamilyProfile p = sim::FamilyProfile::ForFamily("Ax");
    p.optionMask = mask;
    p.mode = "QAM";
    script.Reset(std::move(p));
    // Charges the time of commands that the model answers. Replies from `reports` and `live`
    // return before the model is asked, so those branches advance the clock themselves.
    script.everyCommand = [this](const std::string& command) {
      if (command != "SYST:ERR?") clock->Advance(0.25);
    };
    FakePort::Rule model = script.Rule();
    setup.Kor();
    port = std::make_shared<FakePort>(
        [this, model](const std::string& command) -> std::optional<std::string> {
          // The hook runs before the reply is looked up, so a value it puts into `live` already
          // answers the command that triggered it. It does not replace the reply.
          if (auto it = when.find(command); it != when.end()) it->second();
          if (command == "READ:ALAR:STAT?" && !reports.empty()) {
            clock->Advance(0.25);
            const std::string r = reports.front();
            // The last report is never removed, so further reads repeat it and show no progress. A
            // test that measures again and checks error shares has to supply new reports.
            if (reports.size() > 1) reports.erase(reports.begin());
            return r;
          }
          // The whole command must match, argument included: "READ:QAM:MER? DB" and "READ:QAM:MER?
          // EFF" are separate entries.
          if (auto it = live.find(command); it != live.end()) {
            clock->Advance(0.25);
            return it->second;
          }
          return model(command);
        },
        trasso::PortKind::Gpib);
    // Queued before the setup goes online, so that the connection opened there gets this port.
    farm.Next("Trasso.clsGPIB", port);
    setup.setOnline(true);
    // A failed assertion here leaves only Connect, not the test that called it.
    ASSERT_TRUE(setup.Online());
    setup.InstalledHardware();
    setup.ResetMeasurement();
    // Taken last, so that the commands of connecting, of the hardware query and of the reset are
    // not counted as part of a measurement.
    mark = port->calls().size();
  }
  // The commands since `mark`, in the order sent. Error-queue reads are left out, as are calls
  // that carry no command.
  Commands Sent() const {
    Commands out;
    const auto& calls = port->calls();
    for (size_t i = mark; i < calls.size(); ++i)
      if (calls[i].command && *calls[i].command != "SYST:ERR?") out.push_back(*calls[i].command);
    return out;
  }
  // Counts by prefix, since rfind from position 0 can match only at the start. "READ:QAM:" thus
  // covers all QAM readings, while the blank at the end of "SENSE:FREQUENCY:CENTER " limits the
  // count to commands with an argument.
  size_t Count(const std::string& head) const {
    const Commands sent = Sent();
    return static_cast<size_t>(
        std::count_if(sent.begin(), sent.end(), [&](const std::string& c) { return c.rfind(head, 0) == 0; }));
  }
  // Switches measuring off for the types from MP_RFLEV up and then on for the given ones. Types
  // below MP_RFLEV keep their setting.
  void Select(std::initializer_list<int16_t> types) {
    for (int16_t t = MP_RFLEV; t <= MP_LAST; ++t) setup.setParameter(MP_MEASURE, t, false);
    for (int16_t t : types) setup.setParameter(MP_MEASURE, t, true);
  }
  // Joins the three parts of a cell in row 1, so one comparison covers them all: "OK||" is a
  // prefix alone, "|45.2|" a value alone.
  std::string Cell(int16_t type) {
    return setup.Result(rfPrefix, type, 1) + "|" + setup.Result(rfValue, type, 1) + "|" +
           setup.Result(rfPostfix, type, 1);
  }
  std::string Status() { return setup.Result(rfValue, MP_STATUS, 1); }

  // Declared before `parent`, whose initializer takes a reference to it; members are built in the
  // order of their declaration.
  AxMeasureSetup setup;
  std::shared_ptr<CallLog<AxMeasureSetup, MP_STATUS>> parent =
      std::make_shared<CallLog<AxMeasureSetup, MP_STATUS>>(setup);
  ScriptedReceiver script;
  std::map<std::string, std::string> live;
  // Hooks by complete command text. They may capture locals of the test by reference, so they must
  // not run after the test body has ended.
  std::map<std::string, std::function<void()>> when;
  std::vector<std::string> reports;
  std::shared_ptr<FakePort> port;
  // Index into the port's call list from which Sent and Count look. Moving it to the end of the
  // list starts a new count without a new connection.
  size_t mark = 0;
};

TEST_F(AxMeasure, LockedChannelFillsEveryCell) {
  Connect();
  // The BER integrates: the first reading is shown while it runs, the last one stays.
  int berReads = 0;
  // The counter rises before the comparison, so the first query is answered with 5 of 10 samples
  // and the later ones with the complete result.
  when["READ:QAM:BERATE?"] = [&] { live["READ:QAM:BERATE?"] = ++berReads == 1 ? "3.0E-7 (5/10)" : "1.5E-7 (10/10)"; };
  EXPECT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Status(), "Done");
  EXPECT_TRUE(setup.Measured(1));
  EXPECT_EQ(Cell(MP_RFLEV), "|45.2|");
  EXPECT_EQ(Cell(MP_REF), "OK||");
  EXPECT_EQ(Cell(MP_SYNC), "OK||");
  EXPECT_EQ(Cell(MP_DATA), "OK||");
  EXPECT_EQ(Cell(MP_BER), "|1.5E-7|(10/10)");
  // The final value overwrites the cell, so the intermediate one can be found only in the parent's
  // log of grid updates.
  EXPECT_NE(std::find(parent->grid.begin(), parent->grid.end(), "16:|3.0E-7|(5/10)"), parent->grid.end());
  EXPECT_EQ(Cell(MP_FREQOFF), "|-1250|");
  EXPECT_EQ(Cell(MP_IQIMBAL), "|0.8|");
  EXPECT_EQ(Cell(MP_IQPHASE), "|0.3|");
  EXPECT_EQ(Cell(MP_CS), "|45.1|");
  EXPECT_EQ(Cell(MP_PHASJIT), "|0.4|");
  EXPECT_EQ(Cell(MP_CI), "|38|");
  EXPECT_EQ(Cell(MP_SN), "|36.5|");
  EXPECT_EQ(Cell(MP_MER), "|35.2|");
  EXPECT_EQ(Cell(MP_MERPCT), "|1.7|");
  // 12 s monitored, 3 s of them out of sync.
  EXPECT_EQ(Cell(MP_SY), "|25.0|");
  EXPECT_EQ(Cell(MP_DE), "|0.0|");
  EXPECT_FALSE(setup.Result(rfValue, MP_TIMESTAMP, 1).empty());
  EXPECT_EQ(parent->calls.front(), "status Synchronising at 474 MHz");
  EXPECT_NE(std::find(parent->calls.begin(), parent->calls.end(), "notify 474000000 6900000"), parent->calls.end());
  EXPECT_NE(std::find(parent->calls.begin(), parent->calls.end(), "status Measuring at 474 MHz"), parent->calls.end());
  EXPECT_NE(std::find(parent->calls.begin(), parent->calls.end(), "bar max 30"), parent->calls.end());
  // The last bar value equals the announced maximum of 30, so the progress bar ends full.
  EXPECT_EQ(parent->bars.back(), 30);
  EXPECT_EQ(parent->shown, (std::vector<std::string>{"Synchronising", "Measuring"}));
  // Tuned, the symbol rate set, NORM kept, IMP before the quality readings.
  const Commands sent = Sent();
  EXPECT_EQ(Count("SENSE:FREQUENCY:CENTER "), 1u);
  EXPECT_EQ(Count("SENSE:QAM:SYMBOLRATE:VALUE "), 1u);
  const auto imp = std::find(sent.begin(), sent.end(), "SENSE:QAM:MEASURE IMP");
  ASSERT_NE(imp, sent.end());
  EXPECT_LT(imp - sent.begin(), std::find(sent.begin(), sent.end(), "READ:QAM:MER? DB") - sent.begin());
  // The frequency offset is read before the switch to IMP, so the switch has to lie between the
  // two readings.
  EXPECT_GT(imp - sent.begin(), std::find(sent.begin(), sent.end(), "READ:QAM:FREQUENCY:OFFSET?") - sent.begin());
  EXPECT_EQ(setup.mdblLastFrequency, 474);

  // The same frequency again: not tuned; the symbol rate and NORM are set again.
  mark = port->calls().size();
  // The share is again taken from differences: 12 s monitored, no new sync errors (3 - 3) and 1 s
  // of data errors, which is 8.3 %.
  reports = {Report(30, 3, 0), Report(42, 3, 1)};
  EXPECT_TRUE(setup.Measure(1, false));
  EXPECT_EQ(Count("SENSE:FREQUENCY:CENTER "), 0u);
  EXPECT_EQ(Count("SENSE:QAM:SYMBOLRATE:VALUE "), 1u);
  EXPECT_EQ(Count("SENSE:QAM:MEASURE NORM"), 1u);
  EXPECT_EQ(Cell(MP_SY), "|0.0|");
  EXPECT_EQ(Cell(MP_DE), "|8.3|");
  // After a configuration's reset, tuned again.
  setup.mdblLastFrequency = -1;
  // Without a new mark the tune of the first measurement would be counted too.
  mark = port->calls().size();
  EXPECT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count("SENSE:FREQUENCY:CENTER "), 1u);
}

TEST_F(AxMeasure, TheBerCellShowsTheReceiversShortQualifierOnce) {
  Connect();
  Select({MP_BER});
  // The reply is split over the three parts of the cell: the short "UND" becomes the prefix
  // "UNDER", 1.5E-6 the value and the sample count the postfix.
  live["READ:QAM:BERATE?"] = "UND 1.5E-6 (10/10)";
  EXPECT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_BER), "UNDER|1.5E-6|(10/10)");
}

TEST_F(AxMeasure, TheFrequencyOffsetKeepsTheReceiversQualifier) {
  Connect();
  Select({MP_FREQOFF});
  // The qualifier needs no blank before the number, and the number is normalised: "UNDER-55.0"
  // gives "UNDER" and -55. A reply without a number, such as "NORF", leaves the value empty.
  const std::pair<const char*, const char*> cases[] = {
      {">40", ">|40|"}, {"<3.2", "<|3.2|"}, {"UNDER-55.0", "UNDER|-55|"}, {"NORF", "NORF||"}, {"-1250", "|-1250|"}};
  for (const auto& [reply, cell] : cases) {
    SCOPED_TRACE(reply);
    live["READ:QAM:FREQUENCY:OFFSET?"] = reply;
    EXPECT_TRUE(setup.Measure(1, true));
    EXPECT_EQ(Cell(MP_FREQOFF), cell);
  }
}

TEST_F(AxMeasure, NoSignalWithinTheSettlingTime) {
  struct Case {
    const char* signal;
    const char* rfLevel;  // the RF level cell
  };
  for (const Case c : {Case{"NORF", "NORF||"}, Case{"UND", "UNDER||"}, Case{"OVER", "OVER||"}}) {
    SCOPED_TRACE(c.signal);
    live["READ:SIGNAL:RF?"] = c.signal;
    Connect();
    const double start = GetClock().Monotonic();
    EXPECT_TRUE(setup.Measure(1, true));
    EXPECT_EQ(Status(), "Done");
    // The level is not read; the value stays empty.
    EXPECT_EQ(Cell(MP_RFLEV), c.rfLevel);
    EXPECT_EQ(Count("READ:QAM:RF:LEVEL?"), 0u);
    EXPECT_EQ(Cell(MP_REF), "OK||") << "no external reference in use";
    EXPECT_EQ(Cell(MP_SYNC), "UNSYNC||");
    EXPECT_EQ(Cell(MP_DATA), "UNSYNC||");
    for (int16_t t : {MP_BER, MP_FREQOFF, MP_IQIMBAL, MP_SN, MP_MER, MP_MERPCT})
      EXPECT_EQ(Cell(t), "---||") << t;
    // The scripted reports hold no more than 3 s of sync errors, so 100.0 is not their ratio: a
    // channel that never synchronised counts as wholly in error.
    EXPECT_EQ(Cell(MP_SY), "|100.0|");
    EXPECT_EQ(Cell(MP_DE), "|100.0|");
    EXPECT_EQ(Count("READ:QAM:CLOCK:LOCKED?"), 0u) << "no time left for the other waits";
    // The wait that ran out shows no marker of its own.
    EXPECT_EQ(parent->shown, (std::vector<std::string>{"Synchronising", "Measuring"}));
    // The parent lives as long as the fixture, so its log would otherwise carry over into the next
    // case.
    parent->shown.clear();
    EXPECT_EQ(Count("READ:QAM:MER? DB"), 0u);
    // The settling time and the rest of the 10 s window of the error statistics.
    EXPECT_GE(GetClock().Monotonic() - start, 10.0);
    EXPECT_LT(GetClock().Monotonic() - start, 16.0);
    // Ends the connection so that Connect can open a new one with the next signal state.
    setup.setOnline(false);
  }
  // An external reference in use on a receiver with EXTREF is waited for, and missing: the
  // receiver is asked once at least, though the signal's wait took the whole settling time.
  live["READ:SIGNAL:RF?"] = "NORF";
  live["SENS:REF:UNL?"] = "1";
  Connect(kP8 | kExtMem | kExtRef);
  setup.setReferenceSource(1);
  EXPECT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_REF), "UNSYNC||");
  EXPECT_GE(Count("SENS:REF:UNL?"), 1u);
  // Locked, it is "OK" as the receiver says, not a state the time ran out on unasked.
  live["SENS:REF:UNL?"] = "0";
  EXPECT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_REF), "OK||");
}

TEST_F(AxMeasure, CarrierLostDuringTheQualityReadings) {
  Connect();
  // The lock is lost while the suppression is being read. That reading still counts, but the lock
  // state is found lost before the phase noise query, which is therefore never sent.
  when["READ:QAM:CARRIER:SUPPRESSION?"] = [&] { live["READ:QAM:CARRIER:LOCKED?"] = "0"; };
  EXPECT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_IQIMBAL), "|0.8|");
  EXPECT_EQ(Cell(MP_CS), "|45.1|");
  for (int16_t t : {MP_PHASJIT, MP_CI, MP_SN, MP_MER, MP_MERPCT}) EXPECT_EQ(Cell(t), "---||") << t;
  EXPECT_EQ(Count("READ:QAM:PNOISE?"), 0u);
  // Locked at first and lost later gives "INTERMITTENT" rather than "UNSYNC". The frame lock still
  // answers 1, so the data cell stays "OK".
  EXPECT_EQ(Cell(MP_SYNC), "INTERMITTENT||");
  EXPECT_EQ(Cell(MP_DATA), "OK||");
  EXPECT_EQ(Cell(MP_REF), "OK||");
  EXPECT_EQ(Status(), "Done");
}

TEST_F(AxMeasure, StopWhileSynchronising) {
  Connect();
  // The stop arrives with the very first signal query. It is not an error: Measure returns true
  // and the row ends as "Done" and measured, though without readings.
  when["READ:SIGNAL:RF?"] = [&] { run.Stop(); };
  EXPECT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Status(), "Done");
  EXPECT_TRUE(setup.Measured(1));
  EXPECT_NE(std::find(parent->calls.begin(), parent->calls.end(), "status Measuring at 474 MHz"), parent->calls.end());
  for (int16_t t : {MP_RFLEV, MP_BER, MP_FREQOFF, MP_IQIMBAL, MP_CS, MP_MERPCT, MP_SY, MP_DE})
    EXPECT_EQ(Cell(t), "---||") << t;
  for (int16_t t : {MP_REF, MP_SYNC, MP_DATA}) EXPECT_EQ(Cell(t), "UNSYNC||") << t;
  EXPECT_EQ(Count("READ:QAM:"), 0u) << "nothing is measured";
  run.Reset();
}

TEST_F(AxMeasure, AFailureStaysAControlErrorAfterAStop) {
  Connect();
  // A timeout and a stop are both armed. The timeout must decide the outcome: Measure returns
  // false with "Control Error", where a stop alone gives true and "Done". Readings taken before
  // the failure are kept.
  port->FailOn("READ:QAM:IQ:PHERROR?", FakePort::TimedOut());
  when["READ:QAM:CARRIER:SUPPRESSION?"] = [&] { run.Stop(); };
  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(Status(), "Control Error");
  EXPECT_EQ(Cell(MP_IQIMBAL), "|0.8|");
  EXPECT_EQ(Cell(MP_IQPHASE), "---||");
  EXPECT_EQ(Cell(MP_MER), "---||");
  EXPECT_TRUE(setup.Measured(1));
  run.Reset();
}

TEST_F(AxMeasure, AFailedTuneIsNotATune) {
  Connect();
  setup.setFrequency(1, 306);
  // The text must match the command sent, with its two blanks and the frequency in Hz. The failure
  // is used up after one command, so the second Measure can tune.
  port->FailOn("SENSE:FREQUENCY:CENTER  306000000", FakePort::Error(vbObjectError + 2010, "I/O failure"), 1);
  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(Status(), "Control Error");
  // Had the failed tune been remembered, the next Measure would skip tuning and take its readings
  // on the wrong channel.
  EXPECT_NE(setup.mdblLastFrequency, 306);
  mark = port->calls().size();
  EXPECT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count("SENSE:FREQUENCY:CENTER "), 1u);
  EXPECT_EQ(setup.mdblLastFrequency, 306);
}

TEST_F(AxMeasure, OrderLeftToTheReceiverIsTimedByTheLargestOrder) {
  // Seconds needed for 10^7 bits: 64-QAM carries 6 bits per symbol, so 10^7 / (6.9e6 x 6) is
  // 0.2415 s. Order 0 counts with 8 bits, the largest order, and gives 0.181 s.
  EXPECT_NEAR(clsSetup::BerTimeUnit(6.9, 64), 0.2415, 0.0001);
  EXPECT_NEAR(clsSetup::BerTimeUnit(6.9, 0), 10000000 / (6.9e6 * 8), 1e-12);
  Connect();
  setup.setOrderOfQam(0);
  setup.setBerSamples(100);
  // The count never reaches 100 of 100, so it is the computed time that ends the integration and
  // not the reply.
  live["READ:QAM:BERATE?"] = "2.0E-7 (50/100)";
  setuptest::MsgBoxRecorder boxes;
  const double start = GetClock().Monotonic();
  Select({MP_BER});
  EXPECT_TRUE(setup.Measure(1, true));
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(Status(), "Done");
  EXPECT_EQ(Cell(MP_BER), "|2.0E-7|(50/100)");
  // 100 x 10^7 bits at 55.2 Mbit/s: 18.1 s of integration, one reading a second.
  EXPECT_GT(GetClock().Monotonic() - start, 18.0);
  EXPECT_LT(GetClock().Monotonic() - start, 26.0);
}

// Needs no connection: the reset fills these columns from the setup alone. Frequencies get seven
// decimals, symbol rates three, and measured columns stay empty.
TEST_F(AxMeasure, ResetMeasurementFillsTheFixedColumns) {
  setup.setListSize(3);
  const double freqs[] = {474, 306.5, 858};
  for (int32_t i = 1; i <= 3; ++i) {
    setup.setFrequency(i, freqs[i - 1]);
    setup.setUserField(i, "ch" + std::to_string(i));
    setup.setSymbolRate(i, 6.9);
  }
  setup.ResetMeasurement();
  EXPECT_EQ(setup.Result(rfValue, MP_USERFIELD, 2), "ch2");
  EXPECT_EQ(setup.Result(rfValue, MP_FREQUENCY, 1), "474.0000000");
  EXPECT_EQ(setup.Result(rfValue, MP_SYMBOLRATE, 3), "6.900");
  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 3), "Un-measured");
  EXPECT_EQ(setup.Result(rfPrefix, MP_FREQUENCY, 1), "");
  EXPECT_EQ(setup.Result(rfValue, MP_RFLEV, 1), "");
  // The three limits of the table: a type beyond the last one, a static type, which has no column,
  // and a row beyond the list size of 3.
  EXPECT_THROW(setup.Result(rfValue, 31, 1), VelError);
  EXPECT_THROW(setup.Result(rfValue, MP_ZIN, 1), VelError);
  EXPECT_THROW(setup.Result(rfValue, MP_STATUS, 4), VelError);
}

}  // namespace
}  // namespace vel::test
