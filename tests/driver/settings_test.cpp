// The driver object at creation: its settings tree, the COM-port list, name, registration.
#include <gtest/gtest.h>

#include <sstream>

#include "driver/Cx/clsRegister.h"
#include "platform/error/ErrorService.h"
#include "platform/trasso/PortSettings.h"
#include "tests/driver/DriverFixture.h"

namespace vel::test {
namespace {

// One line per node: key, the two codes, the value list, the value, and the flag.
void Print(const IOmnivalNode& node, const std::string& path, std::ostream& out) {
  for (const auto& child : node.Children()) {
    // The path holds the groups above the node, each followed by a dot, so "Board" inside "GPIB"
    // prints as "GPIB.Board". The root's own name is left out because the first call passes an
    // empty path.
    const std::string key = path + child->Name();
    if (child->IsGroup()) {
      out << key << " (group)\n";
      Print(*child, key + ".", out);
      continue;
    }
    // An empty Variant prints as "(none)", while an empty string prints as nothing. The expected
    // text tells them apart: "Serial Number" has no value, "TCP/IP.Remote Host" has an empty one.
    out << key << " | " << child->Code1() << "," << child->Code2() << " | " << child->List() << " | "
        << (child->Value().IsEmpty() ? "(none)" : child->Value().ToString()) << (child->Flag() ? " | flag" : "")
        << "\n";
  }
}

class Creation : public DriverTest {};

TEST_F(Creation, SettingsTreeItemByItem) {
  CxProbe driver;
  std::ostringstream out;
  out << driver.Settings()->Name() << "\n";
  Print(*driver.Settings(), "", out);
  // The socket path is asked of the platform rather than spelled out, so the expected text holds
  // wherever the test runs.
  const std::string gui = trasso::DefaultGuiSocketPath();
  // The whole tree is compared as one text, so an added, missing, renamed or reordered item fails
  // here.
  EXPECT_EQ(out.str(),
            "General\n"
            "Type | 1,4 |  | Kor | flag\n"
            "Manufacturer | 1,4 |  | QADMON | flag\n"
            "Model Number | 1,4 |  | Kor | flag\n"
            "Serial Number | 1,4 |  | (none)\n"
            "Options | 3,2 | KOR-P3=KOR-P3,KOR-P5=KOR-P5,KOR-P8=KOR-P8 | (none)\n"
            "Remote Control | 1,2 | GPIB=Trasso.clsGPIB, RS232=Trasso.clsComm, TCP/IP=Trasso.clsEthernet, "
            "GUI=Trasso.clsGUI | Trasso.clsGPIB\n"
            "Log Messages | 1,2 | Yes=-1,No=0 | -1\n"
            "GPIB (group)\n"
            "GPIB.Board | 1,4 |  | 0\n"
            "GPIB.Primary Address | 1,4 |  | 6\n"
            "RS232 (group)\n"
            "RS232.Comm Port | 1,2 | COM1=1 | 1\n"
            "RS232.Baud Rate | 1,2 | 1200=1200,2400=2400,4800=4800,9600=9600,19200=19200 | 19200\n"
            "RS232.Data Bits | 1,2 | 7=7,8=8 | 8\n"
            "RS232.Parity | 1,2 | EVEN=E,NO=N,ODD=O | N\n"
            "RS232.Stop Bits | 1,2 | 1=1,2=2 | 1\n"
            "RS232.Handshaking | 1,2 | NO=0,XON/XOFF=1,HARDWARE=2 | 0\n"
            "TCP/IP (group)\n"
            "TCP/IP.Remote Host | 1,4 |  | \n"
            "TCP/IP.Remote Port | 1,4 |  | 5025\n"
            "GUI (group)\n"
            "GUI.Socket Path | 1,4 |  | " + gui + "\n");
  // The primary address is the 16-bit integer 6.
  EXPECT_EQ(driver.Settings()->Item("General.GPIB.Primary Address")->Value().type(), Variant::Type::Integer);
  // One throw-away port of each class, none held afterwards.
  for (const char* id : {"Trasso.clsGPIB", "Trasso.clsComm", "Trasso.clsEthernet", "Trasso.clsGUI"})
    EXPECT_EQ(farm.Created(id), 1) << id;
  // Creating the driver must not take it on-line, and it must not claim to know the identity or
  // the installed hardware yet.
  EXPECT_FALSE(driver.OnLine());
  EXPECT_EQ(driver.mintRetryLimit, 0);
  EXPECT_FALSE(driver.mblnIdentityValid);
  EXPECT_FALSE(driver.mblnInstalledHardwareValid);
}

TEST_F(Creation, SettingsAreOneNodeAndNameStaysEmptyUntilWritten) {
  CxProbe driver;
  // Both calls must return the same node, or a value written through one would be lost to a reader
  // of the other.
  EXPECT_EQ(driver.Settings(), driver.Settings());
  EXPECT_EQ(driver.Settings()->Item("General.Remote Control")->Value().ToString(), "Trasso.clsGPIB");
  EXPECT_EQ(driver.Settings()->Item("General.Log Messages")->Value().ToLong(), -1);
  EXPECT_EQ(driver.Name(), "");
  driver.setName("Bench 2");
  EXPECT_EQ(driver.Name(), "Bench 2");
}

// These tests do not use DriverTest because each one needs a PortFarm with its own set of COM
// ports.
class ComPorts : public ::testing::Test {
 protected:
  ScopedVirtualClock clock;
};

TEST_F(ComPorts, ListsThePortsThatOpenAndClosesEachOnce) {
  // The farm must exist before the driver, whose port listing then finds only COM3 and COM4 able
  // to open.
  PortFarm farm({3, 4});
  ErrorService errors;
  // The switch starts on so that the last check can tell whether the listing put it back.
  errors.setSwitch(true);
  CxProbe driver;
  auto comm = driver.Settings()->Item("General.RS232.Comm Port");
  EXPECT_EQ(comm->List(), "COM3=3,COM4=4");
  // The first port that opened becomes the value, and DisplayValue turns this "3" back into "COM3"
  // through the list.
  EXPECT_EQ(comm->Value().ToString(), "3");
  EXPECT_EQ(comm->DisplayValue(), "COM3");
  std::vector<int> attempts;
  // Every number from 1 to 16 must be tried once and in rising order, also after a port has been
  // found.
  for (int n = 1; n <= 16; ++n) attempts.push_back(n);
  EXPECT_EQ(farm.ComOpenAttempts(), attempts);
  auto port = farm.LastMade("Trasso.clsComm");
  // Only the successful attempts count as opens: two out of sixteen, each matched by a close, on
  // one port object.
  EXPECT_EQ(port->opens(), 2);
  EXPECT_EQ(port->closes(), 2);
  EXPECT_FALSE(port->Open());
  EXPECT_TRUE(errors.Switch());  // the switch is put back after every attempt
}

TEST_F(ComPorts, NoSerialPortLeavesTheListEmptyAndTheDriverUsable) {
  PortFarm farm(std::set<int>{});
  CxProbe driver;  // a computer without serial ports can still use TCP/IP and GPIB
  auto comm = driver.Settings()->Item("General.RS232.Comm Port");
  // With no port found both list and value are empty strings, and creating the driver raises no
  // error.
  EXPECT_EQ(comm->List(), "");
  EXPECT_EQ(comm->Value().ToString(), "");
}

TEST_F(Creation, BothClassesAreCreatableByIdentifier) {
  auto driver = CreateObjectAs<IDriverSetup>("KordrvCx.clsKorCx");
  EXPECT_EQ(driver->Settings()->Name(), "General");
  // The register gives the class name without the "KordrvCx." that the identifier puts in front.
  EXPECT_EQ(CreateObjectAs<IRegister>("KordrvCx.clsRegister")->GetClassName(), "clsKorCx");
}

TEST(Register, NamesTheDriverClass) {
  driver::cx::clsRegister reg;
  IRegister& r = reg;
  EXPECT_EQ(r.GetClassDescription(), "KorCx");
  EXPECT_EQ(r.GetClassName(), "clsKorCx");
}

}  // namespace
}  // namespace vel::test
