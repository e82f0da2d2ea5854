// The Windows spooler's words: "printer:NAME" printers, no parallel port device, its settings.
#include "platform/printer/print_service.h"

const PrintServiceWords kPrintService = {
    "printer:",
    "",
    "the printer's queue in Windows's Printers settings shows what it reports (%s)",
    "Resume printing in the queue of %s starts it",
    "Resume printing in the queue of %s starts it",
    "set PEOPLEX_LPT1 to a file or to printer:NAME",
    "Windows's Printers settings choose a default printer",
    "Windows's Printers settings list the printers",
};
