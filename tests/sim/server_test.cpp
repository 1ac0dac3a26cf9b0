// The simulator's links: TCP loopback, Unix socket, pty, and the korsim program as a raw
// SCPI socket instrument. Every read has a time-out, so a fault never hangs the suite.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/Receiver.h"
#include "sim/Server.h"
#include "tests/common/TempFolder.h"

extern char** environ;

namespace vel::sim {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A blocking line client with time-outs on every read.
class Client {
 public:
  explicit Client(int fd) : mFd(fd) {}
  ~Client() {
    if (mFd >= 0) ::close(mFd);
  }
  static Client Tcp(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      fd = -1;
    }
    return Client(fd);
  }
  static Client Unix(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      fd = -1;
    }
    return Client(fd);
  }
  Client(Client&& other) noexcept : mFd(other.mFd), mIn(std::move(other.mIn)) { other.mFd = -1; }

  bool ok() const { return mFd >= 0; }
  void Send(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(mFd, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // One reply line without its "\n"; nullopt on time-out or end of the link.
  std::optional<std::string> Line(int timeoutMs = 2000) {
    auto deadline = Clock::now() + milliseconds(timeoutMs);
    while (true) {
      size_t eol = mIn.find('\n');
      if (eol != std::string::npos) {
        std::string line = mIn.substr(0, eol);
        mIn.erase(0, eol + 1);
        return line;
      }
      if (!Fill(deadline)) return std::nullopt;
    }
  }
  std::optional<std::string> Bytes(size_t count, int timeoutMs = 2000) {
    auto deadline = Clock::now() + milliseconds(timeoutMs);
    while (mIn.size() < count) {
      if (!Fill(deadline)) return std::nullopt;
    }
    std::string bytes = mIn.substr(0, count);
    mIn.erase(0, count);
    return bytes;
  }
  std::optional<std::string> Ask(const std::string& line, int timeoutMs = 2000) {
    Send(line + "\n");
    return Line(timeoutMs);
  }
  // True when the peer closed the link within the time.
  bool Closed(int timeoutMs = 2000) {
    auto deadline = Clock::now() + milliseconds(timeoutMs);
    while (Fill(deadline)) {
    }
    return mEof;
  }
  size_t Pending() const { return mIn.size(); }

 private:
  bool Fill(Clock::time_point deadline) {
    int left = static_cast<int>(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count());
    if (left <= 0 || mEof) return false;
    pollfd p{mFd, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(mFd, buf, sizeof buf);
    if (n <= 0) {
      mEof = true;
      return false;
    }
    mIn.append(buf, static_cast<size_t>(n));
    return true;
  }
  int mFd;
  std::string mIn;
  bool mEof = false;
};

const char* const kIdentity = "QADMON,KOR,100123/004,5.05";

TEST(SimServer, TcpLoopbackServesLinesBlocksAndFaults) {
  Receiver rx;
  Server server(rx);
  uint16_t port = server.ListenTcp(0);
  ASSERT_NE(port, 0);
  EXPECT_EQ(server.Port(), port);
  server.Start();

  Client c = Client::Tcp(port);
  ASSERT_TRUE(c.ok());
  // "\r\n" accepted; start-up commands answer nothing; compound replies on one line.
  c.Send("*CLS;*SRE 0;*ESE 0\r\nSYST:REM\r\n");
  EXPECT_EQ(c.Ask("*IDN?;SYST:ERR?"), std::string(kIdentity) + ";0,\"No error\"");
  EXPECT_TRUE(rx.Remote());

  // A block comes exactly as announced, with nothing after it.
  c.Send("READ:BUFFER:PCX?\n");
  auto head = c.Bytes(2);
  ASSERT_TRUE(head);
  EXPECT_EQ((*head)[0], '#');
  auto digits = c.Bytes(static_cast<size_t>((*head)[1] - '0'));
  ASSERT_TRUE(digits);
  auto data = c.Bytes(std::stoul(*digits));
  ASSERT_TRUE(data);
  EXPECT_EQ(c.Ask("*OPC?"), "1");

  // A slow reply arrives late and later lines keep their order behind it.
  c.Send("SIM:DELAY 300\n");
  auto start = Clock::now();
  c.Send("*IDN?\nSIM:DELAY 0\n*OPC?\n");
  EXPECT_EQ(c.Line(100), std::nullopt);
  EXPECT_EQ(c.Line(), kIdentity);
  EXPECT_GE(Clock::now() - start, milliseconds(250));
  EXPECT_EQ(c.Line(), "1");

  // Silence: no reply within the client's time-out; the link itself stays up.
  rx.setSilent(true);
  EXPECT_EQ(c.Ask("*IDN?", 200), std::nullopt);
  rx.ClearFaults();
  EXPECT_EQ(c.Ask("*IDN?"), kIdentity);

  // A drop closes this connection at its next line; the next client is served.
  c.Send("SIM:FAULT DROP\n");
  c.Send("*IDN?\n");
  EXPECT_TRUE(c.Closed());
  EXPECT_EQ(c.Pending(), 0u);
  for (int i = 0; i < 3; ++i) {
    Client next = Client::Tcp(port);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.Ask("*IDN?"), kIdentity) << i;
  }
  EXPECT_EQ(server.Accepted(), 4);

  // A drop after a header: the line that holds it is carried out (SYST:REM puts the
  // receiver, in local until then, in remote), then its connection closes; the next one is
  // served.
  {
    rx.setRemote(false);
    const int identities = rx.Count("*IDN?");
    Client dropped = Client::Tcp(port);
    dropped.Send("SIM:FAULT DROP SYST:REM,1\n*CLS\nSYST:REM\n*IDN?\n");
    EXPECT_TRUE(dropped.Closed());
    EXPECT_EQ(dropped.Pending(), 0u);
    EXPECT_TRUE(rx.Remote());
    Client next = Client::Tcp(port);
    next.Send("SYST:REM\n");
    EXPECT_EQ(next.Ask("*IDN?"), kIdentity);
    EXPECT_EQ(rx.Count("*IDN?"), identities + 1) << "the line after the dropping one is never read";
  }

  // Two clients at once share the one receiver.
  Client a = Client::Tcp(port);
  Client b = Client::Tcp(port);
  a.Send("SIM:ERROR -200,\"Execution error\"\n");
  EXPECT_EQ(b.Ask("SYST:ERR?"), "-200,\"Execution error\"");
  EXPECT_EQ(a.Ask("SYST:ERR?"), "0,\"No error\"");

  server.Stop();
  EXPECT_TRUE(a.Closed());  // connections end with the server
}

TEST(SimServer, ClientThatHalfClosesGetsItsReply) {
  Receiver rx;
  Server server(rx);
  uint16_t port = server.ListenTcp(0);
  server.Start();
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  Client c(fd);
  c.Send("*OPC?\n*IDN?");  // no line feed: the end of the link ends the line
  ::shutdown(fd, SHUT_WR);
  EXPECT_EQ(c.Line(), "1");
  EXPECT_EQ(c.Line(), kIdentity);
  EXPECT_TRUE(c.Closed());
}

// A client that sends its last command and goes: once the server says every connection has
// closed, the command has been taken in.
TEST(SimServer, AllDisconnectedOnceWhatAClientSentIsTakenIn) {
  Receiver rx;
  Server server(rx);
  uint16_t port = server.ListenTcp(0);
  server.Start();
  for (int round = 0; round < 20; ++round) {
    {
      Client c = Client::Tcp(port);
      ASSERT_TRUE(c.ok());
      ASSERT_EQ(c.Ask("*OPC?"), "1");  // the connection is the server's
      c.Send(round % 2 ? "SYST:REM\n" : "SYST:LOC\n");
    }
    EXPECT_TRUE(server.AllDisconnected(std::chrono::seconds(10)));
    EXPECT_EQ(rx.Query("SIM:REMOTE?"), round % 2 ? "1" : "0") << round;
  }
}

TEST(SimServer, StopsPromptlyWithClientsAndDelayedRepliesPending) {
  Receiver rx;
  auto start = Clock::now();
  {
    Server server(rx);
    uint16_t port = server.ListenTcp(0);
    server.Start();
    Client c = Client::Tcp(port);
    rx.setDelay(5000);
    c.Send("*IDN?\n");
    EXPECT_EQ(c.Line(150), std::nullopt);
  }  // the destructor stops the server
  EXPECT_LT(Clock::now() - start, milliseconds(2000));
  // A port in use is reported, not ignored.
  Server first(rx);
  uint16_t port = first.ListenTcp(0);
  Server second(rx);
  EXPECT_THROW(second.ListenTcp(port), std::runtime_error);
}

TEST(SimServer, UnixSocket) {
  const test::TempFolder sockets = test::TempFolder::ForSockets();
  const std::string dir = sockets.Path();
  std::string path = dir + "/rx.sock";
  {
    Receiver rx;
    Server server(rx);
    server.ListenUnix(path);
    server.Start();
    Client c = Client::Unix(path);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.Ask("*IDN?"), kIdentity);
    c.Send("SIM:FAULT DROP\nSYST:REM\n");
    EXPECT_TRUE(c.Closed());
    EXPECT_FALSE(rx.Remote());
  }
  EXPECT_FALSE(std::filesystem::exists(path));  // removed with the server
  // A file that is not a socket is never replaced.
  std::string plain = dir + "/plain";
  { std::FILE* f = std::fopen(plain.c_str(), "w"); std::fclose(f); }
  Receiver rx;
  Server server(rx);
  EXPECT_THROW(server.ListenUnix(plain), std::runtime_error);
  EXPECT_TRUE(std::filesystem::exists(plain));
}

TEST(SimServer, PtyServesASerialPort) {
  Receiver rx;
  Server server(rx);
  std::string path = server.OpenPty();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  EXPECT_EQ(server.PtyPath(), path);
  server.Start();

  for (int round = 0; round < 2; ++round) {  // a serial port opened, closed and opened again
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    termios tio{};
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B9600);
    tcsetattr(fd, TCSANOW, &tio);
    Client c(fd);
    EXPECT_EQ(c.Ask("*IDN?"), kIdentity) << round;
    c.Send("SYST:REM\r\n");
    EXPECT_EQ(c.Ask("SYST:ERR?"), "0,\"No error\"");
    EXPECT_TRUE(rx.Remote());
    if (round == 0) {
      // A dropped serial link goes dead: nothing is answered until the faults are cleared.
      c.Send("SIM:FAULT DROP\n*IDN?\n");
      EXPECT_EQ(c.Ask("*IDN?", 200), std::nullopt);
      c.Send("SIM:FAULT NONE\n");
      EXPECT_EQ(c.Ask("*IDN?"), kIdentity);
    }
  }
}

// ---- the korsim program ----

struct Child {
  pid_t pid = -1;
  int out = -1;  // its stdout
};

Child Spawn(const std::vector<std::string>& args) {
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Child child;
  if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFd[1]);
  child.out = pipeFd[0];
  return child;
}

// Waits for the child's end; -1 when it does not end in time (it is then killed).
int Reap(pid_t pid, int timeoutMs) {
  auto deadline = Clock::now() + milliseconds(timeoutMs);
  int status = 0;
  while (Clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

// Everything the child writes to stdout within the time (or until it closes it).
std::string ReadAll(int fd, int timeoutMs) {
  Client c(fd);
  std::string text;
  while (auto line = c.Line(timeoutMs)) text += *line + "\n";
  return text;
}

TEST(Korsim, HelpDocumentsOptionsAndTestCommands) {
  Child child = Spawn({KORSIM_PATH, "--help"});
  ASSERT_GT(child.pid, 0);
  std::string help = ReadAll(child.out, 2000);
  EXPECT_EQ(Reap(child.pid, 2000), 0);
  for (const char* word : {"--port", "--pty", "--unix", "--family", "--help", "SIM:FAULT SILENT", "SIM:FAULT DROP",
                           "SIM:DELAY", "SIM:ERROR", "SIM:REPLY", "SIM:ONCE", "SIM:FAULT DASH"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  Child bad = Spawn({KORSIM_PATH, "--family", "Zx", "--port", "0"});
  ASSERT_GT(bad.pid, 0);
  ::close(bad.out);
  EXPECT_EQ(Reap(bad.pid, 2000), 1);
}

TEST(Korsim, AnswersLxiAsARawSocketInstrumentAndEndsOnSigterm) {
  Child child = Spawn({KORSIM_PATH, "--port", "0", "--pty", "--family", "Cx"});
  ASSERT_GT(child.pid, 0);
  Client out(child.out);
  std::optional<std::string> ptyLine = out.Line(3000);
  std::optional<std::string> listening = out.Line(3000);
  ASSERT_TRUE(ptyLine && listening);
  EXPECT_EQ(ptyLine->rfind("pty: /dev/pts/", 0), 0u) << *ptyLine;
  const std::string prefix = "listening on 127.0.0.1:";
  ASSERT_EQ(listening->rfind(prefix, 0), 0u) << *listening;
  std::string port = listening->substr(prefix.size());

  Client direct = Client::Tcp(static_cast<uint16_t>(std::stoi(port)));
  EXPECT_EQ(direct.Ask("*IDN?"), kIdentity);

  if (::access("/usr/bin/lxi", X_OK) == 0) {
    Child lxi = Spawn({"/usr/bin/lxi", "scpi", "-r", "-t", "2", "-p", port, "-a", "127.0.0.1", "*IDN?"});
    ASSERT_GT(lxi.pid, 0);
    std::string reply = ReadAll(lxi.out, 4000);
    EXPECT_EQ(Reap(lxi.pid, 4000), 0);
    EXPECT_NE(reply.find(kIdentity), std::string::npos) << reply;
  }

  ::kill(child.pid, SIGTERM);
  EXPECT_EQ(Reap(child.pid, 3000), 0);
  EXPECT_TRUE(direct.Closed(1000));
  if (::access("/usr/bin/lxi", X_OK) != 0) GTEST_SKIP() << "lxi (package lxi-tools) is not installed";
}

}  // namespace
}  // namespace vel::sim
