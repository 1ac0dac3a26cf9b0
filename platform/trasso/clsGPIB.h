#pragma once
// "Trasso.clsGPIB": the receiver on a GPIB bus through the system's GPIB library
// (libgpib.so.0), loaded when the port first opens so that the program runs on a
// machine without one. Group "GPIB": "Board" (board index) and "Primary Address".
#include <string>

#include "platform/trasso/TrassoPort.h"

namespace vel::trasso {

class clsGPIB : public TrassoPort {
 public:
  clsGPIB();
  ~clsGPIB() override;

  // The library's file name.
  static constexpr const char* kLibrary = "libgpib.so.0";

 protected:
  void OpenLink() override;
  void CloseLink() override;
  bool LinkOpen() override { return mDevice >= 0; }
  bool LinkHeld() const override { return mDevice >= 0; }
  void WriteCommand(const std::string& command) override;
  std::string ReadReply() override;
  void ReadExact(uint8_t* out, size_t n) override;
  void WriteRaw(const char* data, size_t n) override;
  // After a time-out: a device clear (ibclr), for every command.
  bool CleanLink(bool forReply) override;
  std::string Endpoint() const override { return mEndpoint; }

 private:
  [[noreturn]] void FailBus(const char* doing);

  int mDevice = -1;
  std::string mEndpoint;
  std::string mOut;
};

}  // namespace vel::trasso
