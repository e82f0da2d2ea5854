// Queue readiness and jobs for the printer channel. The module is looked for once; when it is
// missing (or of another version) every queue is out of reach, exactly as with no scheduler.
#include "platform/printer/print_queue_binding.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "platform/printer/print_service.h"
#include "platform/program/io_status.h"
#include "platform/program/module_loader.h"
#include "platform/program/program.h"
#include "platform/text/text_split.h"

namespace {

// Turns a printout's start, writes and end into calls on the module's function table, and the
// module's answers into device codes. StartQueueJob has the module look the queue up,
// QueueReadinessCode weighs the facts it returns, and only code 0 goes on to create a job;
// otherwise the Describe functions put the refusal into words. WriteQueueJob and FinishQueueJob
// then act on the one job the module holds open, so a successful StartQueueJob must come before
// any write. The table pointer, kept here once it has been found and checked, is the only state on
// this side.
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
  // Marked before the attempt, so a failed load is remembered too: later calls get null at once
  // and the user is told only the first time.
  state.module_tried = true;
  void* handle = LoadModule(kPrintQueueModuleFileName);
  if (handle == nullptr) {
    TellUser("print queues cannot be reached: %s", ModuleLoadFailure());
    return nullptr;
  }
  const auto entry =
      reinterpret_cast<PrintQueueModuleEntry>(ModuleSymbol(handle, kPrintQueueModuleEntryName));
  const PrintQueueModule* module = entry != nullptr ? entry() : nullptr;
  // The version is compared before any function of the table is called, since a table of another
  // shape could not be called correctly.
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
  // A prefix match, so "media-empty", "media-empty-error" and "media-empty-report" all match the
  // root "media-empty".
  for (std::string_view root : roots) {
    if (reason.starts_with(root)) return true;
  }
  return false;
}

constexpr int kPrinterStateStopped = 5;

void CopyWords(QueueRefusal& refusal, const char* why, const char* hint) {
  std::snprintf(refusal.why, sizeof refusal.why, "%s", why);
  std::snprintf(refusal.hint, sizeof refusal.hint, "%s", hint);
}

}  // namespace

// The whole list is read before a code is chosen, so the order of the reasons does not matter:
// "door-open-warning,media-empty-error" gives out of paper, although the door comes first.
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

namespace {

// What a queue in this state has against a printout, in words: the first of its troubles in the
// order QueueReadinessCode weighs them.
void DescribeQueueState(const PrintQueueFacts& facts, QueueRefusal& refusal) {
  const char* trouble = nullptr;
  std::string_view named;
  std::string_view reasons(facts.reasons);
  // Rank of the trouble held so far: 3 paper, 2 not ready, 1 fault. A lower rank never replaces a
  // higher one, so the words agree with the code QueueReadinessCode returns for the same facts.
  int rank = 0;
  while (!reasons.empty()) {
    const auto [reason, rest] = SplitAtFirst(reasons, ',');
    reasons = rest;
    if (IsAnyOf(reason, {"media-empty", "media-needed"})) {
      trouble = "is out of paper";
      rank = 3;
      named = reason;
    } else if (rank < 2 && IsAnyOf(reason, {"offline", "shutdown", "connecting-to-device", "timed-out",
                                            "door-open", "cover-open"})) {
      trouble = "reports it is not ready";
      rank = 2;
      named = reason;
    } else if (rank < 1 && reason.ends_with("-error")) {
      trouble = "reports a fault";
      rank = 1;
      named = reason;
    }
  }
  if (trouble != nullptr) {
    // The reason is a slice of the comma-separated list with no terminator of its own, so its
    // length is passed along.
    std::snprintf(refusal.why, sizeof refusal.why, "queue \"%s\" %s (%.*s)", facts.name, trouble,
                  static_cast<int>(named.size()), named.data());
    std::snprintf(refusal.hint, sizeof refusal.hint, kPrintService.alerts_hint, facts.name);
  } else if (facts.state == kPrinterStateStopped) {
    std::snprintf(refusal.why, sizeof refusal.why, "queue \"%s\" is stopped", facts.name);
    std::snprintf(refusal.hint, sizeof refusal.hint, kPrintService.stopped_hint, facts.name);
  } else {
    // The caller comes here only with a refusing code, so with no trouble named and the queue not
    // stopped, accepting_jobs must be 0.
    std::snprintf(refusal.why, sizeof refusal.why, "queue \"%s\" does not accept jobs", facts.name);
    std::snprintf(refusal.hint, sizeof refusal.hint, kPrintService.rejecting_hint, facts.name);
  }
}

void DescribeMissingQueue(const char* name, const PrintQueueFacts& facts, QueueRefusal& refusal) {
  if (facts.answered == 0) {
    CopyWords(refusal, "no print service answers", kPrintService.no_service_hint);
  } else if (name == nullptr) {
    CopyWords(refusal, "the print service has no default queue", kPrintService.no_default_hint);
  } else {
    std::snprintf(refusal.why, sizeof refusal.why, "the print service has no queue \"%s\"", name);
    std::snprintf(refusal.hint, sizeof refusal.hint, "%s", kPrintService.no_such_queue_hint);
  }
}

}  // namespace

int StartQueueJob(const char* name, const char* instance, const char* title, PrintQueueFacts& facts,
                  int& job_id, QueueRefusal& refusal) {
  facts = {};
  job_id = 0;
  refusal.why[0] = '\0';
  refusal.hint[0] = '\0';
  // Filled in before the module is needed, so the caller has a name to trace even when the module
  // cannot be loaded.
  std::snprintf(facts.name, sizeof facts.name, "%s", name != nullptr ? name : "");
  const PrintQueueModule* module = Module();
  if (module == nullptr) {
    std::snprintf(refusal.why, sizeof refusal.why, "%s cannot be loaded", kPrintQueueModuleFileName);
    std::snprintf(refusal.hint, sizeof refusal.hint, "set PEOPLEX_LPT1 to a file or a device");
    return kIoNotReady;
  }
  module->LookUp(name, instance, &facts);
  const int code = QueueReadinessCode(facts);
  if (code != 0) {
    if (facts.found == 0) {
      DescribeMissingQueue(name, facts, refusal);
    } else {
      DescribeQueueState(facts, refusal);
    }
    // No job is open yet; this closes the connection that a successful look-up keeps for one.
    module->FinishJob();
    return code;
  }
  // A failed StartJob lets go of the connection itself, so the refusals below need no FinishJob.
  // They leave the hint empty.
  switch (module->StartJob(title, &job_id)) {
    case kQueueDone:
      return 0;
    case kQueueNotReady:
      std::snprintf(refusal.why, sizeof refusal.why, "queue \"%s\" turned the job away for now", facts.name);
      return kIoNotReady;
    case kQueueFailed:
      break;
  }
  std::snprintf(refusal.why, sizeof refusal.why, "queue \"%s\" refused the job", facts.name);
  return kIoGeneralFailure;
}

// After a failed write the module has dropped the job, so further writes fail as well until
// StartQueueJob succeeds again.
int WriteQueueJob(const char* bytes, int count) {
  const PrintQueueModule* module = Module();
  if (module == nullptr || module->WriteJob(bytes, count) != kQueueDone) return kIoWriteFault;
  return 0;
}

// With no job open the module reports done, so a call after a failed write returns 0; the failure
// shows only in WriteQueueJob's code.
int FinishQueueJob() {
  const PrintQueueModule* module = Module();
  if (module == nullptr || module->FinishJob() != kQueueDone) return kIoWriteFault;
  return 0;
}
