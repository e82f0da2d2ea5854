// The pending I/O code, the errno-to-code mapping, the words for each code and the checked stop's report.
#include "platform/program/io_status.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/program/program.h"

namespace {

constexpr int kSourceNameBytes = 256;

// One record shared by the whole program: a new failure replaces both the code and its source,
// while the two names stay until NameIoSource is called again.
struct IoState {
  int pending = 0;
  IoSource source = IoSource::File;
  char file_name[kSourceNameBytes] = "";
  char printer_name[kSourceNameBytes] = "the printer";
  CheckedStopHook stop_hook = nullptr;
  // Set once, before the stop hook runs, and not reset, because CheckIo ends in HaltProgram.
  bool stopping = false;
};

// The static is built on first call, so code running in another file's static initialisers can
// already use it.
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

// The full path of the file concerned, or the printer's binding.
const char* ConcernedSource(IoSource source) {
  // Static because the caller receives a pointer into it; the next call overwrites the text.
  static char path[kPathBytes];
  if (source == IoSource::Printer) return State().printer_name;
  if (State().file_name[0] == '\0') return "a file";
  return PathInCurrentFolder(State().file_name, path, sizeof path);
}

}  // namespace

bool IsAccessDenied(int error_number) { return error_number == EACCES || error_number == EPERM; }

int IoCodeFromErrno(int error_number, IoOperation operation) {
  // Printer writes are decided first because the same errno means something else there: ENOSPC is
  // paper running out (159), not a full disk, and EBADF is the channel (105), not a file (103).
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
      return kIoTooManyOpenFiles;
    // A directory in the file's place cannot be opened as a file: access denied, as for a
    // read-only file.
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kIoAccessDenied;
    case EBADF:
      return kIoFileNotOpen;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      // A full disk gives 101 only while writing a record; the same errno on a create or close
      // gives 162.
      return operation == IoOperation::Write ? kIoRecordNotWritten : kIoGeneralFailure;
    default:
      return kIoGeneralFailure;
  }
}

int PendingIoStatus() { return State().pending; }

IoSource PendingIoSource() { return State().source; }

void SetIoStatus(int code, IoSource source) {
  State().pending = code;
  State().source = source;
}

void NameIoSource(IoSource source, const char* name) {
  char* target = source == IoSource::File ? State().file_name : State().printer_name;
  std::snprintf(target, kSourceNameBytes, "%s", name);
}

const char* IoCodeMeaning(int code) {
  switch (code) {
    case 2:
      return "file not found";
    case 3:
      return "path not found";
    case kIoTooManyOpenFiles:
      return "too many open files";
    case kIoAccessDenied:
      return "access denied";
    case kIoRecordNotRead:
      return "a record could not be read whole";
    case kIoRecordNotWritten:
      return "a record could not be written whole (disk full, or a file-size limit)";
    case kIoFileNotOpen:
      return "file not open";
    case kIoChannelNotOpen:
      return "printer channel not open";
    case kIoNotReady:
      return "printer not ready";
    case kIoOutOfPaper:
      return "printer out of paper";
    case kIoWriteFault:
      return "printer write fault";
    case kIoGeneralFailure:
      return "general failure";
    default:
      return "input or output failure";
  }
}

// Only the code is reset. The source survives, so a caller can still read PendingIoSource
// afterwards and put both back.
int ProbeIo() {
  const int code = State().pending;
  State().pending = 0;
  return code;
}

void ClearIoStatus() { State().pending = 0; }

void SetCheckedStopHook(CheckedStopHook hook) { State().stop_hook = hook; }

int FormatRuntimeError(int code, unsigned segment, unsigned offset, char* out, int out_size) {
  return std::snprintf(out, static_cast<size_t>(out_size), "Runtime error %03d at %04X:%04X.\r\n", code,
                       segment & 0xFFFF, offset & 0xFFFF);
}

void CheckIo(SourceLocation where) {
  IoState& state = State();
  if (state.pending == 0) return;
  // Copied before the hook runs, since its own input and output may overwrite or clear the pending
  // code.
  const int code = state.pending;
  const IoSource source = state.source;
  if (state.stop_hook != nullptr && !state.stopping) {
    // Must come before the call: if a checked operation inside the hook fails, the nested CheckIo
    // skips the hook and halts instead of recursing.
    state.stopping = true;
    state.stop_hook();
  }
  // The longest report, with an 11-character code, is 41 characters, so the length returned never
  // exceeds the buffer.
  char report[64];
  const int length = FormatRuntimeError(code, SegmentOf(where.file_name()), where.line(), report,
                                        static_cast<int>(sizeof report));
  // Nowhere left to tell when this fails; the exit status still carries the code.
  std::fwrite(report, 1, static_cast<size_t>(length), stdout);
  std::fflush(stdout);
  TellUser("runtime error %03d: %s (%s)", code, IoCodeMeaning(code), ConcernedSource(source));
  HaltProgram(code);
}
