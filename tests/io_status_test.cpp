// The I/O rule: the runtime-error report line, probing and resetting the pending code, and the
// codes that system errors map to.
#include "platform/program/io_status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

// Both numbers are zero-padded, the code to three decimal digits (5 prints as 005) and each
// location half to four hex digits (0xc prints as 000C). The CR LF belongs to the formatted text.
TEST(IoStatusRuntimeErrorLine, HasThreeDigitCodeAndUpperCaseHexLocation) {
  char line[64];
  FormatRuntimeError(5, 0x1a2b, 0xc, line, sizeof line);
  EXPECT_EQ(std::string(line), "Runtime error 005 at 1A2B:000C.\r\n");
  FormatRuntimeError(162, 0, 0xFFFF, line, sizeof line);
  EXPECT_EQ(std::string(line), "Runtime error 162 at 0000:FFFF.\r\n");
}

TEST(IoStatus, ProbeReadsAndResetsWhileLaterFailuresOverwrite) {
  // One slot holds the pending code, so 101 replaces 2 and the earlier failure is lost.
  SetIoStatus(2);
  SetIoStatus(101);
  // Reading the pending code leaves it in place; only the probe clears it, so the second probe
  // returns 0.
  EXPECT_EQ(PendingIoStatus(), 101);
  EXPECT_EQ(ProbeIo(), 101);
  EXPECT_EQ(PendingIoStatus(), 0);
  EXPECT_EQ(ProbeIo(), 0);
}

TEST(IoStatus, ErrnoMapping) {
  struct Case {
    int error_number;
    IoOperation operation;
    int code;
  };
  // The operation matters as much as the errno: ENOSPC gives 101 for Write but 159 for
  // DeviceWrite, and EIO gives 162 for Read but 160 for DeviceWrite.
  const Case cases[] = {
      {ENOENT, IoOperation::Open, 2},          {ENOTDIR, IoOperation::Open, 3},
      {EMFILE, IoOperation::Open, 4},          {ENFILE, IoOperation::Create, 4},
      {EACCES, IoOperation::Open, 5},          {EPERM, IoOperation::Create, 5},
      {EROFS, IoOperation::Create, 5},         {ENOSPC, IoOperation::Write, 101},
      {EDQUOT, IoOperation::Write, 101},       {EFBIG, IoOperation::Write, 101},
      {EIO, IoOperation::Read, 162},           {EINVAL, IoOperation::Seek, 162},
      {ENOSPC, IoOperation::DeviceWrite, 159}, {EAGAIN, IoOperation::DeviceWrite, 152},
      {EBUSY, IoOperation::DeviceWrite, 152},  {ENXIO, IoOperation::DeviceWrite, 152},
      {ENODEV, IoOperation::DeviceWrite, 152}, {ETIMEDOUT, IoOperation::DeviceWrite, 152},
      {EIO, IoOperation::DeviceWrite, 160},    {EPIPE, IoOperation::DeviceWrite, 162},
  };
  for (const Case& c : cases) {
    // A failure message names only the errno, so for ENOSPC or EIO the expected code tells which
    // row failed.
    EXPECT_EQ(IoCodeFromErrno(c.error_number, c.operation), c.code) << "errno " << c.error_number;
  }
}
