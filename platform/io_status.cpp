/*
 * Holds one pending I/O code for the process and turns it into a runtime error when it is checked.
 * A code given to SetIoStatus stays until ProbeIo takes it or another replaces it. CheckIo returns
 * at once while the code is 0, and otherwise reports it with the caller's file tag and line and
 * ends the program with it as exit status.
 */
#include "platform/io_status.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/program.h"

namespace {

struct IoState {
  int pending = 0;
  CheckedStopHook stop_hook = nullptr;
  bool stopping = false;
};

IoState& State() {
  static IoState state;
  return state;
}

// A stable four-digit tag per source file, so that a report tells which file stopped the program.
unsigned SegmentOf(const char* file_name) {
  unsigned hash = 0x811C;
  for (const char* c = file_name; *c != '\0'; ++c)
    hash = ((hash ^ static_cast<unsigned char>(*c)) * 0x0101) & 0xFFFF;
  return hash;
}

}  // namespace

int IoCodeFromErrno(int error_number, IoOperation operation) {
  if (operation == IoOperation::DeviceWrite) {
    switch (error_number) {
      case ENOSPC:
        return kIoOutOfPaper;
      case EAGAIN:
      case EBUSY:
      case ENXIO:
      case ENODEV:
      case ETIMEDOUT:
        return kIoNotReady;
      case EIO:
        return kIoWriteFault;
      case EBADF:
        return kIoChannelNotOpen;
      default:
        return kIoGeneralFailure;
    }
  }
  switch (error_number) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    // A directory in the file's place cannot be opened as a file: access denied, as for a
    // read-only file.
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;
    case EBADF:
      return kIoFileNotOpen;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      // A full disk is a record not written only for a Write; any other file operation gets the
      // general code.
      return operation == IoOperation::Write ? kIoRecordNotWritten : kIoGeneralFailure;
    default:
      return kIoGeneralFailure;
  }
}

int PendingIoStatus() { return State().pending; }

void SetIoStatus(int code) { State().pending = code; }

int ProbeIo() {
  const int code = State().pending;
  State().pending = 0;
  return code;
}

void SetCheckedStopHook(CheckedStopHook hook) { State().stop_hook = hook; }

int FormatRuntimeError(int code, unsigned segment, unsigned offset, char* out, int out_size) {
  return std::snprintf(out, static_cast<size_t>(out_size), "Runtime error %03d at %04X:%04X.\r\n", code,
                       segment & 0xFFFF, offset & 0xFFFF);
}

void CheckIo(std::source_location where) {
  IoState& state = State();
  if (state.pending == 0) return;
  // Copied before the hook runs, so a hook that probes or sets the status cannot change what is
  // reported.
  const int code = state.pending;
  if (state.stop_hook != nullptr && !state.stopping) {
    // Never reset: a CheckIo that fails inside the hook skips the hook and goes straight to the
    // report.
    state.stopping = true;
    state.stop_hook();
  }
  char report[64];
  const int length = FormatRuntimeError(code, SegmentOf(where.file_name()), where.line(), report,
                                        static_cast<int>(sizeof report));
  // write bypasses stdio's buffer, so earlier output must go out first to stay ahead of the
  // report.
  std::fflush(stdout);
  if (write(STDOUT_FILENO, report, static_cast<size_t>(length)) < 0) {
    // Nowhere left to tell; the exit status still carries the code.
  }
  HaltProgram(code);
}
