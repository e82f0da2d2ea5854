// The gate's kinds of call and its fault injection, shared by the POSIX gate and its Windows
// sibling: a test sets a fault, and each call of the gate enters here first and is told whether to
// run, fail (errno already set) or move only part of its bytes.
#pragma once

#include <cstddef>

enum class SystemCall {
  Open,
  MakeTemp,
  Read,
  Write,
  Seek,
  Stat,
  Sync,
  Allocate,
  Truncate,
  Chmod,
  Rename,
  Close,
  DeviceWrite,
  LinkStat,
  ReadLink,
  Chown,
  Access,
  Unlink,
  ListFolder,
  StatAt,
  UnlinkAt,
  Lock,
  SetFlags,
  DeviceWait,
  DeviceControl,
  InputWait,
  InputRead,
  MakeFolder,
  FolderLock,
  RealPath,
};
constexpr int kSystemCallKinds = static_cast<int>(SystemCall::RealPath) + 1;

// ---- Fault injection, for tests ----

// Once: only the call fails. FromThenOn: the call and every later call of the same kind fail.
// ShortCount: the call (a read or write) moves half of its bytes (at least one), and so does every
// later call of its kind.
enum class FaultMode { Once, FromThenOn, ShortCount };
struct InjectedFault {
  int nth_call = 0;  // counted from 1 over every call above since the fault was set; 0: none
  int error_number = 0;
  FaultMode mode = FaultMode::Once;
};
// Starts counting calls afresh; `fault.nth_call` 0 only counts.
void InjectFault(const InjectedFault& fault);
void ClearFault();
// Calls made since InjectFault, and the kind of the first kMaxLoggedCalls of them.
constexpr int kMaxLoggedCalls = 512;
int SystemCallsMade();
SystemCall LoggedCall(int nth_call);

// ---- For the gates ----

enum class Gate { Pass, Fail, Short };

Gate EnterSystemCall(SystemCall call);
// A close the gate fails still closes the descriptor, as a real failing close does: the close's
// own result, or -1 with the fault's errno when the gate failed it.
int CloseResult(Gate gate, int result);

// A short count still moves a byte, as a real one does; nothing moved is another fault.
inline size_t Shortened(Gate gate, size_t count) {
  if (gate != Gate::Short || count <= 1) return count;
  return count / 2;
}
