// Queue readiness and jobs for the printer channel. The module is looked for once; when it is
// missing (or of another version) every queue is out of reach, exactly as with no scheduler.
#include "platform/printer/print_queue_binding.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "platform/program/io_status.h"
#include "platform/program/module_loader.h"
#include "platform/program/program.h"
#include "platform/text/text_split.h"

namespace {

struct BindingState {
  bool module_tried = false;
  const PrintQueueModule* module = nullptr;
};

BindingState& State() {
  static BindingState state;
  return state;
}

const PrintQueueModule* Module() {
  BindingState& state = State();
  if (state.module_tried) return state.module;
  state.module_tried = true;
  void* handle = LoadModule(kPrintQueueModuleFileName);
  if (handle == nullptr) {
    TellUser("print queues cannot be reached: %s", ModuleLoadFailure());
    return nullptr;
  }
  const auto entry =
      reinterpret_cast<PrintQueueModuleEntry>(ModuleSymbol(handle, kPrintQueueModuleEntryName));
  const PrintQueueModule* module = entry != nullptr ? entry() : nullptr;
  if (module == nullptr || module->version != kPrintQueueModuleInterfaceVersion) {
    TellUser("print queues cannot be reached: %s is not the module of this version of Peoplex",
             kPrintQueueModuleFileName);
    return nullptr;
  }
  state.module = module;
  return state.module;
}

// A printer-state-reasons keyword with any of its -error, -warning or -report endings.
bool IsAnyOf(std::string_view reason, std::initializer_list<std::string_view> roots) {
  for (std::string_view root : roots) {
    if (reason.starts_with(root)) return true;
  }
  return false;
}

constexpr int kPrinterStateStopped = 5;

}  // namespace

int QueueReadinessCode(const PrintQueueFacts& facts) {
  if (facts.found == 0) return kIoNotReady;
  bool out_of_paper = false;
  bool not_ready = false;
  bool fault = false;
  std::string_view reasons(facts.reasons);
  while (!reasons.empty()) {
    const auto [reason, rest] = SplitAtFirst(reasons, ',');
    reasons = rest;
    if (IsAnyOf(reason, {"media-empty", "media-needed"})) {
      out_of_paper = true;
    } else if (IsAnyOf(reason, {"offline", "shutdown", "connecting-to-device", "timed-out", "door-open",
                                "cover-open"})) {
      not_ready = true;
    } else if (reason.ends_with("-error")) {
      fault = true;
    }
  }
  if (out_of_paper) return kIoOutOfPaper;
  if (not_ready) return kIoNotReady;
  if (fault) return kIoWriteFault;
  if (facts.state == kPrinterStateStopped || facts.accepting_jobs == 0) return kIoNotReady;
  return 0;
}

int StartQueueJob(const char* name, const char* instance, const char* title, PrintQueueFacts& facts) {
  facts = {};
  std::snprintf(facts.name, sizeof facts.name, "%s", name != nullptr ? name : "");
  const PrintQueueModule* module = Module();
  if (module == nullptr) return kIoNotReady;
  module->LookUp(name, instance, &facts);
  const int code = QueueReadinessCode(facts);
  if (code != 0) {
    module->FinishJob();
    return code;
  }
  switch (module->StartJob(title)) {
    case kQueueDone:
      return 0;
    case kQueueNotReady:
      return kIoNotReady;
    case kQueueFailed:
      break;
  }
  return kIoGeneralFailure;
}

int WriteQueueJob(const char* bytes, int count) {
  const PrintQueueModule* module = Module();
  if (module == nullptr || module->WriteJob(bytes, count) != kQueueDone) return kIoWriteFault;
  return 0;
}

int FinishQueueJob() {
  const PrintQueueModule* module = Module();
  if (module == nullptr || module->FinishJob() != kQueueDone) return kIoWriteFault;
  return 0;
}
