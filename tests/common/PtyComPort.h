#pragma once
// A pty as COM1 for the code under test, which opens serial ports by number: COM2 to COM16
// lead to a path that does not exist, so that listing the ports touches none of this
// computer's own. VELMAR_COMM_PORTS is put back as it was at the end.
#include <cstdlib>
#include <optional>
#include <string>

namespace vel::test {

// The link to the simulator: TCP/IP, or RS-232 over a pty that the real serial port opens.
enum class SimRoute { Tcp, Serial };

class PtyAsCom1 {
 public:
  explicit PtyAsCom1(const std::string& pty) {
    if (const char* was = std::getenv("VELMAR_COMM_PORTS")) mWas = was;
    std::string map = "1=" + pty;
    for (int n = 2; n <= 16; ++n) map += "," + std::to_string(n) + "=/nonexistent/ttyS" + std::to_string(n - 1);
    ::setenv("VELMAR_COMM_PORTS", map.c_str(), 1);
  }
  ~PtyAsCom1() {
    if (mWas)
      ::setenv("VELMAR_COMM_PORTS", mWas->c_str(), 1);
    else
      ::unsetenv("VELMAR_COMM_PORTS");
  }
  PtyAsCom1(const PtyAsCom1&) = delete;
  PtyAsCom1& operator=(const PtyAsCom1&) = delete;

 private:
  std::optional<std::string> mWas;
};

}  // namespace vel::test
