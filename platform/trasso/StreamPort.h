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
  // still had to send), the renewal command written first on it. A serial line is brought
  // back in step by a sync (SyncLine); a command that reads nothing goes out without one, a
  // line feed before it, and the next command that reads syncs.
  bool CleanLink(bool forReply) override;
  // A serial line opens out of step, to be synced as after a time-out: the receiver may
  // still owe replies to the commands of a port that had the line before.
  bool OpensInStep() const override { return mType == FdType::Socket; }

  // Connects a non-blocking socket within the time-out, in slices that pump events;
  // on success the socket is made blocking. Raises kErrOpenFailed naming mEndpoint.
  void ConnectSocket(int fd, const void* address, unsigned length);

  std::string mEndpoint;

 private:
  // One slice of reading into the buffer: true when bytes came.
  bool ReadSlice(int sliceMs);
  void WriteAll(const char* data, size_t n, SteadyClock::time_point deadline);
  // Throws away what the receiver sent that nobody asked for (the end of a reply that
  // timed out, bytes after a block).
  void Discard();
  void Reconnect();
  // Brings a serial line back in step within the time-out. The receiver answers in order,
  // so a query whose reply no other command can produce, written after everything the line
  // may still owe a reply to, is answered after all of those: what came is flushed, one line
  // "*SRE a;*SRE?;*SRE b;*SRE?;*SRE 0" written (a line feed first ends whatever part of
  // a command the receiver holds), and every line read is thrown away up to "a;b", the two
  // values read as numbers (a sign, leading zeros and blanks allowed: IsSyncAnswer). The
  // values change from one sync to the next, so that the reply to a sync that timed out
  // is thrown away by the next. The service request enable register has no effect on an
  // RS-232 link and is left at 0, as the driver sets it; the error queue is not touched.
  // No "a;b" within the time-out raises +2013 and leaves the line out of step.
  void SyncLine();
  [[noreturn]] void Dropped(const std::string& how);
  [[noreturn]] void FailErrno(const char* doing, int err);
  void Reserve(size_t more);

  const FdType mType;
  int mFd = -1;
  int mRcvSliceMs = -1;  // SO_RCVTIMEO in force
  int mSndSliceMs = -1;  // SO_SNDTIMEO in force
  bool mStale = false;   // unread bytes may follow in the descriptor
  bool mLineFeedFirst = false;  // serial: the next command goes out after a line feed
  std::unique_ptr<char[]> mBuf;
  size_t mCap = 0;
  size_t mHead = 0;  // first unread byte
  size_t mTail = 0;  // end of the bytes read
  std::string mOut;  // the command and its terminator, reused
};

}  // namespace vel::trasso
