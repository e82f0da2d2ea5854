// The gate's fault injection: a fixed log of the call kinds, so that a test can aim at every call
// of a session in turn, and the one fault it has set.
#include "platform/files/fault_injection.h"

#include <array>
#include <cerrno>

namespace {

struct FaultState {
  InjectedFault fault;
  bool counting = false;
  bool failing_on = false;  // FromThenOn and ShortCount after their call came
  SystemCall failing_kind = SystemCall::Open;
  int calls = 0;
  std::array<SystemCall, kMaxLoggedCalls> log{};
};

FaultState Faults;

}  // namespace

Gate EnterSystemCall(SystemCall call) {
  if (!Faults.counting) return Gate::Pass;
  ++Faults.calls;
  if (Faults.calls <= kMaxLoggedCalls) Faults.log[Faults.calls - 1] = call;
  const InjectedFault& fault = Faults.fault;
  if (Faults.calls == fault.nth_call && fault.mode != FaultMode::Once) {
    Faults.failing_on = true;
    Faults.failing_kind = call;
  }
  const bool hit = Faults.calls == fault.nth_call || (Faults.failing_on && Faults.failing_kind == call);
  if (!hit) return Gate::Pass;
  if (fault.mode == FaultMode::ShortCount) return Gate::Short;
  errno = fault.error_number;
  return Gate::Fail;
}

int CloseResult(Gate gate, int result) {
  if (gate != Gate::Fail) return result;
  errno = Faults.fault.error_number;
  return -1;
}

void InjectFault(const InjectedFault& fault) {
  Faults = FaultState{};
  Faults.fault = fault;
  Faults.counting = true;
}

void ClearFault() { Faults = FaultState{}; }

int SystemCallsMade() { return Faults.calls; }

SystemCall LoggedCall(int nth_call) { return Faults.log[static_cast<size_t>(nth_call - 1)]; }
