// The receiver model, in-process: what a line does to the receiver and what it answers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sim/FamilyProfile.h"
#include "sim/Receiver.h"
#include "sim/Scpi.h"

namespace vel::sim {
namespace {

// Drives a simulated receiver directly through calls, with no link between, and checks both its
// answers and the state left behind. Most tests hand a line to Process or Query and then read the
// error queue, settings, counters or history, since a refused line usually shows up there and not
// in a reply. Scaling, splitting and block framing of lines are checked first, on their own,
// because the receiver tests rest on them. Faults run through one parameterised table that applies
// each fault by method call and again by SIM: line, and expects the same behaviour. Receivers are
// built inside the tests, so nothing carries over from one test to another.
const char* const kNoError = "0,\"No error\"";

// Drains the error queue as a driver does, at most 30 reads.
std::vector<std::string> Drain(Receiver& rx) {
  std::vector<std::string> entries;
  // The bound is above the 20 entries a full queue holds, so a whole queue is read, yet a receiver
  // that kept answering errors could not hang the test.
  for (int i = 0; i < 30; ++i) {
    std::string e = rx.Query("SYST:ERR?");
    // The empty-queue answer ends the loop before it is stored, so the result holds real errors
    // only. It still counts as one more SYST:ERR? query, which tests of Count must allow for.
    if (e == kNoError) break;
    entries.push_back(e);
  }
  return entries;
}

TEST(SimScpi, CanonicalHeaderJoinsLongAndShortForms) {
  struct Case {
    const char* a;
    const char* b;
  };
  const Case same[] = {
      {"SENSE:ATSC:SYMBOLRATE:VALUE", "SENS:ATSC:SYMB:VAL"},
      {"sense:freq:center", "SENS:FREQ:CENT"},
      {"SYSTEM:ERROR?", "SYST:ERR"},
      {":SYST:REM", "SYSTEM:REMOTE"},
      {"INPUT:ATTENUATION:IMP", "INP:ATT:IMP"},
      {"SENS:ATSC:FREQUENCY:PILOT", "SENS:ATSC:FREQ:PIL"},
      {"ROUTE:ISELECT", "ROUT:ISEL"},
      {"SENSE:ATSC:BER:INTEGRATION", "SENS:ATSC:BER:INT"},
      {"SYST:Time", "SYSTEM:TIME"},
      {"CALC:MARKER2", "CALC:MARK2"},
  };
  // The two spellings are compared with each other and not with a fixed text, so the canonical
  // form itself may change as long as both sides reach the same one.
  for (const Case& c : same) EXPECT_EQ(CanonicalHeader(c.a), CanonicalHeader(c.b)) << c.a << " / " << c.b;
  // Different nodes stay different; odd nodes and common commands stay whole.
  EXPECT_NE(CanonicalHeader("SENS:ATSC:EQU"), CanonicalHeader("SENS:ATSC:EQU:MODE"));
  // The number at the end of a node is part of its identity: MARKER2 shortens to MARK2 in the
  // table above, but MARK1 and MARK2 must never fall together.
  EXPECT_NE(CanonicalHeader("CALC:MARK1"), CanonicalHeader("CALC:MARK2"));
  EXPECT_EQ(CanonicalHeader("SENS:J83B:MEAS"), "SENS:J83B:MEAS");
  EXPECT_EQ(CanonicalHeader("*idn?"), "*IDN");
}

TEST(SimScpi, SplittingKeepsQuotedSeparators) {
  // The empty unit after the last semicolon is dropped, and blanks around a unit are trimmed.
  EXPECT_EQ(SplitUnits("*CLS;*SRE 0; *ESE 0 ;"), (std::vector<std::string>{"*CLS", "*SRE 0", "*ESE 0"}));
  EXPECT_EQ(SplitUnits("SIM:ERROR -200,\"a;b\";*IDN?"),
            (std::vector<std::string>{"SIM:ERROR -200,\"a;b\"", "*IDN?"}));
  // Unlike an empty unit, an empty parameter is kept as an empty string, so the later ones keep
  // their positions: the quoted text stays third.
  EXPECT_EQ(SplitParams("1,, \"x,y\" "), (std::vector<std::string>{"1", "", "\"x,y\""}));
  // After the # comes one digit that tells how many digits the length has, then the length, then
  // the data. Five bytes need one digit, giving #1 and 5; 1234 bytes need four, giving #4 and
  // 1234.
  EXPECT_EQ(DefiniteBlock("abcde"), "#15abcde");
  EXPECT_EQ(DefiniteBlock(std::string(1234, 'x')).substr(0, 6), "#41234");
}

// A Cx receiver that carries the 6 MHz SAW filter only.
FamilyProfile CxWithSixMhzSaw() {
  FamilyProfile p = FamilyProfile::ForFamily("Cx");
  // This replaces the fitted set and does not add to it; the unchanged Cx profile also carries the
  // 8 MHz filter.
  p.sawFilters = {6};
  return p;
}

TEST(SimReceiver, IdentityAndOptionsOfTheCxProfile) {
  Receiver rx(CxWithSixMhzSaw());
  EXPECT_EQ(rx.Profile().family, "Cx");
  EXPECT_EQ(rx.Query("*IDN?"), "QADMON,KOR,100123/004,5.05");
  EXPECT_EQ(rx.Query("*OPT?"), "KOR-P8,KOR-P33,KOR-S7,EXTMEM,EXTREF,KOR-P24");
  // The mask decodes, by the drivers' table, to the same tokens except the SAW filter ones.
  uint32_t mask = static_cast<uint32_t>(std::stoul(rx.Query("READ:INFO:DATA?")));
  // The tokens are joined in the order of the OptionBits table, so the expected text depends on
  // that order. KOR-P24, which *OPT? lists, is missing here because SAW filters have no bit in the
  // mask; a driver finds them by trying the filter setting.
  std::string tokens;
  for (const OptionBit& bit : OptionBits()) {
    if (mask & bit.mask) tokens += std::string(tokens.empty() ? "" : ",") + bit.token;
  }
  EXPECT_EQ(tokens, "KOR-P8,KOR-P33,KOR-S7,EXTMEM,EXTREF");
  EXPECT_EQ(rx.Query("SYST:MODE?"), "ATSC");
}

TEST(SimReceiver, EveryFamilyHasItsProfile) {
  const char* modes[] = {"QAM", "DVBT", "ATSC", "J83A", "J83B"};
  std::vector<std::string> families = FamilyProfile::Families();
  // This has to stop the test on a mismatch, because the loop indexes modes by the position of the
  // family: a longer list would read past the array. A new family needs its mode added at the same
  // position.
  ASSERT_EQ(families.size(), 5u);
  for (size_t i = 0; i < families.size(); ++i) {
    Receiver rx(families[i]);
    EXPECT_EQ(rx.Profile().family, families[i]);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // serial number and firmware may differ between families.
    EXPECT_EQ(rx.Query("*IDN?").rfind("QADMON,KOR,", 0), 0u) << families[i];
    EXPECT_EQ(rx.Query("SYST:MODE?"), modes[i]) << families[i];
    EXPECT_EQ(rx.Query(rx.Profile().sawHeader + "?"), "OFF") << families[i];
  }
  EXPECT_EQ(Receiver("cx").Profile().family, "Cx");
  EXPECT_THROW(Receiver("Fx"), std::invalid_argument);
}

TEST(SimReceiver, ErrorQueueDrainsOldestFirstAndClsEmptiesIt) {
  Receiver rx;
  EXPECT_EQ(rx.Query("SYST:ERR?"), kNoError);
  rx.PushError(-222, "Data out of range");
  rx.PushError(-200, "Execution error");
  EXPECT_EQ(rx.Query("SYST:ERR:COUNT?"), "2");
  EXPECT_EQ(Drain(rx), (std::vector<std::string>{"-222,\"Data out of range\"", "-200,\"Execution error\""}));
  // SYST:ERR:COUNT? is a header of its own and adds nothing to this number.
  EXPECT_EQ(rx.Count("SYST:ERR?"), 4);  // the first empty answer, two entries, the last

  rx.PushError(-200, "Execution error");
  // The value 4 is the status bit for a queue that is not empty. It follows the queue, so it falls
  // back to 0 after *CLS without being cleared separately.
  EXPECT_EQ(rx.Query("*STB?"), "4");
  rx.Process("*CLS");
  EXPECT_EQ(rx.Query("SYSTEM:ERROR?"), kNoError);
  EXPECT_EQ(rx.Query("*STB?"), "0");

  // A full queue keeps its first entries and marks the overflow in the last one.
  for (int i = 0; i < 25; ++i) rx.PushError(-200, "Execution error");
  std::vector<std::string> entries = Drain(rx);
  // Of the 25 errors pushed, the first 19 survive, the 20th place holds the overflow mark and the
  // rest are lost. Stopping here on a wrong size also keeps back() away from an empty vector.
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries.back(), "-350,\"Queue overflow\"");
}

TEST(SimReceiver, StartUpAndClosingCommands) {
  Receiver rx;
  rx.PushError(-100, "Command error");
  // The error pushed just before gives *CLS something to clear; on a fresh receiver the empty
  // queue below would prove nothing.
  Response r = rx.Process("*CLS;*SRE 0;*ESE 0");
  EXPECT_FALSE(r.hasReply);
  EXPECT_TRUE(rx.Errors().empty());
  EXPECT_EQ(rx.Query("*SRE?;*ESE?"), "0;0");
  EXPECT_FALSE(rx.Remote());
  rx.Process("SYST:REM");
  EXPECT_TRUE(rx.Remote());
  // Lower case and a trailing carriage return are both accepted. The history below shows the line
  // without the carriage return but in the case it was sent.
  rx.Process("syst:loc\r");
  EXPECT_FALSE(rx.Remote());
  EXPECT_EQ(rx.Query("SYST:ERR?"), kNoError);
  // A compound line is one entry, not one per command, and calls such as PushError or Remote leave
  // no entry.
  EXPECT_EQ(rx.History(), (std::vector<std::string>{"*CLS;*SRE 0;*ESE 0", "*SRE?;*ESE?", "SYST:REM", "syst:loc",
                                                    "SYST:ERR?"}));
}

TEST(SimReceiver, CompoundLinesAnswerEveryQueryJoinedBySemicolons) {
  struct Case {
    const char* line;
    const char* reply;  // nullptr: no reply
    size_t errors;
  };
  const Case cases[] = {
      {"*SRE 16;*SRE?", "16", 0},
      {"*IDN?;SYST:ERR?", "QADMON,KOR,100123/004,5.05;0,\"No error\"", 0},
      {"SENS:FREQ:CENT 500000000;CENT?", "500000000", 0},  // the path carries over
      {"SENS:FREQ:CENT 600000000;:SENS:FREQ:CENT?", "600000000", 0},
      {"FOO:BAR?", nullptr, 1},
      {"*IDN 5", nullptr, 1},          // a query-only header used as a command
      {"SYST:REM;FOO?;*IDN?", nullptr, 1},  // the line ends at the undefined header
      {"*OPC?;;*OPC?", "1;1", 0},
  };
  for (const Case& c : cases) {
    // A new receiver for each row keeps the errors and settings of one line from reaching the
    // next, so the rows can be reordered freely.
    Receiver rx;
    Response r = rx.Process(c.line);
    EXPECT_EQ(r.hasReply, c.reply != nullptr) << c.line;
    // The text is compared only when a reply is expected, since comparing a std::string with a
    // null pointer is undefined.
    if (c.reply) {
      EXPECT_EQ(r.text, c.reply) << c.line;
    }
    std::vector<std::string> errors = rx.Errors();
    EXPECT_EQ(errors.size(), c.errors) << c.line;
    if (c.errors) {
      EXPECT_EQ(errors.front(), "-113,\"Undefined header\"") << c.line;
    }
  }
}

// *SRE and *ESE take a number 0 to 255 and read back in NR1; bit 6 of *SRE cannot be set.
// A sync line of the serial port reads back its two values, and leaves the register at 0.
TEST(SimReceiver, EnableRegistersHoldWhatAnIeee4882ReceiverHolds) {
  struct Case {
    const char* line;
    const char* reply;
    const char* error;  // nullptr: none
  };
  // Bit 6 has the value 64, so *SRE 255 reads back 255 - 64 = 191 and *SRE 64 reads back 0, while
  // *ESE keeps its 64. A refused value queues its error and leaves the register at 0, but the rest
  // of the line still runs, which is why those rows get a reply. An undefined header, by contrast,
  // ends its line.
  const Case cases[] = {
      {"*SRE 5;*SRE?;*SRE 130;*SRE?;*SRE 0", "5;130", nullptr},
      {"*SRE 255;*SRE?", "191", nullptr},
      {"*SRE 64;*SRE?", "0", nullptr},
      {"*SRE 5.0;*SRE?;*SRE +7;*SRE?", "5;7", nullptr},
      {"*ESE 64;*ESE?", "64", nullptr},
      {"*SRE 256;*SRE?", "0", "-222,\"Data out of range\""},
      {"*ESE -1;*ESE?", "0", "-222,\"Data out of range\""},
      {"*SRE X;*SRE?", "0", "-104,\"Data type error\""},
      {"*SRE;*SRE?", "0", "-109,\"Missing parameter\""},
  };
  for (const Case& c : cases) {
    Receiver rx;
    EXPECT_EQ(rx.Query(c.line), c.reply) << c.line;
    const std::vector<std::string> errors = rx.Errors();
    EXPECT_EQ(errors, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}) << c.line;
  }
  Receiver rx;
  rx.Process("*SRE 12;*ESE 3");
  rx.Process("*RST");
  EXPECT_EQ(rx.Query("*SRE?;*ESE?"), "12;3");  // a reset leaves them
  // ResetAll goes further than *RST: it clears the enable registers too.
  rx.ResetAll();
  EXPECT_EQ(rx.Query("*SRE?;*ESE?"), "0;0");
}

// SIM:SRE renders *SRE? as receivers render whole numbers, until SIM:RESET; *ESE? stays plain.
TEST(SimReceiver, TheServiceRequestEnableReadsBackInTheRenderingATestChose) {
  // Each reply reads *SRE? for 129, then for 0, then *ESE? for 64. Zero is included because it
  // shows the sign and the padding even without a value: +0, and 00000 at five digits. The keyword
  // is taken in either case and with blanks around it.
  const std::pair<const char*, const char*> cases[] = {
      {"PLAIN", "129;0;64"},
      {"sign", "+129;+0;64"},
      {"ZEROS", "00129;00000;64"},
      {" BLANKS ", " 129 ; 0 ;64"},
  };
  for (const auto& [rendering, reply] : cases) {
    Receiver rx;
    rx.Process(std::string("SIM:SRE ") + rendering);
    // Wire gives the reply as it goes out, line feed included, so the blanks at both ends of the
    // BLANKS rendering are compared as well.
    EXPECT_EQ(rx.Process("*SRE 129;*SRE?;*SRE 0;*SRE?;*ESE 64;*ESE?").Wire(), std::string(reply) + "\n") << rendering;
    EXPECT_TRUE(rx.Errors().empty()) << rendering;
  }
  Receiver rx;
  rx.Process("SIM:SRE SIGN");
  rx.Process("SIM:SRE WIDE");
  EXPECT_EQ(rx.Errors(), std::vector<std::string>{"-102,\"Syntax error\""});
  EXPECT_EQ(rx.Query("*SRE?"), "+0");  // a bad one leaves the rendering
  rx.Process("SIM:RESET");
  EXPECT_EQ(rx.Query("*SRE?"), "0");
}

TEST(SimReceiver, SettingsReadBackUnderEitherSpelling) {
  struct Case {
    const char* write;
    const char* read;
    const char* value;
  };
  // A declared setting with a list of values reads back in its own spelling, so dvbt gives DVBT
  // and FREEZE gives FRE. Other values come back as written, quotes included, without the extra
  // blanks before them.
  const Case cases[] = {
      {"SENSE:ATSC:SYMBOLRATE:VALUE  10762237.8", "SENSE:ATSC:SYMBOLRATE:VALUE?", "10762237.8"},
      {"SENS:ATSC:FREQUENCY:PILOT 213000000", "sens:atsc:freq:pil?", "213000000"},
      {"INP:ATT:IMP O75", "INPUT:ATTENUATION:IMP?", "O75"},
      {"TEST:UNDECLARED:SETTING 12,\"ab\"", "TEST:UNDE:SETT?", "12,\"ab\""},  // never declared: stored
      {"SYST:Time 9,5,3", "SYST:TIME?", "9,5,3"},
      {"SYST:MODE dvbt", "SYST:MODE?", "DVBT"},
      {"SENS:ATSC:EQU FREEZE", "SENSE:ATSC:EQU?", "FRE"},
  };
  for (const Case& c : cases) {
    Receiver rx;
    rx.Process(c.write);
    EXPECT_EQ(rx.Query(c.read), c.value) << c.write;
    EXPECT_TRUE(rx.Errors().empty()) << c.write;
  }
  // A reset brings declared settings back and keeps the identity.
  Receiver rx;
  // PJIT differs from the starting value NORM; writing NORM here would let the test pass without
  // any reset.
  rx.Process("SENS:ATSC:MEAS PJIT");
  rx.Process("SYST:RES");
  EXPECT_EQ(rx.Query("SENS:ATSC:MEAS?"), "NORM");
}

TEST(SimReceiver, RefusedValuesAndStrictMode) {
  Receiver rx;
  rx.Process("SYST:MODE XYZ");
  EXPECT_EQ(rx.Query("SYST:MODE?"), "ATSC");
  // Reading the error also removes it, so each check that follows sees only the error of its own
  // line.
  EXPECT_EQ(rx.Query("SYST:ERR?"), "-224,\"Illegal parameter value\"");
  rx.Process("SYST:MODE");
  EXPECT_EQ(rx.Query("SYST:ERR?"), "-109,\"Missing parameter\"");
  // Query gives an empty string when there is no reply, so the error read next is what tells an
  // undefined header from an empty answer.
  EXPECT_EQ(rx.Query("NEVER:WRITTEN?"), "");
  EXPECT_EQ(rx.Query("SYST:ERR?"), "-113,\"Undefined header\"");

  // In strict mode a write to an undeclared header is refused, where it would otherwise be stored.
  rx.setStrict(true);
  rx.Process("TEST:STRICT:MODE COMP");
  EXPECT_EQ(rx.Query("SYST:ERR?"), "-113,\"Undefined header\"");
  // The arguments are the header, its starting value and the values it accepts. A write matches
  // them in either case and stores the declared spelling, so comp reads back as COMP.
  rx.Declare("TEST:STRICT:MODE", "REAL", {"COMP", "REAL"});
  EXPECT_EQ(rx.Query("TEST:STRICT:MODE?"), "REAL");
  rx.Process("TEST:STRICT:MODE comp");
  EXPECT_EQ(rx.Query("TEST:STRICT:MODE?"), "COMP");
  EXPECT_EQ(rx.Query("SYST:ERR?"), kNoError);
}

TEST(SimReceiver, SawFilterTakesOnlyFittedBandwidths) {
  // A driver's option probe: write each bandwidth, read it back.
  Receiver rx(CxWithSixMhzSaw());
  std::string found;
  for (const auto& [mhz, token] : SawOptions()) {
    rx.Process("SENSE:ATSC:FILTER:SAW MHZ" + std::to_string(mhz));
    // The reading must name the bandwidth just written. A refused write leaves the earlier filter
    // in place, so after MHZ6 was taken a refused MHZ7 still reads back MHZ6 and must not count as
    // found.
    if (rx.Query("SENSE:ATSC:FILTER:SAW?") == "MHZ" + std::to_string(mhz)) found += token;
  }
  EXPECT_EQ(found, "KOR-P24");
  // Each bandwidth that is not fitted left one error behind, which a driver has to clear after
  // such a probe. The second drain shows that nothing remains.
  EXPECT_EQ(Drain(rx).size(), 3u);
  EXPECT_EQ(Drain(rx).size(), 0u);
  rx.Process("SENS:ATSC:FILT:SAW 0");
  EXPECT_EQ(rx.Query("SENS:ATSC:FILT:SAW?"), "OFF");
}

TEST(SimReceiver, TheCxReceiverCarriesTheSixAndEightMhzSawFilters) {
  Receiver rx;
  EXPECT_EQ(rx.Query("*OPT?"), "KOR-P8,KOR-P33,KOR-S7,EXTMEM,EXTREF,KOR-P24,KOR-P27");
  rx.Process("SENSE:ATSC:FILTER:SAW MHZ8");
  EXPECT_EQ(rx.Query("SENSE:ATSC:FILTER:SAW?"), "MHZ8");
  rx.Process("SENSE:ATSC:FILTER:SAW MHZ7");
  EXPECT_EQ(rx.Query("SENSE:ATSC:FILTER:SAW?"), "MHZ8");
}

TEST(SimReceiver, HandlersAreRegisteredPerHeaderAndDirection) {
  Receiver rx;
  int lets = 0;
  // Without a question mark the handler is for the command, with one for the query. It is
  // registered in short form and reached by the long spelling, and the empty Answer means no
  // reply. The counter is captured by reference, so it must outlive the last call.
  rx.On("TEST:MEAS:RES", [&lets](Receiver&, const Command&) -> Answer {
    ++lets;
    return {};
  });
  rx.On("TEST:LEVEL?", [](Receiver& r, const Command& cmd) -> Answer {
    return cmd.args.empty() ? "<-60.2" : "OVER";
  });
  rx.Process("TEST:MEASURE:RESET");
  EXPECT_EQ(lets, 1);
  EXPECT_EQ(rx.Query("TEST:LEV?"), "<-60.2");
  EXPECT_EQ(rx.Query("TEST:LEV? MAX"), "OVER");
  // A family may replace a common handler.
  rx.On("*IDN?", [](Receiver&, const Command&) -> Answer { return "QADMON,KOR,1,4.44"; });
  EXPECT_EQ(rx.Query("*IDN?"), "QADMON,KOR,1,4.44");
  // Params split outside quotes.
  std::vector<std::string> params;
  rx.On("TEST:PAR", [&params](Receiver&, const Command& cmd) -> Answer {
    params = cmd.Params();
    return {};
  });
  rx.Process("TEST:PAR 1, \"a,b\" ,3");
  EXPECT_EQ(params, (std::vector<std::string>{"1", "\"a,b\"", "3"}));
}

// A command's After hooks follow what its own handler answered: a refusal runs none and
// queues its error; a value taken runs them, whatever else the receiver queues meanwhile
// (here a warning beside a value it limited and took).
TEST(SimReceiver, OnlyACommandItsHandlerRefusedSkipsItsAfterHooks) {
  Receiver rx;
  rx.On("TEST:SET", [](Receiver& r, const Command& cmd) -> Answer {
    // The handler only returns the refusal; the receiver queues the error from it and skips the
    // After hooks.
    if (cmd.args == "BAD") return Answer::Refused(err::kIllegalValue, "Illegal parameter value");
    // An error pushed directly does not count as a refusal, so the value is still stored and the
    // hooks run.
    if (cmd.args == "HIGH") r.PushError(err::kSettingsConflict, "Settings conflict;value limited");
    r.setSetting(cmd.header, cmd.args);
    return {};
  });
  int follows = 0;
  rx.After("TEST:SET", [&follows](Receiver&, const Command&) { ++follows; });
  // The rows share one receiver and their order matters: the BAD row expects the value 1 that the
  // first row stored. In the last row the refusal does not end the line, so the second command
  // still runs and gives the single hook call.
  const struct {
    const char* line;
    int follows;
    const char* setting;
    std::vector<std::string> errors;
  } cases[] = {
      {"TEST:SET 1", 1, "1", {}},
      {"TEST:SET BAD", 0, "1", {"-224,\"Illegal parameter value\""}},
      {"TEST:SET HIGH", 1, "HIGH", {"-221,\"Settings conflict;value limited\""}},
      {"TEST:SET BAD;TEST:SET 2", 1, "2", {"-224,\"Illegal parameter value\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Errors and the hook counter start afresh for each row, but the setting is kept on purpose,
    // since a refusal has to leave the earlier value.
    rx.ClearErrors();
    follows = 0;
    rx.Process(c.line);
    EXPECT_EQ(follows, c.follows);
    EXPECT_EQ(rx.Setting("TEST:SET").value_or(""), c.setting);
    EXPECT_EQ(rx.Errors(), c.errors);
  }
}

TEST(SimReceiver, ScreenBufferIsADefiniteLengthBlock) {
  Receiver rx;
  EXPECT_EQ(rx.Query("READ:SCREEN:BUFFER?"), "0");
  Response r = rx.Process("READ:BUFFER:PCX?");
  ASSERT_TRUE(r.hasReply);
  EXPECT_TRUE(r.block);
  // These checks stop the test at once, because the lines below index into the text and turn a
  // character into a digit count.
  ASSERT_GE(r.text.size(), 3u);
  ASSERT_EQ(r.text[0], '#');
  int n = r.text[1] - '0';
  ASSERT_GE(n, 1);
  ASSERT_LE(n, 9);
  // For a header of #41234, n is 4, the length is read from the four characters at position 2, and
  // the whole text must be 2 + 4 + 1234 = 1240 bytes, with nothing missing or added.
  size_t length = std::stoul(r.text.substr(2, n));
  EXPECT_EQ(r.text.size(), 2 + n + length);
  EXPECT_LT(r.text.size(), 32768u);  // the drivers read blocks with 16-bit counts
  EXPECT_EQ(static_cast<unsigned char>(r.text[2 + n]), 0x0A);  // a PCX image
  EXPECT_EQ(r.Wire(), r.text);  // no line feed after a block
}

// The faults, set in-process and by SIM: lines, in one table.
struct FaultCase {
  // The name also becomes the last part of the test name, so googletest needs it unique and made
  // of letters, digits and underscores.
  const char* name;
  std::function<void(Receiver&)> inProcess;
  // This line must set the same fault as inProcess, with the same counts, because one check serves
  // both.
  const char* simLine;
  // Runs on a receiver with the fault just set, and may use up a counted fault, so the order of
  // the queries inside it matters.
  std::function<void(Receiver&)> check;
};

// googletest finds this by its name and argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SimFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimFaults, InProcessAndOverTheWire) {
  const FaultCase& c = GetParam();
  // The first pass sets the fault by method call, the second by SIM: line, each on a new receiver.
  for (int wire = 0; wire < 2; ++wire) {
    SCOPED_TRACE(wire ? c.simLine : "in-process");
    Receiver rx;
    if (wire) {
      EXPECT_FALSE(rx.Process(c.simLine).hasReply);
      // Only a syntax error is ruled out, not every error, because the SIM:ERROR case queues one
      // on purpose.
      for (const std::string& e : rx.Errors()) EXPECT_EQ(e.find("-102"), std::string::npos) << e;
    } else {
      c.inProcess(rx);
    }
    c.check(rx);
    // Clearing the faults gives a sound receiver back.
    EXPECT_EQ(rx.Process("SIM:FAULT NONE").hasReply, false);
    Response r = rx.Process("*IDN?");
    EXPECT_TRUE(r.hasReply);
    EXPECT_FALSE(r.drop);
    EXPECT_EQ(r.delayMs, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, SimFaults,
    ::testing::Values(
        FaultCase{"Silent", [](Receiver& r) { r.setSilent(true); }, "SIM:FAULT SILENT",
                  [](Receiver& r) {
                    EXPECT_FALSE(r.Process("*IDN?").hasReply);
                    r.Process("SYST:REM");  // still handled
                    EXPECT_TRUE(r.Remote());
                    EXPECT_EQ(r.Process("SIM:REMOTE?").text, "1");  // test commands still answer
                  }},
        FaultCase{"SilentForHeader", [](Receiver& r) { r.SilentFor("SYST:ERR?", 1); },
                  "SIM:FAULT SILENT SYSTEM:ERROR?,1",
                  [](Receiver& r) {
                    EXPECT_TRUE(r.Process("*IDN?").hasReply);
                    // The silence belongs to a header but takes the reply of the whole line, so
                    // the identity is lost too. That uses up the count of 1, and the next query is
                    // answered.
                    EXPECT_FALSE(r.Process("*IDN?;SYST:ERR?").hasReply);
                    EXPECT_EQ(r.Query("SYST:ERR?"), kNoError);  // only once
                  }},
        FaultCase{"Delay", [](Receiver& r) { r.setDelay(500); }, "SIM:DELAY 500",
                  [](Receiver& r) { EXPECT_EQ(r.Process("*IDN?").delayMs, 500); }},
        FaultCase{"DelayForHeaderAfterTwo", [](Receiver& r) { r.setDelay("READ:INFO:DATA?", 300, 2); },
                  "SIM:DELAY 300,READ:INFO:DATA?,2",
                  [](Receiver& r) {
                    // The last argument is the number of matching queries to let through first:
                    // two pass at once and the third and later ones wait 300 ms. The *IDN? between
                    // them does not count.
                    EXPECT_EQ(r.Process("READ:INFO:DATA?").delayMs, 0);
                    EXPECT_EQ(r.Process("*IDN?").delayMs, 0);
                    EXPECT_EQ(r.Process("READ:INFO:DATA?").delayMs, 0);
                    EXPECT_EQ(r.Process("READ:INFO:DATA?").delayMs, 300);
                    EXPECT_EQ(r.Process("READ:INFO:DATA?").delayMs, 300);
                  }},
        FaultCase{"DelayForHeaderTwiceAfterOne", [](Receiver& r) { r.setDelay("READ:INFO:DATA?", 300, 1, 2); },
                  "SIM:DELAY 300,READ:INFO:DATA?,1,2",
                  [](Receiver& r) {
                    // With a fourth argument the delay also ends: one query passes, two are
                    // delayed, and the fourth is prompt again.
                    EXPECT_EQ(r.Process("READ:INFO:DATA?").delayMs, 0);
                    EXPECT_EQ(r.Process("READ:INFO:DATA?").delayMs, 300);
                    EXPECT_EQ(r.Process("READ:INFO:DATA?").delayMs, 300);
                    EXPECT_EQ(r.Process("READ:INFO:DATA?").delayMs, 0);
                  }},
        FaultCase{"DelayForHeader", [](Receiver& r) { r.setDelay("READ:INFO:DATA?", 300); },
                  "SIM:DELAY 300,READ:INFO:DATA?",
                  [](Receiver& r) {
                    EXPECT_EQ(r.Process("*IDN?").delayMs, 0);
                    EXPECT_EQ(r.Process("READ:INFO:DATA?").delayMs, 300);
                  }},
        FaultCase{"ReplyDelay", [](Receiver& r) { r.setReplyDelay(400); }, "SIM:LATE 400",
                  [](Receiver& r) {
                    EXPECT_EQ(r.Process("*IDN?").delayMs, 400);
                    EXPECT_EQ(r.Process("SYST:REM").delayMs, 0);  // answers nothing: taken at once
                    EXPECT_TRUE(r.Remote());
                    r.setDelay("SYST:ERR?", 700);
                    // The two delays are not added: 400 and 700 give 700, not 1100.
                    EXPECT_EQ(r.Process("SYST:ERR?").delayMs, 700);  // the longer of the two
                  }},
        FaultCase{"Drop", [](Receiver& r) { r.DropNext(); }, "SIM:FAULT DROP",
                  [](Receiver& r) {
                    // Asking whether a drop is pending does not use it up; the next line does.
                    EXPECT_TRUE(r.DropPending());
                    Response first = r.Process("SYST:REM");
                    EXPECT_TRUE(first.drop);
                    EXPECT_FALSE(r.Remote());  // the line was not handled
                    EXPECT_FALSE(r.Process("*IDN?").drop);  // one line only
                  }},
        FaultCase{"QueuedError", [](Receiver& r) { r.PushError(-200, "Execution error"); },
                  "SIM:ERROR -200,\"Execution error\"",
                  [](Receiver& r) {
                    EXPECT_EQ(r.Query("SYST:ERR?"), "-200,\"Execution error\"");
                    EXPECT_EQ(r.Query("SYST:ERR?"), kNoError);
                  }},
        FaultCase{"DashForHeader", [](Receiver& r) { r.DashFor("SENS:ATSC:MEAS", 2); },
                  "SIM:FAULT DASH SENS:ATSC:MEAS?,2",
                  [](Receiver& r) {
                    // The long spelling counts against the same two dashes as the short one, and
                    // the stored value is untouched, so the third query answers NORM.
                    EXPECT_EQ(r.Query("SENSE:ATSC:MEASURE?"), "---");
                    EXPECT_EQ(r.Query("SENS:ATSC:MEAS?"), "---");
                    EXPECT_EQ(r.Query("SENS:ATSC:MEAS?"), "NORM");
                  }},
        FaultCase{"ReplyOverride", [](Receiver& r) { r.OverrideReply("SENS:ATSC:MEAS?", "0"); },
                  "SIM:REPLY SENS:ATSC:MEAS?,0",
                  [](Receiver& r) {
                    // An override has no count and stays until it is removed, unlike the dashes
                    // above.
                    EXPECT_EQ(r.Query("SENS:ATSC:MEAS?"), "0");
                    EXPECT_EQ(r.Query("SENS:ATSC:MEAS?"), "0");
                  }},
        FaultCase{"Reject", [](Receiver& r) { r.RejectFor("SENS:ATSC:MEAS", 1); },
                  "SIM:FAULT REJECT SENS:ATSC:MEAS,1",
                  [](Receiver& r) {
                    r.Process("SENS:ATSC:MEAS PJIT");
                    EXPECT_EQ(r.Query("SYST:ERR?"), "-200,\"Execution error\"");
                    r.Process("SENS:ATSC:MEAS PJIT");
                    EXPECT_EQ(r.Query("SENS:ATSC:MEAS?"), "PJIT");
                  }},
        FaultCase{"RefuseTheSettingAlone", [](Receiver& r) { r.RefuseSetting("SENS:ATSC:MEAS", 1); },
                  "SIM:FAULT REFUSE SENS:ATSC:MEAS,1",
                  [](Receiver& r) {
                    // This query comes before the write to show that it does not use up the one
                    // refusal, which waits for a write.
                    EXPECT_EQ(r.Query("SENS:ATSC:MEAS?"), "NORM");
                    r.Process("SENS:ATSC:MEAS PJIT");
                    EXPECT_EQ(r.Query("SYST:ERR?"), "-224,\"Illegal parameter value\"");
                    EXPECT_EQ(r.Query("SENS:ATSC:MEAS?"), "NORM");
                    r.Process("SENS:ATSC:MEAS PJIT");
                    EXPECT_EQ(r.Query("SENS:ATSC:MEAS?"), "PJIT");
                  }},
        FaultCase{"QueryInterrupted", [](Receiver& r) { r.RejectFor("SENS:ATSC:MEAS?", 1, -410, "Query INTERRUPTED"); },
                  "SIM:FAULT INTERRUPTED SENS:ATSC:MEAS?,1",
                  [](Receiver& r) {
                    // The question mark in the header aims the rejection at the query: it gets no
                    // reply, and the chosen error is queued in its place.
                    EXPECT_FALSE(r.Process("SENS:ATSC:MEAS?").hasReply);
                    EXPECT_EQ(r.Query("SYST:ERR?"), "-410,\"Query INTERRUPTED\"");
                    EXPECT_EQ(r.Query("SENS:ATSC:MEAS?"), "NORM");
                  }},
        FaultCase{"QueryUnterminated", [](Receiver& r) { r.RejectFor("SENS:ATSC:MEAS?", 1, -420, "Query UNTERMINATED"); },
                  "SIM:FAULT UNTERMINATED SENS:ATSC:MEAS?,1",
                  [](Receiver& r) {
                    EXPECT_FALSE(r.Process("SENS:ATSC:MEAS?").hasReply);
                    EXPECT_EQ(r.Query("SYST:ERR?"), "-420,\"Query UNTERMINATED\"");
                  }}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(SimReceiver, TestCommandsOverTheWire) {
  Receiver rx;
  // A reply override may hold the separators.
  rx.Process("SIM:REPLY TEST:LEV?,<1.5;x,y");
  // Everything after the first comma is the reply, so a SIM:REPLY line is not split at its
  // semicolon.
  EXPECT_EQ(rx.Query("TEST:LEV?"), "<1.5;x,y");
  rx.Process("SIM:REPLY TEST:LEV?");
  EXPECT_EQ(rx.Query("TEST:LEV?"), "");  // override gone, never written: undefined
  Drain(rx);

  // One-shot replies answer the next queries in turn, an empty line among them, before an
  // override; then the receiver answers for itself again.
  const std::string identity = rx.Query("*IDN?");
  // The comma with nothing after it asks for an empty reply; without the comma the line is a
  // syntax error, as the table further down shows.
  rx.Process("SIM:ONCE *IDN?,");
  rx.Process("SIM:ONCE *IDN?,#?x!~,;");
  rx.Process("SIM:REPLY TEST:LEV?,5");
  rx.Process("SIM:ONCE TEST:LEV?,ZORK");
  // Process is used here because Query gives an empty string both for an empty reply and for none.
  const Response empty = rx.Process("*IDN?");
  EXPECT_TRUE(empty.hasReply);
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(rx.Query("*IDN?"), "#?x!~,;");
  EXPECT_EQ(rx.Query("*IDN?"), identity);
  EXPECT_EQ(rx.Query("TEST:LEV?"), "ZORK");
  EXPECT_EQ(rx.Query("TEST:LEV?"), "5");
  rx.Process("SIM:ONCE *IDN?,x");
  // Clearing the faults also discards one-shot replies still waiting and the override, so
  // TEST:LEV? is undefined again and its error has to be drained.
  rx.Process("SIM:FAULT NONE");
  EXPECT_EQ(rx.Query("*IDN?"), identity);
  EXPECT_EQ(rx.Query("TEST:LEV?"), "");
  Drain(rx);

  rx.Process("SIM:IDN QADMON,KOR,100999/001,4.44");
  EXPECT_EQ(rx.Query("*IDN?"), "QADMON,KOR,100999/001,4.44");
  rx.Process("SIM:OPTIONS 0x3000");
  // The mask may be given in hexadecimal but is answered in decimal: 0x3000 is 12288.
  EXPECT_EQ(rx.Query("READ:INFO:DATA?"), "12288");
  rx.Process("SIM:SAW 6,8");
  rx.Process("SENSE:ATSC:FILTER:SAW MHZ8");
  EXPECT_EQ(rx.Query("SENSE:ATSC:FILTER:SAW?"), "MHZ8");
  EXPECT_EQ(rx.Query("SIM:FAMILY?"), "Cx");
  // Query and command are counted apart, each under either spelling: one read and one write so
  // far.
  EXPECT_EQ(rx.Query("SIM:COUNT? SENS:ATSC:FILT:SAW?"), "1");
  EXPECT_EQ(rx.Query("SIM:COUNT? SENSE:ATSC:FILTER:SAW"), "1");
  rx.PushError(-200, "x");
  // The answer is 1 only because the queue was drained earlier and none of the lines since has
  // queued an error.
  EXPECT_EQ(rx.Query("SIM:ERRORS?"), "1");
  // Test commands leave no trace in the history.
  for (const std::string& line : rx.History()) EXPECT_FALSE(Receiver::IsSimLine(line)) << line;

  // A malformed test command queues a syntax error; an unknown one an undefined header.
  const char* bad[] = {"SIM:DELAY x", "SIM:DELAY -5", "SIM:DELAY 5,A?,x", "SIM:DELAY 5,A?,-1", "SIM:LATE",
                       "SIM:LATE 5,SYST:ERR?", "SIM:FAULT", "SIM:FAULT DASH", "SIM:FAULT DASH A?,0", "SIM:ERROR 5", "SIM:OPTIONS z", "SIM:SAW 5",
                       "SIM:REPLY", "SIM:ONCE", "SIM:ONCE A?", "SIM:ALARM SYNC", "SIM:ALARM NOISE,5",
                       "SIM:ALARM SYNC,150",
                       "SIM:ALARM SYNC,1,5%"};
  for (const char* line : bad) {
    // With a new receiver for each line, the comparison also proves that a bad line queues exactly
    // one error.
    Receiver r;
    EXPECT_FALSE(r.Process(line).hasReply) << line;
    EXPECT_EQ(r.Errors(), (std::vector<std::string>{"-102,\"Syntax error\""})) << line;
  }
  Receiver r;
  r.Process("SIM:BOGUS 1");
  EXPECT_EQ(r.Errors(), (std::vector<std::string>{"-113,\"Undefined header\""}));

  rx.Process("SIM:ALARM sync,12.5");
  // The share is a percentage and may have a fraction; 150 is among the refused values above. The
  // alarm name is taken in either case.
  EXPECT_EQ(rx.AlarmShare("SYNC"), 12.5);
  rx.Process("SIM:RESET");
  EXPECT_EQ(rx.AlarmShare("SYNC"), 0);
  EXPECT_EQ(rx.Query("*IDN?"), "QADMON,KOR,100123/004,5.05");
  EXPECT_EQ(rx.Query("SENSE:ATSC:FILTER:SAW?"), "OFF");
  // The reset also restarts the counters: this query was made once before it and once after, and
  // only the later one counts.
  EXPECT_EQ(rx.Count("SENSE:ATSC:FILTER:SAW?"), 1);
}

}  // namespace
}  // namespace vel::sim
