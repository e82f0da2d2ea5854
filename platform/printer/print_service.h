// What the printer channel says of the system's print service, which differs between systems: how
// PEOPLEX_LPT1 names a queue, the device used without a setting, and what a user does about a
// refusal. print_service.cpp has the print scheduler's; platform/win/ has the Windows spooler's.
#pragma once

struct PrintServiceWords {
  const char* queue_prefix;    // PEOPLEX_LPT1 = prefix + NAME is a queue; the prefix alone the default
  const char* default_device;  // used without a setting when it is a character device
  // The hints, each with one %s for the queue's name where it has one.
  const char* alerts_hint;
  const char* stopped_hint;
  const char* rejecting_hint;
  const char* no_service_hint;
  const char* no_default_hint;
  const char* no_such_queue_hint;
};

extern const PrintServiceWords kPrintService;
