// Signals become input: SIGINT is Ctrl-Break, SIGTERM and SIGHUP are quit requests. SIGPIPE and
// SIGXFSZ are ignored so that a dead printer pipe or a file-size limit comes back as an error code.
#pragma once

#include "platform/text/key_codes.h"

void InstallSignalHandlers();
// Break or Quit when a signal has arrived since the last call (Break wins), otherwise None.
InputEvent::Kind TakeSignalEvent();
// Readable whenever a signal has arrived that TakeSignalEvent has not yet taken: a wait that polls
// it together with its input cannot miss a signal that lands just before the wait starts.
int SignalWakeFd();
