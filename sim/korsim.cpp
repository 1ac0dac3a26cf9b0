// korsim: serves a simulated Kor receiver on TCP (127.0.0.1), a pty and a Unix-domain
// socket, for end-to-end tests and for running Velmar without a receiver.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "sim/FamilyProfile.h"
#include "sim/Receiver.h"
#include "sim/Server.h"

namespace {

// Parses the command line, opens the chosen endpoints on one server around a single simulated
// receiver, and stays in the server's loop until a signal asks it to stop. The endpoints are
// opened before the ready lines are printed, so a script that waits for "listening on" can connect
// at once. The signal handler takes no argument of its own, so it reaches the server through this
// pointer, which main sets before it installs the handler. A bad command line ends with 2, an
// exception with 1, a normal stop with 0.
vel::sim::Server* gServer = nullptr;

// The null test covers a signal that lands after Run has returned and main has cleared the
// pointer.
void OnSignal(int) {
  if (gServer) gServer->RequestStop();
}

void Usage(std::ostream& out) {
  out << "Usage: korsim [--port N] [--pty] [--unix PATH] [--family F]\n"
         "Serves a simulated Kor receiver. Lines end with a line feed (\"\\r\\n\" is\n"
         "accepted); each reply line ends with a line feed, a binary block is sent as is.\n"
         "\n"
         "  --port N      TCP port on 127.0.0.1 (default 5025; 0 picks a free port)\n"
         "  --pty         also serve a pty (a serial port for the RS-232 route); prints\n"
         "                \"pty: /dev/pts/N\", the path to give VELMAR_COMM_PORTS\n"
         "  --unix PATH   also serve a Unix-domain socket at PATH (the GUI route); prints\n"
         "                \"unix: PATH\"\n"
         "  --family F    receiver family: Ax, Bx, Cx, Dx or Ex (default Cx)\n"
         "  --help        this text\n"
         "\n"
         "Once ready it prints \"listening on 127.0.0.1:PORT\"; it ends on SIGINT or SIGTERM.\n"
         "\n"
      << vel::sim::Receiver::SimCommandHelp();
}

}  // namespace

int main(int argc, char** argv) {
  int port = 5025;
  bool pty = false;
  std::string unixPath;
  std::string family = "Cx";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Advances i past the value, so the loop does not read it as an option. The value's form is
    // not looked at: "--unix --pty" takes "--pty" as the path.
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "korsim: " << name << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      Usage(std::cout);
      return 0;
    } else if (arg == "--port") {
      std::string v = value("--port");
      char* end = nullptr;
      long p = std::strtol(v.c_str(), &end, 10);
      // "80x" leaves end at the "x" and is refused. An empty value would leave it at the
      // terminator with p 0, hence its own test.
      if (v.empty() || *end != '\0' || p < 0 || p > 65535) {
        std::cerr << "korsim: bad port \"" << v << "\"\n";
        return 2;
      }
      port = static_cast<int>(p);
    } else if (arg == "--pty") {
      pty = true;
    } else if (arg == "--unix") {
      unixPath = value("--unix");
    } else if (arg == "--family") {
      family = value("--family");
    } else {
      std::cerr << "korsim: unknown option \"" << arg << "\" (see --help)\n";
      return 2;
    }
  }

  try {
    vel::sim::Receiver receiver(family);
    vel::sim::Server server(receiver);
    // With port 0 the number is known only from this return value.
    uint16_t bound = server.ListenTcp(static_cast<uint16_t>(port));
    std::string ptyPath;
    if (pty) ptyPath = server.OpenPty();
    if (!unixPath.empty()) server.ListenUnix(unixPath);

    gServer = &server;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A write to a client that has gone then returns an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    if (pty) std::cout << "pty: " << ptyPath << "\n";
    if (!unixPath.empty()) std::cout << "unix: " << unixPath << "\n";
    // The flush matters when the output is a pipe: Run blocks next, and the lines would wait in
    // the buffer.
    std::cout << "listening on 127.0.0.1:" << bound << std::endl;
    server.Run();
    gServer = nullptr;
  } catch (const std::exception& e) {
    std::cerr << "korsim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
