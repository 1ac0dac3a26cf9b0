// Load of damaged files: random bytes, truncated and mutated setup files, and files of
// random sections and keys. Load returns False or raises a numbered error, never anything
// else, and a refused or failed load leaves the setup as it was.
#include <gtest/gtest.h>

#include <random>

#include "SetupTestSupport.h"
#include "platform/error/VelError.h"
#include "process/Cx/clsSetup.h"

using namespace vel;
using namespace vel::process::cx;
using setuptest::DataPath;
using setuptest::Describe;
using setuptest::ReadBytes;
using setuptest::TempDir;
using setuptest::WriteBytes;

namespace {

class Damage {
 public:
  explicit Damage(uint32_t seed) : mRng(seed) {}

  size_t Below(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(mRng) : 0; }

  std::string RandomBytes() {
    std::string s(Below(3000), '\0');
    for (char& c : s) c = static_cast<char>(Below(256));
    return s;
  }

  std::string Truncated(const std::string& good) { return good.substr(0, Below(good.size() + 1)); }

  std::string Mutated(std::string s) {
    static const char kBytes[] = "\r\n=[];\"'-0123456789\xB5\xFF\x80 ";
    for (size_t n = 1 + Below(12); n-- > 0 && !s.empty();) {
      const size_t at = Below(s.size());
      switch (Below(3)) {
        case 0: s[at] = kBytes[Below(sizeof kBytes - 1)]; break;
        case 1: s.insert(at, 1, kBytes[Below(sizeof kBytes - 1)]); break;
        default: s.erase(at, 1 + Below(40)); break;
      }
    }
    return s;
  }

  // A file of this family and product, then sections and keys of the setup file with
  // values that are numbers out of range, texts where numbers belong, and empty values.
  std::string RandomKeys() {
    static const char* kSections[] = {"Frequency List", "Static Settings", "Parameters",
                                      "Parameters to Display", "Parameters to Save",
                                      "Parameters Display Order", "Parameter Captions", "Notes",
                                      "X-Axis", "Backup", "Hardware"};
    static const char* kKeys[] = {"Count", "Frequency   01", "User Field  02", "Symbol Rate 03",
                                  "Level Unit", "Input Impedance (ohm)", "High ACP Filter",
                                  "BER Integration (Samples)", "Rej. Filter Notch Freq (MHz)",
                                  "Maximum Settling Time (sec)", "Couple Display and Save",
                                  "Parameter 01", "Parameter 57", "Position 13", "Position 58",
                                  "Template", "Show Before", "Display Grid", "Full Path", "Dirty",
                                  "Notes", "Mode", "Model"};
    static const char* kValues[] = {"", "0", "-1", "1", "57", "300", "32767", "-32768", "32768",
                                    "99999999999", "abc", "1e300", "-1.5", "\\r\\n", "True",
                                    "/tmp/x.vms", "Cx", "&HFFFF", " 12 34 "};
    std::string s = "[Application]\nName=Velmar\nVersion=2.01\n[Hardware]\nModel=Cx\n";
    for (size_t n = Below(60); n-- > 0;) {
      if (Below(5) == 0) s += std::string("[") + kSections[Below(std::size(kSections))] + "]\n";
      s += std::string(kKeys[Below(std::size(kKeys))]) + "=" + kValues[Below(std::size(kValues))] + "\n";
    }
    return s;
  }

 private:
  std::mt19937 mRng;
};

}  // namespace

TEST(CxSetupFileDamage, LoadRefusesOrFailsCleanly) {
  TempDir dir;
  const std::string good = ReadBytes(DataPath("cx_windows.vms"));
  const std::string path = dir / "damaged.vms";
  Damage damage(0x5e7u);
  // A fixed count from a fixed seed: every damage form a hundred times, the same files on
  // every machine.
  constexpr int kRuns = 400;
  int loaded = 0, raised = 0;
  for (int runs = 0; runs < kRuns; ++runs) {
    switch (runs % 4) {
      case 0: WriteBytes(path, damage.RandomBytes()); break;
      case 1: WriteBytes(path, damage.Truncated(good)); break;
      case 2: WriteBytes(path, damage.Mutated(good)); break;
      default: WriteBytes(path, damage.RandomKeys()); break;
    }
    clsSetup s;
    s.setUserField(1, "before");
    const std::string before = Describe(s);
    std::string model;
    VmModes mode = static_cast<VmModes>(0);
    bool ok = false;
    try {
      ok = s.Load("Velmar", path, model, mode);
    } catch (const VelError& e) {
      ++raised;
      EXPECT_NE(e.Number(), 0);
    }
    if (ok) {
      ++loaded;
      EXPECT_GE(s.Count(), 57);
      EXPECT_FALSE(s.Dirty() && !s.IsBackup());
    } else {
      ASSERT_EQ(Describe(s), before) << "run " << runs;
    }
  }
  EXPECT_GT(loaded, 0);
  EXPECT_GT(raised, 0);
}
