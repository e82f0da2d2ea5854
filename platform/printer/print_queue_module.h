// What the print-queue module (platform/print_queue/, peoplex-print-queue.so) offers the printer
// channel: one entry point that hands out a table of functions, with a version. The module is the
// one part of the program that links the print service's library. Plain C types, no program codes.
#pragma once

constexpr const char* kPrintQueueModuleFileName = "peoplex-print-queue.so";
constexpr const char* kPrintQueueModuleEntryName = "PeoplexPrintQueueModule";
// Raised whenever PrintQueueModule or PrintQueueFacts change shape.
constexpr int kPrintQueueModuleInterfaceVersion = 2;

constexpr int kQueueNameBytes = 128;
constexpr int kQueueReasonsBytes = 1024;
// A text queue lays the printout out on pages with these margins (half an inch) unless the queue's
// own settings name them; a raw queue's printer decides for itself.
constexpr const char* kMarginPoints = "36";

// What the print service says about a queue at the moment it is looked up.
struct PrintQueueFacts {
  int answered;                      // a scheduler answered at all
  int found;                         // 0: no such queue, no default queue, or no scheduler answering
  int state;                         // printer-state: 3 idle, 4 processing, 5 stopped
  int accepting_jobs;                // printer-is-accepting-jobs
  int raw;                           // documents pass unchanged (the scheduler's local raw printer)
  char name[kQueueNameBytes];        // the queue's own name; the default queue's when none was asked
  char reasons[kQueueReasonsBytes];  // printer-state-reasons, comma-separated; "none" when none
};

enum PrintQueueOutcome {
  kQueueDone = 0,
  // The service turned the job away for now: not accepting, no such queue, busy, not reachable.
  kQueueNotReady = 1,
  // Anything else went wrong.
  kQueueFailed = 2,
};

struct PrintQueueModule {
  int version;  // kPrintQueueModuleInterfaceVersion
  // Looks the queue up afresh. `name` null: the default queue; `instance` may be null. The
  // connection stays for the job that may follow.
  void (*LookUp)(const char* name, const char* instance, PrintQueueFacts* facts);
  // Creates a job titled `title` (UTF-8) on the queue last looked up and starts its one document:
  // plain UTF-8 text with the page margins kMarginPoints, or the bytes unchanged for a raw queue.
  // One job at a time; `job_id` gets the service's number for it.
  PrintQueueOutcome (*StartJob)(const char* title, int* job_id);
  // Hands the bytes to the job's document before it returns; nothing is held back.
  PrintQueueOutcome (*WriteJob)(const char* bytes, int count);
  // Ends the document and submits the job whole, and lets go of the service. With no job open (a
  // refused readiness test, a failed write) it only lets go.
  PrintQueueOutcome (*FinishJob)();
};

using PrintQueueModuleEntry = const PrintQueueModule* (*)();
