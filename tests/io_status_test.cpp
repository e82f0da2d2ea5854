// The one rule for I/O failures: the runtime-error line, the pending code, and the codes the
// system's failures give, against the table of codes the user is told.
#include "platform/program/io_status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// Both numbers are zero-padded, the code to three decimal digits (5 prints as 005) and each
// location half to four hex digits (0xc prints as 000C). The CR LF belongs to the formatted text.
TEST(IoStatusRuntimeErrorLine, HasThreeDigitCodeAndUpperCaseHexLocation) {
  char line[64];
  FormatRuntimeError(5, 0x1a2b, 0xc, line, sizeof line);
  EXPECT_EQ(std::string(line), "Runtime error 005 at 1A2B:000C.\r\n");
  FormatRuntimeError(162, 0, 0xFFFF, line, sizeof line);
  EXPECT_EQ(std::string(line), "Runtime error 162 at 0000:FFFF.\r\n");
}

TEST(IoStatus, ProbeReadsAndResetsClearDropsWhileLaterFailuresOverwrite) {
  SetIoStatus(2);
  SetIoStatus(101);
  EXPECT_EQ(PendingIoStatus(), 101);
  EXPECT_EQ(ProbeIo(), 101);
  EXPECT_EQ(PendingIoStatus(), 0);
  EXPECT_EQ(ProbeIo(), 0);
  SetIoStatus(160, IoSource::Printer);
  ClearIoStatus();
  EXPECT_EQ(PendingIoStatus(), 0);
}

// The table of codes the program reports (the README's "Exit status and error reports"): each
// code with its words and the failures of the system that give it.
struct TableRow {
  int code;
  const char* words;
  IoOperation operation;
  std::vector<int> error_numbers;
};
const std::vector<TableRow> kCodeTable = {
    {2, "file not found", IoOperation::Open, {ENOENT}},
    {3, "path not found", IoOperation::Open, {ENOTDIR}},
    {4, "too many open files", IoOperation::Create, {EMFILE, ENFILE}},
    {5, "access denied", IoOperation::Create, {EACCES, EPERM, EROFS, EISDIR}},
    {101,
     "a record could not be written whole (disk full, or a file-size limit)",
     IoOperation::Write,
     {ENOSPC, EDQUOT, EFBIG}},
    {103, "file not open", IoOperation::Read, {EBADF}},
    {105, "printer channel not open", IoOperation::DeviceWrite, {EBADF}},
    {152, "printer not ready", IoOperation::DeviceWrite, {EAGAIN, EBUSY, ENXIO, ENODEV, ETIMEDOUT}},
    {159, "printer out of paper", IoOperation::DeviceWrite, {ENOSPC}},
    {160, "printer write fault", IoOperation::DeviceWrite, {EIO}},
    {162, "general failure", IoOperation::Read, {EIO, EINVAL, ENOMEM}},
    {162, "general failure", IoOperation::DeviceWrite, {EPIPE, EINVAL}},
};

TEST(IoStatus, ErrnoMapping) {
  for (const TableRow& row : kCodeTable) {
    SCOPED_TRACE(row.code);
    EXPECT_STREQ(IoCodeMeaning(row.code), row.words);
    for (const int error_number : row.error_numbers)
      EXPECT_EQ(IoCodeFromErrno(error_number, row.operation), row.code) << std::strerror(error_number);
  }
  EXPECT_STREQ(IoCodeMeaning(100), "a record could not be read whole");
}

// Whatever the system says, the code is one of the table's: a file operation never reports a
// printer's fault, and a printer write never reports a file's.
TEST(IoStatus, EveryErrnoGivesACodeOfTheTable) {
  const std::set<int> file_codes = {2, 3, 4, 5, 101, 103, 162};
  const std::set<int> printer_codes = {105, 152, 159, 160, 162};
  for (int error_number = 1; error_number < 134; ++error_number) {
    for (const IoOperation operation : {IoOperation::Open, IoOperation::Create, IoOperation::Read,
                                        IoOperation::Write, IoOperation::Close, IoOperation::Seek}) {
      EXPECT_TRUE(file_codes.contains(IoCodeFromErrno(error_number, operation)))
          << std::strerror(error_number);
    }
    EXPECT_TRUE(printer_codes.contains(IoCodeFromErrno(error_number, IoOperation::DeviceWrite)))
        << std::strerror(error_number);
  }
}
