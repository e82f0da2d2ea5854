// The printer channel's side of the print-queue module: loads the module the first time a printout
// needs a queue, turns what the print service reports into the program's device codes, and streams
// one job, and says in words why a queue refused a printout. It does not know the code page: callers
// hand it queue bytes.
#pragma once

#include "platform/printer/print_queue_module.h"

// 0 when a queue in this state takes a job; otherwise 152 (not ready), 159 (out of paper) or 160
// (a fault such as a jam).
int QueueReadinessCode(const PrintQueueFacts& facts);

// Looks the queue up afresh (`name` null: the default queue; `instance` may be null) and, when it is
// ready, creates a job titled `title` (UTF-8) and starts its document. 0 and the service's number
// for the job in `job_id`, or the code that refuses the printout and in `why` what was found, for
// the user. `facts` tells what the look-up found (the queue's name in particular).
struct QueueRefusal {
  char why[kQueueNameBytes + kQueueReasonsBytes];
  char hint[kQueueNameBytes + 64];  // what the user can do about it; may be empty
};
int StartQueueJob(const char* name, const char* instance, const char* title, PrintQueueFacts& facts,
                  int& job_id, QueueRefusal& refusal);
// 0, or 160 when the bytes could not be handed over (the job is then gone).
int WriteQueueJob(const char* bytes, int count);
// Submits the job whole: 0, or 160.
int FinishQueueJob();
