#pragma once
// The measuring side's members as every family has them, as a typed test suite: a family
// runs it by naming its traits,
//
//   struct CxCells { using Setup = clsSetup; static constexpr int16_t Value = MP_MER, ...; };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Cx, MeasuringSideSuite, ::testing::Types<CxCells>);
//
// Traits: Setup (default-constructible clsSetup), Value and Value2 (two measured types with
// value cells), Ref, Sync, Data (the lock-state cells), Status. The setup's receiver is
// replaced by scripted lock probes, so no driver is needed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/error/VelError.h"
#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"
#include "platform/win/Locale.h"

namespace vel::test {

template <class Setup>
class CellsUnderTest : public Setup {
 public:
  using Setup::ChannelBegins;
  using Setup::CheckLockStatus;
  using Setup::ClearResultCell;
  using Setup::LinkOpening;
  using Setup::LockStateCellsFirstPass;
  using Setup::LockStateCellsSecondPass;
  using Setup::SetValueCell;
  using Setup::WaitLocks;
  void SetCell(int16_t type, int32_t row, const std::string& prefix, const std::string& value,
               const std::string& postfix = {}) {
    this->mobjResults.SetText(rfPrefix, type, row, prefix);
    this->mobjResults.SetText(rfValue, type, row, value);
    this->mobjResults.SetText(rfPostfix, type, row, postfix);
  }
  // The receiver's states as the probes report them; each reading is counted.
  bool signal = true, reference = true, carrier = true, stream = true, external = false;
  std::vector<std::string> reads;
  std::function<void()> onRead;
  // How often the driver was told to forget the queries it could not read.
  int forgets = 0;

 protected:
  void ForgetUnreadReplies() override {
    ++forgets;
    Setup::ForgetUnreadReplies();
  }
  process::LockProbes Probes() override {
    auto probe = [this](const char* name, const bool& state) {
      return [this, name, &state] {
        reads.push_back(name);
        if (onRead) onRead();
        return state;
      };
    };
    return {probe("signal", signal), probe("reference", reference), probe("carrier", carrier),
            probe("stream", stream), [this] { return external; }};
  }
};

class CellsGrid : public ICallBack {
 public:
  explicit CellsGrid(std::function<std::string(int32_t, int16_t)> prefix) : mPrefix(std::move(prefix)) {}
  void SetStatusText(const std::string&) override {}
  void SetProgressBar(double, const std::optional<Variant>&) override {}
  int32_t ErrInfo(const std::string&, bool) override { return 0; }
  void UpdateGrid(int32_t lIndex, int16_t intParameter) override {
    updates.push_back(std::to_string(lIndex) + ":" + std::to_string(intParameter) + "=" +
                      (intParameter < 0 ? std::string() : mPrefix(lIndex, intParameter)));
  }
  void Notify(double, const Variant&) override {}
  std::vector<std::string> updates;

 private:
  std::function<std::string(int32_t, int16_t)> mPrefix;
};

template <class F>
class MeasuringSideSuite : public ::testing::Test {
 protected:
  using S = CellsUnderTest<typename F::Setup>;
  MeasuringSideSuite() {
    s.setListSize(2);
    s.ResetMeasurement();
  }
  std::shared_ptr<CellsGrid> Grid() {
    auto grid = std::make_shared<CellsGrid>([this](int32_t row, int16_t type) { return s.Result(rfPrefix, type, row); });
    s.setParent(grid);
    return grid;
  }
  static std::string U(int32_t row, int16_t type, const std::string& prefix) {
    return std::to_string(row) + ":" + std::to_string(type) + "=" + prefix;
  }
  S s;
};

TYPED_TEST_SUITE_P(MeasuringSideSuite);

TYPED_TEST_P(MeasuringSideSuite, ClearTellsTheGridBeforeEmptyingTheCell) {
  auto& s = this->s;
  auto grid = this->Grid();
  s.SetCell(TypeParam::Value, 1, "<", "-61.5", "x");
  s.ClearResultCell(TypeParam::Value, 1);
  EXPECT_EQ(grid->updates, std::vector<std::string>{this->U(1, TypeParam::Value, "<")});
  for (ResultFields f : {rfPrefix, rfValue, rfPostfix}) EXPECT_EQ(s.Result(f, TypeParam::Value, 1), "");
  try {
    s.ClearResultCell(static_cast<int16_t>(s.Last() + 1), 1);
    ADD_FAILURE() << "a type beyond the table";
  } catch (const VelError& e) {
    EXPECT_EQ(e.Number(), rt::SubscriptOutOfRange);
  }
}

TYPED_TEST_P(MeasuringSideSuite, LockStateCellsReadTheStatusWord) {
  struct Case {
    int32_t first, second;
    const char *ref, *sync, *data;
  };
  const Case cases[] = {
      {0xF, 0xF, "OK", "OK", "OK"},
      {0x3, 0x3, "OK", "UNSYNC", "UNSYNC"},
      {0xF, 0xB | 0x40, "OK", "INTERMITTENT", "OK"},         // carrier lost while measuring
      {0xB | 0x40, 0xB | 0x40, "OK", "INTERMITTENT", "OK"},  // lost before the first pass
      {0xF, 0x100 | 0x40 | 0x80, "OK", "OK", "OK"},          // a stop: no INTERMITTENT
      {0x100, 0x100, "UNSYNC", "UNSYNC", "UNSYNC"},
  };
  for (const Case& c : cases) {
    typename TestFixture::S s;
    s.setListSize(2);
    s.ResetMeasurement();
    s.LockStateCellsFirstPass(1, c.first);
    s.LockStateCellsSecondPass(1, c.second);
    EXPECT_EQ(s.Result(rfPrefix, TypeParam::Ref, 1), c.ref) << c.first << " " << c.second;
    EXPECT_EQ(s.Result(rfPrefix, TypeParam::Sync, 1), c.sync) << c.first << " " << c.second;
    EXPECT_EQ(s.Result(rfPrefix, TypeParam::Data, 1), c.data) << c.first << " " << c.second;
  }
  // A cell whose measure flag is off keeps its text.
  auto& s = this->s;
  auto grid = this->Grid();
  s.setParameter(MP_MEASURE, TypeParam::Sync, false);
  s.SetCell(TypeParam::Sync, 1, "OK", "");
  s.LockStateCellsFirstPass(1, 0);
  s.LockStateCellsSecondPass(1, 0x40);
  EXPECT_EQ(s.Result(rfPrefix, TypeParam::Sync, 1), "OK");
  const int16_t r = TypeParam::Ref, d = TypeParam::Data;
  EXPECT_EQ(grid->updates, (std::vector<std::string>{this->U(1, r, ""), this->U(1, r, "UNSYNC"), this->U(1, d, ""),
                                                    this->U(1, d, "UNSYNC"), this->U(1, r, "UNSYNC"),
                                                    this->U(1, d, "UNSYNC")}));
}

TYPED_TEST_P(MeasuringSideSuite, ValueCellTakesTheQualifierAndTheLocalesNumber) {
  auto& s = this->s;
  auto grid = this->Grid();
  const int16_t v = TypeParam::Value, w = TypeParam::Value2;
  s.SetValueCell(1, v, "<", 31.25);
  EXPECT_EQ(s.Result(rfPrefix, v, 1), "<");
  EXPECT_EQ(s.Result(rfValue, v, 1), "31.25");
  EXPECT_EQ(s.Result(rfPostfix, v, 1), "");
  s.ClearResultCell(v, 1);
  s.SetValueCell(1, v, "---", 0);
  EXPECT_EQ(s.Result(rfPrefix, v, 1), "---");
  EXPECT_EQ(s.Result(rfValue, v, 1), "");
  {
    ScopedLocaleDecimal comma(",");
    s.SetValueCell(2, w, "", 0.5);
    EXPECT_EQ(s.Result(rfValue, w, 2), "0,5");
  }
  EXPECT_EQ(grid->updates,
            (std::vector<std::string>{this->U(1, v, "<"), this->U(1, v, "<"), this->U(1, v, "---"), this->U(2, w, "")}));
}

TYPED_TEST_P(MeasuringSideSuite, CheckLockStatusRereadsOnlyTheBitsSetInWordAndMask) {
  auto& s = this->s;
  // Everything still locked: the word passes unchanged; the reference is read only when
  // it is external.
  EXPECT_EQ(s.CheckLockStatus(0xF, 15), 0xF);
  EXPECT_EQ(s.reads, (std::vector<std::string>{"signal", "carrier", "stream"}));
  s.reads.clear();
  s.external = true;
  s.reference = false;
  s.stream = false;
  EXPECT_EQ(s.CheckLockStatus(0xF | 0x100, 15), 0x1 | 0x4 | 0x20 | 0x80 | 0x100);
  EXPECT_EQ(s.reads, (std::vector<std::string>{"signal", "reference", "carrier", "stream"}));
  // A bit outside the mask or already clear is not read and never set.
  s.reads.clear();
  s.signal = false;
  EXPECT_EQ(s.CheckLockStatus(0x5, 0x4), 0x5);
  EXPECT_EQ(s.reads, (std::vector<std::string>{"carrier"}));
}

TYPED_TEST_P(MeasuringSideSuite, LockWaitsShareOneSettlingTimeAndMarkTheWaitThatRanOut) {
  ScopedVirtualClock clock;
  IPaceletState run;
  run.Reset();
  auto& s = this->s;
  auto grid = this->Grid();
  s.onRead = [&] { clock->Advance(0.5); };
  struct Case {
    bool signal, carrier, stream;
    int32_t status;
    const char* marker;  // the status cell after the waits ("" unchanged)
  } cases[] = {
      {true, true, true, 0xF, "Un-measured"},
      {true, false, true, 0x3, "Carrier Lock?"},
      {true, true, false, 0x7, "MPEG TS?"},
      {false, true, true, 0x2, "RF Signal?"},  // the time is spent: the later waits give up at once
  };
  for (const Case& c : cases) {
    s.ResetMeasurement();
    s.signal = c.signal;
    s.carrier = c.carrier;
    s.stream = c.stream;
    process::MeasureSequence seq(grid.get(), 10);
    clsTimeout settling;
    settling.Start(3);
    seq.Synchronise([&] { s.WaitLocks(1, settling, seq); });
    EXPECT_EQ(seq.Status, c.status) << c.marker;
    EXPECT_EQ(s.Result(rfValue, TypeParam::Status, 1), c.marker);
  }
}

// A pass over the list begins as a snapshot or a run opens the link, before its hardware
// check and configuration, whose unreadable queries its first channel does not forget, and
// again when a run comes back to a channel at or before the last one begun.
TYPED_TEST_P(MeasuringSideSuite, APassBeginsAsTheLinkOpensAndWhenARunComesBack) {
  auto& s = this->s;
  s.LinkOpening();
  EXPECT_EQ(s.forgets, 1);
  s.ChannelBegins(1);
  s.ChannelBegins(2);
  EXPECT_EQ(s.forgets, 1) << "the first channel keeps what the check and the configuration met";
  s.ChannelBegins(1);
  EXPECT_EQ(s.forgets, 2) << "the run's next pass";
  // A run resumed from a later channel than its predecessor began: a pass of its own.
  s.LinkOpening();
  EXPECT_EQ(s.forgets, 3);
  s.ChannelBegins(2);
  EXPECT_EQ(s.forgets, 3);
  s.ChannelBegins(2);
  EXPECT_EQ(s.forgets, 4);
  // A new pass starts afresh: a channel at or before the last one the pass before began is
  // not a pass of its own.
  s.LinkOpening();
  EXPECT_EQ(s.forgets, 5);
  s.ChannelBegins(1);
  EXPECT_EQ(s.forgets, 5) << "the first channel of a snapshot after one that measured two";
}

REGISTER_TYPED_TEST_SUITE_P(MeasuringSideSuite, ClearTellsTheGridBeforeEmptyingTheCell,
                            LockStateCellsReadTheStatusWord, ValueCellTakesTheQualifierAndTheLocalesNumber,
                            CheckLockStatusRereadsOnlyTheBitsSetInWordAndMask,
                            LockWaitsShareOneSettlingTimeAndMarkTheWaitThatRanOut,
                            APassBeginsAsTheLinkOpensAndWhenARunComesBack);

}  // namespace vel::test
