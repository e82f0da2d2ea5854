// The printer channel against real files and devices of this host: the binding, the codes a refused
// write leaves in IoStatus, the skipping while a code is pending, and raw mode on a terminal. Print
// queues against a real scheduler are in print_queue_test.cpp.
#include "platform/printer/printer_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/program/io_status.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

class PrinterChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeScratchFolder("printer-channel");
    ASSERT_FALSE(folder_.empty());
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    ClearIoStatus();
  }
  void TearDown() override {
    ClearIoStatus();
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    if (error) ADD_FAILURE() << "could not remove " << folder_ << ": " << error.message();
  }
  // Binds the channel to `path` and opens it; returns the probed result of the open.
  int Open(const std::string& path) {
    setenv("PEOPLEX_LPT1", path.c_str(), 1);
    OpenPrinterChannel();
    return ProbeIo();
  }
  std::string folder_;
};

TEST_F(PrinterChannel, CreatesOrEmptiesAFileAndHandsOverEveryWriteAtOnce) {
  const std::string path = folder_ + "/printer.txt";
  ASSERT_TRUE(WriteFileBytes(path, "left from yesterday"));
  ASSERT_EQ(Open(path), 0);
  EXPECT_EQ(ReadFileBytes(path), "");

  // Each write is in the file before the call returns: nothing waits in a buffer of ours.
  PrinterWriteText("Name       : ");
  EXPECT_EQ(ReadFileBytes(path), "Name       : ");
  PrinterWriteText("Novak");
  PrinterEndLine();
  EXPECT_EQ(ReadFileBytes(path), "Name       : Novak\r\n");
  PrinterEndLine("---");
  EXPECT_EQ(ReadFileBytes(path), "Name       : Novak\r\n---\r\n");
  // Bytes go out as they are: no translation of line ends or of bytes above 127.
  PrinterWriteText(std::string_view("a\nb\x81\0c", 6));
  EXPECT_EQ(ReadFileBytes(path), std::string("Name       : Novak\r\n---\r\na\nb\x81\0c", 31));
  EXPECT_EQ(PendingIoStatus(), 0);
}

TEST_F(PrinterChannel, EmptyLineEndIsJustCarriageReturnAndLineFeed) {
  const std::string path = folder_ + "/printer.txt";
  ASSERT_EQ(Open(path), 0);
  // The readiness test's line: a view with no storage at all, then one that points at an empty text.
  PrinterEndLine(std::string_view());
  PrinterEndLine("");
  EXPECT_EQ(ReadFileBytes(path), "\r\n\r\n");
  EXPECT_EQ(PendingIoStatus(), 0);
}

TEST_F(PrinterChannel, NewFileGetsOrdinaryPermissions) {
  const mode_t old_mask = umask(022);
  const std::string path = folder_ + "/fresh.txt";
  ASSERT_EQ(Open(path), 0);
  umask(old_mask);
  struct stat info = {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(PrinterChannel, ChannelWhoseOpenFailedRefusesEveryWriteWith105) {
  EXPECT_EQ(Open(folder_ + "/no-such-folder/printer.txt"), 2);
  PrinterEndLine();
  EXPECT_EQ(ProbeIo(), kIoChannelNotOpen);
  PrinterWriteText("x");
  EXPECT_EQ(ProbeIo(), kIoChannelNotOpen);
}

TEST_F(PrinterChannel, WritesAreSkippedWhileACodeIsPending) {
  const std::string path = folder_ + "/printer.txt";
  ASSERT_EQ(Open(path), 0);
  SetIoStatus(kIoOutOfPaper);
  PrinterWriteText("lost");
  PrinterEndLine("lost too");
  EXPECT_EQ(ReadFileBytes(path), "");
  EXPECT_EQ(ProbeIo(), kIoOutOfPaper);
  // A closed channel is skipped in the same way: the pending code is not replaced by 105.
  Open(folder_ + "/no-such-folder/printer.txt");
  SetIoStatus(kIoNotReady);
  PrinterEndLine();
  EXPECT_EQ(ProbeIo(), kIoNotReady);
}

// With PEOPLEX_LPT1 unset the channel uses /dev/lp0 only when it is a character device, and never
// creates or empties a file there; otherwise it stands for the default print queue, which this test
// program cannot reach (the print-queue module is not beside it), so the readiness test gives 152.
// Each case runs in a child with a private, nearly empty /dev, so the host's /dev is never touched.
TEST(PrinterChannelUnset, UsesTheParallelPortOnlyWhenItIsThere) {
  struct Case {
    const char* what;
    const char* lp0;  // "none", "file" (left by an earlier program) or "device"
    std::string report;
  };
  const Case cases[] = {
      {"no /dev/lp0: nothing is created", "none", "open 0, line 152, lp0 absent"},
      {"a plain file at /dev/lp0 is no printer", "file", "open 0, line 152, lp0 \"left\""},
      // A character device with the numbers of /dev/null stands in for the port: it takes the line.
      {"a character device at /dev/lp0 is the printer", "device", "open 0, line 0, lp0 device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ForkedResult run = RunForked([&c]() -> std::string {
      if (unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace (needs root)";
      if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", "/dev", "tmpfs", MS_NOSUID, "mode=0755") != 0) {
        return "skip: cannot mount a private /dev";
      }
      if (std::string(c.lp0) == "file" && !WriteFileBytes("/dev/lp0", "left")) return "cannot write /dev/lp0";
      if (std::string(c.lp0) == "device" && mknod("/dev/lp0", S_IFCHR | 0660, makedev(1, 3)) != 0) {
        return "skip: cannot make a device node";
      }
      unsetenv("PEOPLEX_LPT1");
      ClearIoStatus();
      OpenPrinterChannel();
      const int open_code = ProbeIo();
      PrinterEndLine();
      const int line_code = ProbeIo();
      struct stat info = {};
      std::string lp0 = "absent";
      if (stat("/dev/lp0", &info) == 0)
        lp0 = S_ISCHR(info.st_mode) ? "device" : "\"" + ReadFileBytes("/dev/lp0") + "\"";
      return "open " + std::to_string(open_code) + ", line " + std::to_string(line_code) + ", lp0 " + lp0;
    });
    ASSERT_EQ(run.exit_status, 0);
    if (run.report.rfind("skip: ", 0) == 0) GTEST_SKIP() << run.report;
    EXPECT_EQ(run.report, c.report);
  }
}

// Each case binds the channel to something that takes `accepted` and then refuses.
struct RefusalCase {
  const char* what;
  std::function<std::string(const std::string& folder, int& keep_fd)> bind;
  std::string accepted;
  int code;
};

TEST_F(PrinterChannel, RefusedWriteLeavesTheDeviceFaultCode) {
  const RefusalCase cases[] = {
      {"a device that is always full (out of paper)",
       [](const std::string&, int&) { return std::string("/dev/full"); }, "", kIoOutOfPaper},
      {"a pipe whose reader has gone",
       [](const std::string& folder, int& keep_fd) {
         const std::string path = folder + "/gone.fifo";
         mkfifo(path.c_str(), 0600);
         keep_fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
         return path;
       },
       "", kIoGeneralFailure},
      {"a file at its size limit", [](const std::string& folder, int&) { return folder + "/limited.txt"; },
       "0123456789", kIoGeneralFailure},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    int keep_fd = -1;
    const std::string path = c.bind(folder_, keep_fd);
    ASSERT_EQ(Open(path), 0);
    if (keep_fd >= 0) close(keep_fd);  // the reader goes after the channel has opened
    rlimit old_limit = {};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    if (!c.accepted.empty()) {
      rlimit limit = old_limit;
      limit.rlim_cur = c.accepted.size();
      setrlimit(RLIMIT_FSIZE, &limit);
      PrinterWriteText(c.accepted);
      EXPECT_EQ(PendingIoStatus(), 0);
    }
    PrinterEndLine("refused");
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(ProbeIo(), c.code);
    if (!c.accepted.empty()) {
      EXPECT_EQ(ReadFileBytes(path), c.accepted);
    }
  }
}

// A reader that keeps the pipe open but never reads: once the pipe is full no write may hang.
TEST_F(PrinterChannel, WriteThatCannotBeHandedOverGivesUpAsNotReady) {
  const std::string path = folder_ + "/stuck.fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(Open(path), 0);
  const std::string line(200, 'x');
  int lines_taken = 0;
  while (PendingIoStatus() == 0 && lines_taken < 100000) {
    PrinterEndLine(line);
    ++lines_taken;
  }
  EXPECT_EQ(ProbeIo(), kIoNotReady);
  EXPECT_GT(lines_taken, 1);
  close(reader);
}

TEST_F(PrinterChannel, TerminalLineIsSetRawSoBytesPassUnchanged) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  // Hold the line open ourselves so its settings survive between the checks.
  const int watcher = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(watcher, 0);
  ASSERT_EQ(Open(slave), 0);

  termios settings = {};
  ASSERT_EQ(tcgetattr(watcher, &settings), 0);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(settings.c_iflag & (IXON | ICRNL), 0u);

  PrinterWriteText("a\nb");
  PrinterEndLine();
  // Read with a deadline: a line that swallowed bytes must fail the test, not hang it.
  std::string received;
  for (int waits = 0; received.size() < 5 && waits < 20; ++waits) {
    pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(received, "a\nb\r\n");
  EXPECT_EQ(PendingIoStatus(), 0);
  close(watcher);
  close(master);
}

}  // namespace
