// The new contents' buffer, the comparison with the old bytes and the failure reports of the safe
// replacement, shared by the POSIX and the Windows replacement.
#include "platform/files/replacement_contents.h"

#include <cassert>
#include <cstring>

namespace {

// The single buffer is shared by whatever replacement is under way, so a second BeginReplacement
// before the finish would discard the contents gathered for the first.
ReplacementContents Pending;

}  // namespace

ReplacementContents& PendingContents() { return Pending; }

ReplacementReport Failed(ReplacementResult result, ReplacementCause cause, int error_number) {
  return {result, cause, error_number};
}

ReplacementReport FailedSystem(ReplacementResult result, int error_number, IoOperation operation) {
  SetIoStatus(IoCodeFromErrno(error_number, operation));
  return Failed(result, ReplacementCause::SystemError, error_number);
}

ReplacementReport FailedToCreate(FileHandle& current, int code, ReplacementCause cause, int error_number) {
  // This return comes before the close, so `current` is still usable afterwards.
  if (code == kIoTooManyOpenFiles) {
    SetIoStatus(code);
    return Failed(ReplacementResult::FailedOldKept, cause, error_number);
  }
  if (current.is_open) CloseFile(current);
  // The code is set after CloseFile so that it is the last one set. A replacement with no contents
  // keeps the create's own code.
  SetIoStatus(Pending.size_bytes > 0 ? kIoFileNotOpen : code);
  return Failed(ReplacementResult::FailedOldKept, cause, error_number);
}

ReplacementReport FailedToCreate(FileHandle& current, int error_number) {
  return FailedToCreate(current, IoCodeFromErrno(error_number, IoOperation::Create),
                        ReplacementCause::SystemError, error_number);
}

int StepFailed(int error_number, IoOperation operation) {
  SetIoStatus(IoCodeFromErrno(error_number, operation));
  return error_number;
}

bool HoldsPendingBytes(FileHandle& current, int64_t size_bytes) {
  // Equal sizes also keep the read within old_bytes, because Pending.size_bytes never passes the
  // buffer's capacity.
  if (!current.is_open || size_bytes != Pending.size_bytes) return false;
  if (Pending.size_bytes == 0) return true;
  // The read may set a status of its own, so the pending code and its source are saved first.
  const int before = PendingIoStatus();
  const IoSource before_source = PendingIoSource();
  const bool read = ReadFileAt(current, 0, Pending.old_bytes.data(), Pending.size_bytes);
  // A failed comparison only means the file is written after all.
  SetIoStatus(before, before_source);
  return read && std::memcmp(Pending.old_bytes.data(), Pending.bytes.data(),
                             static_cast<size_t>(Pending.size_bytes)) == 0;
}

// ReplacedNotFlushed counts as a failure too, although the new contents are already in place.
bool ReplacementFailed(const ReplacementReport& report) {
  return report.result != ReplacementResult::Replaced && report.result != ReplacementResult::Unchanged;
}

const char* ReplacementCauseText(const ReplacementReport& report) {
  switch (report.cause) {
    case ReplacementCause::None:
      return "no error";
    case ReplacementCause::SystemError:
      // An error number of 0 stands for a write that stored too few bytes without setting errno.
      return report.error_number == 0 ? "a write was cut short" : std::strerror(report.error_number);
    case ReplacementCause::OtherFile:
      return "its name now leads to another file than the one opened";
    case ReplacementCause::NotWritable:
      return "the file may not be written";
    case ReplacementCause::TooLarge:
      return "the contents are too large";
  }
  return "unknown";
}

void BeginReplacement(FileReplacement& replacement, FileHandle& current, const char* path) {
  replacement.current = &current;
  replacement.path = path;
  replacement.overflowed = false;
  // Resetting the length is enough: older bytes beyond it are neither compared nor kept.
  Pending.size_bytes = 0;
}

void WriteReplacement(FileReplacement& replacement, const uint8_t* bytes, int size_bytes) {
  assert(replacement.current != nullptr && "BeginReplacement first");
  // Subtracting on the right avoids overflow in the sum. With 32700 bytes held, 68 remain, so a
  // part of 100 is dropped whole. The overflow flag then stays set until the next
  // BeginReplacement, even if a smaller part still fits.
  if (size_bytes > kMaxReplacementBytes - Pending.size_bytes) {
    replacement.overflowed = true;
    return;
  }
  std::memcpy(Pending.bytes.data() + Pending.size_bytes, bytes, static_cast<size_t>(size_bytes));
  Pending.size_bytes += size_bytes;
}
