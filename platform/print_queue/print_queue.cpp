// The print-queue module: the printer channel's queues through the print service's own library. It
// looks a queue up, creates one job at a time and streams its document; it knows nothing of the
// program's codes, trace or code page (the channel hands it bytes ready for the queue).
#include <cups/cups.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/printer/print_queue_module.h"

namespace {

// What the scheduler calls a queue that passes documents unchanged.
constexpr const char* kRawMakeAndModel = "Local Raw Printer";
constexpr const char* kTextFormat = "text/plain;charset=utf-8";
// Neither the connect nor any later step may hold the program longer than this.
constexpr int kConnectTimeoutMs = 10000;
constexpr double kStepTimeoutS = 10.0;

struct QueueState {
  cups_dest_t* dest = nullptr;  // the queue last looked up, with its options
  bool raw = false;
  http_t* connection = nullptr;  // from the look-up to the end of the job
  bool job_open = false;         // a job's document is open on the connection
  int job_id = 0;
  char job_queue[kQueueNameBytes] = {};
};

QueueState& State() {
  static QueueState state;
  return state;
}

void CopyText(char* out, size_t capacity, const char* text) {
  std::snprintf(out, capacity, "%s", text != nullptr ? text : "");
}

const char* DestOption(const cups_dest_t* dest, const char* name) {
  return cupsGetOption(name, dest->num_options, dest->options);
}

// Called when a step has waited kStepTimeoutS: 0 gives up instead of waiting on.
int GiveUp(http_t*, void*) { return 0; }

void DropJob() {
  QueueState& state = State();
  if (state.connection != nullptr) httpClose(state.connection);
  state.connection = nullptr;
  state.job_open = false;
  state.job_id = 0;
}

void LookUp(const char* name, const char* instance, PrintQueueFacts* facts) {
  QueueState& state = State();
  DropJob();
  if (state.dest != nullptr) cupsFreeDests(1, state.dest);
  state.dest = nullptr;
  *facts = {};
  CopyText(facts->reasons, sizeof facts->reasons, "none");
  CopyText(facts->name, sizeof facts->name, name);
  // A connection of its own, so that a scheduler that has stopped answering holds the program no
  // longer than kStepTimeoutS, and so that the job's every write can be flushed at once.
  state.connection = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                  kConnectTimeoutMs, nullptr);
  if (state.connection == nullptr) return;
  httpSetTimeout(state.connection, kStepTimeoutS, GiveUp, nullptr);
  // The library's look-up of a queue it cannot find asks again on connections of its own, which
  // wait a minute each: so first make sure the scheduler answers at all (any answer will do).
  ipp_t* answer = cupsDoRequest(state.connection, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  if (answer == nullptr) {
    DropJob();
    return;
  }
  ippDelete(answer);
  facts->answered = 1;
  state.dest = cupsGetNamedDest(state.connection, name, instance);
  if (state.dest == nullptr) {
    DropJob();
    return;
  }
  const cups_dest_t* dest = state.dest;
  facts->found = 1;
  CopyText(facts->name, sizeof facts->name, dest->name);
  const char* printer_state = DestOption(dest, "printer-state");
  facts->state = printer_state != nullptr ? std::atoi(printer_state) : 0;
  const char* accepting = DestOption(dest, "printer-is-accepting-jobs");
  facts->accepting_jobs = accepting != nullptr && std::strcmp(accepting, "true") == 0;
  const char* make_and_model = DestOption(dest, "printer-make-and-model");
  facts->raw = make_and_model != nullptr && std::strcmp(make_and_model, kRawMakeAndModel) == 0;
  const char* reasons = DestOption(dest, "printer-state-reasons");
  if (reasons != nullptr) CopyText(facts->reasons, sizeof facts->reasons, reasons);
  state.raw = facts->raw != 0;
}

PrintQueueOutcome OutcomeOf(ipp_status_t status) {
  switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      return kQueueNotReady;
    default:
      return kQueueFailed;
  }
}

PrintQueueOutcome StartJob(const char* title, int* job_id) {
  QueueState& state = State();
  *job_id = 0;
  if (state.dest == nullptr || state.connection == nullptr) return kQueueNotReady;
  CopyText(state.job_queue, sizeof state.job_queue, state.dest->name);
  // The queue's own options (an instance's settings among them) go with the job, as the system's
  // print command sends them. A text queue's pages get margins, so that the text does not touch
  // the paper's edge (a PDF queue has none of its own), unless the queue's settings say otherwise.
  cups_option_t* options = nullptr;
  int option_count = 0;
  for (int i = 0; i < state.dest->num_options; ++i)
    option_count =
        cupsAddOption(state.dest->options[i].name, state.dest->options[i].value, option_count, &options);
  if (!state.raw) {
    for (const char* margin : {"page-left", "page-right", "page-top", "page-bottom"}) {
      if (cupsGetOption(margin, option_count, options) == nullptr)
        option_count = cupsAddOption(margin, kMarginPoints, option_count, &options);
    }
  }
  state.job_id = cupsCreateJob(state.connection, state.job_queue, title, option_count, options);
  cupsFreeOptions(option_count, options);
  if (state.job_id == 0) {
    const PrintQueueOutcome outcome = OutcomeOf(cupsLastError());
    DropJob();
    return outcome;
  }
  const char* format = state.raw ? CUPS_FORMAT_RAW : kTextFormat;
  if (cupsStartDocument(state.connection, state.job_queue, state.job_id, title, format, 1) !=
      HTTP_STATUS_CONTINUE) {
    DropJob();
    return kQueueFailed;
  }
  state.job_open = true;
  *job_id = state.job_id;
  return kQueueDone;
}

PrintQueueOutcome WriteJob(const char* bytes, int count) {
  QueueState& state = State();
  if (!state.job_open) return kQueueFailed;
  if (count == 0) return kQueueDone;
  // The library keeps small writes in its buffer; the flush hands them over now.
  if (cupsWriteRequestData(state.connection, bytes, static_cast<size_t>(count)) != HTTP_STATUS_CONTINUE ||
      httpFlushWrite(state.connection) < 0) {
    DropJob();
    return kQueueFailed;
  }
  return kQueueDone;
}

PrintQueueOutcome FinishJob() {
  QueueState& state = State();
  if (!state.job_open) {
    DropJob();
    return kQueueDone;
  }
  const ipp_status_t status = cupsFinishDocument(state.connection, state.job_queue);
  DropJob();
  return status <= IPP_STATUS_OK_EVENTS_COMPLETE ? kQueueDone : kQueueFailed;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const PrintQueueModule* PeoplexPrintQueueModule() {
  static const PrintQueueModule module = {kPrintQueueModuleInterfaceVersion, LookUp, StartJob, WriteJob,
                                          FinishJob};
  return &module;
}
