// The printer channel "LPT1": one text output channel opened at start-up. On this host it is bound
// to a device or file path, or to a queue of the system's print service (see OpenPrinterChannel).
// Every write goes straight to the device or to the queue's job.
#pragma once

#include <string_view>

// Binds the channel. PEOPLEX_LPT1 unset or empty: /dev/lp0 when it exists as a character device,
// otherwise the default print queue. "cups:" is the default queue, "cups:NAME" or
// "cups:NAME/INSTANCE" a named one; any other value is a path, created (mode 0644) or emptied.
// A path is opened here with the platform's create call (a failure sets IoStatus; the caller probes
// it). A queue is only remembered: nothing is asked of the print service until the first write.
void OpenPrinterChannel();
// Sends the text exactly as given. Skipped while an I/O code is pending; a refused write sets it.
// On a queue, a write with no job open is the readiness test: the queue is looked up and, when
// ready, a job is started whose document these bytes begin.
void PrinterWriteText(std::string_view text);
// Sends `text` (may be empty) and CR LF in one write. Skipped while an I/O code is pending.
void PrinterEndLine(std::string_view text = {});

// A printout starts: its job on a queue is called "Peoplex v2.0 - " and `printout` (code page 437).
// A job still open is finished first. Nothing happens on a device.
void NamePrinterJob(std::string_view printout);
// The printout has ended: the queue's open job is submitted whole. The key wait and the end of the
// program call it; a failed submission leaves 160 pending. Nothing happens on a device.
void FinishPrinterJob();
