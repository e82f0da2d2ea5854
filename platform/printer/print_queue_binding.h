// The printer channel's side of the print-queue module: loads the module the first time a printout
// needs a queue, turns what the print service reports into the program's device codes, and streams
// one job. It keeps no text of its own and does not know the code page: callers hand it queue bytes.
#pragma once

#include "platform/printer/print_queue_module.h"

// 0 when a queue in this state takes a job; otherwise 152 (not ready), 159 (out of paper) or 160
// (a fault such as a jam).
int QueueReadinessCode(const PrintQueueFacts& facts);

// Looks the queue up afresh (`name` null: the default queue; `instance` may be null) and, when it is
// ready, creates a job titled `title` (UTF-8) and starts its document. 0, or the code that refuses
// the printout. `facts` tells what the look-up found (the queue's name in particular).
int StartQueueJob(const char* name, const char* instance, const char* title, PrintQueueFacts& facts);
// 0, or 160 when the bytes could not be handed over (the job is then gone).
int WriteQueueJob(const char* bytes, int count);
// Submits the job whole: 0, or 160.
int FinishQueueJob();
