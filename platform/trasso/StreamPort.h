#pragma once
// A port over one file descriptor: a TCP or Unix-domain socket, or a serial device.
// Commands go out with a line feed; a reply is the bytes up to the next line feed, a
// CR before it dropped. Replies are read through a buffer, so a reply costs one
// receive when it arrives whole; waits run in slices of at most 50 ms that let
// pending window events run.
#include <memory>
#include <string>

#include "platform/trasso/TrassoPort.h"

namespace vel::trasso {

class StreamPort : public TrassoPort {
 public:
  ~StreamPort() override;

 protected:
  enum class FdType { Socket, Tty };
  StreamPort(PortKind kind, std::string progId, FdType type);

  // Opens the link and returns its descriptor (a blocking socket, or a non-blocking
  // tty) and sets mEndpoint; raises (kErrSettings, kErrOpenFailed) on failure.
  virtual int Connect() = 0;

  void OpenLink() override;
  void CloseLink() override;
  bool LinkOpen() override;
  bool LinkHeld() const override { return mFd >= 0; }
  void WriteCommand(const std::string& command) override;
  std::string ReadReply() override;
  void ReadExact(uint8_t* out, size_t n) override;
  void WriteRaw(const char* data, size_t n) override;
  std::string Endpoint() const override { return mEndpoint; }
  // After a time-out: a socket is connected anew (closing it drops what the receiver
  // still had to send); a serial line is flushed and read until it has been quiet for
  // 200 ms, and while the reply that timed out has not come, for up to the time-out.
  void CleanLink() override;

  // Connects a non-blocking socket within the time-out, in slices that pump events;
  // on success the socket is made blocking. Raises kErrOpenFailed naming mEndpoint.
  void ConnectSocket(int fd, const void* address, unsigned length);

  std::string mEndpoint;

 private:
  // One slice of reading into the buffer: true when bytes came.
  bool ReadSlice(int sliceMs);
  void WriteAll(const char* data, size_t n);
  // Throws away what the receiver sent that nobody asked for (the end of a reply that
  // timed out, bytes after a block).
  void Discard();
  void Reconnect();
  void DrainLine();
  // One wait of at most 50 ms (never past `until`) for serial input, which is thrown
  // away; returns the number of bytes, and sets *lineFeed when a line feed was among them.
  int DrainSlice(SteadyClock::time_point until, bool* lineFeed);
  [[noreturn]] void Dropped(const std::string& how);
  [[noreturn]] void FailErrno(const char* doing, int err);
  void Reserve(size_t more);

  const FdType mType;
  int mFd = -1;
  int mRcvSliceMs = -1;  // SO_RCVTIMEO in force
  int mSndSliceMs = -1;  // SO_SNDTIMEO in force
  bool mStale = false;   // unread bytes may follow in the descriptor
  bool mReplyOwed = false;   // a reply timed out before its end came
  bool mLineSilent = false;  // serial: the last wait for an owed reply got nothing
  std::unique_ptr<char[]> mBuf;
  size_t mCap = 0;
  size_t mHead = 0;  // first unread byte
  size_t mTail = 0;  // end of the bytes read
  std::string mOut;  // the command and its terminator, reused
};

}  // namespace vel::trasso
