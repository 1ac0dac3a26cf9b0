#pragma once
// Serves one simulated receiver over TCP on 127.0.0.1, a pty and a Unix-domain socket.
// Lines end with "\n" ("\r\n" accepted); each reply line ends with "\n", a binary block
// goes out as is. Several clients may be connected at once; they share the receiver.
//
//   vel::sim::Receiver rx;                 // a Cx receiver
//   vel::sim::Server server(rx);
//   uint16_t port = server.ListenTcp();    // 0: a free port, returned
//   server.Start();                        // serves on a background thread
//   ...                                    // connect to 127.0.0.1:port
//   server.Stop();                         // or let the destructor do it
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/Receiver.h"

namespace vel::sim {

class Server {
 public:
  explicit Server(Receiver& receiver);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Set up before Start()/Run(); each throws std::runtime_error with the reason.
  // TCP on 127.0.0.1; port 0 picks a free port. Returns the port listened on.
  uint16_t ListenTcp(uint16_t port = 0);
  // Opens a pty and serves its master side; returns the slave's path ("/dev/pts/5"),
  // which a serial port can open. The pty is raw (no echo, no line editing).
  std::string OpenPty();
  // Listens on a Unix-domain stream socket at `path`; an old socket file there is
  // replaced, any other file is refused. The file is removed when the server ends.
  void ListenUnix(const std::string& path);

  // Serves on a background thread until Stop() or destruction.
  void Start();
  // Serves on the calling thread until RequestStop() (korsim's main loop).
  void Run();
  // Asks the serving loop to end; safe in a signal handler.
  void RequestStop();
  // RequestStop() and waits for the background thread; closes every connection.
  void Stop();

  uint16_t Port() const { return mPort; }
  const std::string& PtyPath() const { return mPtyPath; }
  const std::string& UnixPath() const { return mUnixPath; }
  // Connections accepted so far (TCP and Unix socket).
  int Accepted() const { return mAccepted.load(); }
  // Connections open now: one whose peer has gone counts until the loop has taken in all
  // that the peer sent (a test waits for it before it asks what the receiver was told).
  int Connected() const { return mConnected.load(); }
  // Waits until no connection is open, up to `limit`: false when one still is.
  bool AllDisconnected(std::chrono::milliseconds limit = std::chrono::minutes(1)) const;

 private:
  struct Link;
  void Serve();
  // The steps of one round of the serving loop.
  int Watch(std::vector<pollfd>& fds, std::vector<Link*>& polled);
  void DrainWake();
  void Accept(int listener);
  void Receive(Link& link, short revents);
  void Respond(Link& link);
  void Send(Link& link);
  void CloseLinks(bool all);
  void CloseAll();

  Receiver& mReceiver;
  int mWake[2] = {-1, -1};
  int mTcpFd = -1;
  int mUnixFd = -1;
  int mPtyMaster = -1;
  int mPtySlave = -1;
  uint16_t mPort = 0;
  std::string mPtyPath;
  std::string mUnixPath;
  std::atomic<bool> mStop{false};
  std::atomic<int> mAccepted{0};
  std::atomic<int> mConnected{0};
  std::thread mThread;
  std::vector<std::unique_ptr<Link>> mLinks;
  // The link whose SYST:REM put the receiver in remote last (0: none), for SIM:REMOTE LINK.
  uint64_t mRemoteLink = 0;
  uint64_t mLastLinkId = 0;
  // With SIM:REMOTE LINK the remote state ends with its link: `link` speaking (a line not
  // SIM:), or `ended` true as it closes.
  void RemoteOfLink(const Link& link, bool ended);
};

}  // namespace vel::sim
