// The print scheduler's words: "cups:NAME" queues, the parallel port /dev/lp0, its commands.
#include "platform/printer/print_service.h"

const PrintServiceWords kPrintService = {
    "cups:",
    "/dev/lp0",
    "lpstat -l -p %s shows its alerts",
    "cupsenable %s starts it",
    "cupsaccept %s opens it",
    "set PEOPLEX_LPT1 to a file or a queue",
    "lpoptions -d NAME sets one",
    "lpstat -p lists the queues",
};
