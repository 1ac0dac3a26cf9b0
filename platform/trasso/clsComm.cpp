/*
 * Turns the serial settings into an open, locked and configured tty. Connect checks the settings,
 * gets the device path from DevicePath, opens and locks the device, and only then changes line
 * parameters through termios, so a line locked by another program keeps its own. The open
 * descriptor goes back to the caller; a failure after the open closes it first.
 */
#include "platform/trasso/clsComm.h"

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vel::trasso {
namespace {

// termios takes a coded constant rather than the plain number, so a rate is usable only when it
// has a row in kRates.
struct Rate {
  long baud;
  speed_t code;
};
constexpr Rate kRates[] = {{110, B110},       {300, B300},       {600, B600},       {1200, B1200},
                           {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
                           {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
                           {460800, B460800}, {921600, B921600}};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

clsComm::clsComm() : StreamPort(PortKind::Comm, "Trasso.clsComm", FdType::Tty) {}

// With VELMAR_COMM_PORTS set to "COM3=/dev/ttyUSB0, 4=/dev/ttyUSB1", 3 and 4 give those paths,
// while 1 falls through to "/dev/ttyS0". The first matching entry wins, and an entry that does not
// parse is skipped.
std::string clsComm::DevicePath(long n) {
  if (const char* map = std::getenv("VELMAR_COMM_PORTS")) {
    std::string s = map;
    size_t start = 0;
    // After a trailing comma, start equals the size; substr accepts that and yields an empty
    // entry.
    while (start <= s.size()) {
      size_t comma = s.find(',', start);
      std::string entry = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      size_t eq = entry.find('=');
      if (eq != std::string::npos) {
        std::string key = Trim(entry.substr(0, eq));
        if (key.size() > 3 && (key[0] == 'C' || key[0] == 'c') && (key[1] == 'O' || key[1] == 'o') &&
            (key[2] == 'M' || key[2] == 'm'))
          key = key.substr(3);
        std::string path = Trim(entry.substr(eq + 1));
        if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos && key.size() < 6 &&
            std::stol(key) == n && !path.empty())
          return path;
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return "/dev/ttyS" + std::to_string(n - 1);
}

int clsComm::Connect() {
  // Every value is checked before the device is touched.
  std::string port = SettingText(kItemCommPort);
  if (port.size() > 3 && std::toupper(static_cast<unsigned char>(port[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(port[1])) == 'O' && std::toupper(static_cast<unsigned char>(port[2])) == 'M')
    port = port.substr(3);
  long n = 0;
  // n is assigned inside the condition, once the text is known to be one to three digits: "COM12"
  // gives 12, while a bare "COM" keeps its letters and is refused.
  if (port.empty() || port.size() > 3 || port.find_first_not_of("0123456789") != std::string::npos ||
      (n = std::stol(port)) < 1 || n > 256)
    Fail(kErrSettings, "Comm Port \"" + SettingText(kItemCommPort) + "\" is not a COM port number (1 to 256)");

  const long baud = SettingInteger(kItemBaudRate, 1, 4000000, "a baud rate");
  const Rate* rate = nullptr;
  for (const auto& r : kRates)
    if (r.baud == baud) rate = &r;
  if (!rate) Fail(kErrSettings, "Baud Rate " + std::to_string(baud) + " is not a rate the serial port offers");
  const long dataBits = SettingInteger(kItemDataBits, 5, 8, "a number of data bits");
  const std::string parity = SettingText(kItemParity);
  // Only the first letter counts, so "even" is E; an empty text becomes '?' and is refused.
  const char p = parity.empty() ? '?' : static_cast<char>(std::toupper(static_cast<unsigned char>(parity[0])));
  if (p != 'E' && p != 'N' && p != 'O')
    Fail(kErrSettings, "Parity \"" + parity + "\" is not E (even), N (none) or O (odd)");
  const long stopBits = SettingInteger(kItemStopBits, 1, 2, "a number of stop bits");
  const long handshake = SettingInteger(kItemHandshaking, 0, 2, "a handshaking mode (0 none, 1 XON/XOFF, 2 hardware)");

  const std::string path = DevicePath(n);
  mEndpoint = "COM" + std::to_string(n) + " (" + path + ")";
  // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the line from
  // becoming the controlling terminal.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == EBUSY) Fail(kErrOpenFailed, mEndpoint + " is in use by another program");
    Fail(kErrOpenFailed, mEndpoint + " cannot be opened: " + std::strerror(err));
  }
  // The text in `why` is built before close runs, so strerror still sees the errno of the failed
  // call.
  auto fail = [&](const std::string& why) {
    ::close(fd);
    Fail(kErrOpenFailed, mEndpoint + " " + why);
  };
  if (!::isatty(fd)) fail("is not a serial port");
  // Another program of ours (or a terminal program that locks) holding the line keeps it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) fail("is in use by another program");

  termios t{};
  if (::tcgetattr(fd, &t) != 0) fail(std::string("cannot be read: ") + std::strerror(errno));
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, rate->code);
  ::cfsetospeed(&t, rate->code);
  // tcgetattr returned whatever the line was last set to, so these fields are cleared before the
  // new bits are added.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag |= dataBits == 5 ? CS5 : dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8;
  if (p != 'N') t.c_cflag |= PARENB | (p == 'O' ? PARODD : 0);
  if (stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (handshake == 1) t.c_iflag |= IXON | IXOFF;
  if (handshake == 2) t.c_cflag |= CRTSCTS;
  // With both at 0, a read returns at once with the bytes already there.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &t) != 0) fail(std::string("cannot be set up: ") + std::strerror(errno));
  ::tcflush(fd, TCIOFLUSH);
  return fd;
}

}  // namespace vel::trasso
