// A results-file line that the disk cut off part-way, on a file that refuses to
// be cut back: an append-only file, or a file system whose truncation fails
// (some network ones), or on a file that another writer has grown meanwhile.
// The part written stays, and the next line, of a later call, starts on a line
// of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/error/VelError.h"
#include "process/core/ResultsFile.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/TempFolder.h"

namespace vel::process {
namespace {

enum class Refusal { kNone, kAppendOnly, kTruncateFails, kGrownByAnother };

// Another writer of the same file, which appends its line when the disk fills
// under this process's write: in the handler of the signal that the refused
// write raises, so after the part written and before the write's failure is
// seen. Its own write is given room first.
int gOtherWriter = -1;
constexpr char kOtherLine[] = "\"other\"\r\n";
void AppendOtherLine(int) {
  rlimit room{};
  ::getrlimit(RLIMIT_FSIZE, &room);
  room.rlim_cur = room.rlim_max;
  ::setrlimit(RLIMIT_FSIZE, &room);
  if (::write(gOtherWriter, kOtherLine, sizeof kOtherLine - 1) < 0) gOtherWriter = -2;
}

// Sets or clears the append-only attribute (the super-user's, on file systems
// that have it).
bool SetAppendOnly(const std::string &path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// From here on, ftruncate fails with EPERM in the calling thread (and in it
// alone), as on a file system that does not cut files.
bool RefuseTruncateInThisThread() {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ftruncate, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

TEST(ResultsFileLine, ALineCutOffByAFullDiskIsTakenBackOrEndedBeforeTheNextLine) {
  struct Case {
    const char *name;
    Refusal refusal;
    std::string file;
  };
  const Case cases[] = {
      {"the cut taken back", Refusal::kNone, "\"first\"\r\n\"third\"\r\n\"fourth\"\r\n"},
      {"an append-only file", Refusal::kAppendOnly, "\"first\"\r\n\"secon\r\n\"third\"\r\n\"fourth\"\r\n"},
      {"a file system that cannot cut", Refusal::kTruncateFails, "\"first\"\r\n\"secon\r\n\"third\"\r\n\"fourth\"\r\n"},
      {"a file another writer has grown", Refusal::kGrownByAnother,
       "\"first\"\r\n\"secon\"other\"\r\n\r\n\"third\"\r\n\"fourth\"\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    const std::string path = dir / "run.csv";
    std::string skipped, failed;
    int cutOff = 0;
    // In a thread of its own, where a refused truncation ends with the thread.
    std::thread([&] {
      try {
        ResultsFile file;
        // One save call writes its lines and opens the file again to append, as
        // the plug-ins do.
        file.Open(path, false);
        file.WriteLine("\"first\"");
        file.Close();
        file.Open(path, true);
        if (c.refusal == Refusal::kAppendOnly && !SetAppendOnly(path, true)) {
          skipped =
              "no append-only attribute here (it needs the super-user "
              "and a file system that has it)";
          return;
        }
        if (c.refusal == Refusal::kTruncateFails && !RefuseTruncateInThisThread()) {
          skipped = "no system call filter here";
          return;
        }
        try {
          const test::FileSizeLimit full(static_cast<rlim_t>(dir.Read("run.csv").size()) + 6);
          if (c.refusal == Refusal::kGrownByAnother) {
            gOtherWriter = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            std::signal(SIGXFSZ, AppendOtherLine);
          }
          file.WriteLine("\"second\"");
        } catch (const VelError &e) {
          cutOff = e.Number();
        }
        if (gOtherWriter >= 0) ::close(gOtherWriter);
        if (gOtherWriter == -2) failed = "the other writer could not write";
        gOtherWriter = -1;
        // The next call, once there is room again.
        file.Close();
        file.Open(path, true);
        file.WriteLine("\"third\"");
        file.WriteLine("\"fourth\"");
        file.Close();
      } catch (const VelError &e) {
        failed = e.Description();
      }
    }).join();
    if (c.refusal == Refusal::kAppendOnly) SetAppendOnly(path, false);
    if (!skipped.empty()) {
      std::printf("[ SKIPPED  ] %s: %s\n", c.name, skipped.c_str());
      continue;
    }
    EXPECT_EQ(failed, "");
    EXPECT_EQ(cutOff, 61) << "the disk full";
    EXPECT_EQ(dir.Read("run.csv"), c.file);
  }
}

}  // namespace
}  // namespace vel::process
