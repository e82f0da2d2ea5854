// The printer channel "LPT1": one text output channel opened at start-up. On this host it is bound
// to /dev/lp0, or to the path in PEOPLEX_LPT1. Every write goes straight to the device.
#pragma once

#include <string_view>

// The platform's create call on the bound path; sets IoStatus on failure (the caller probes it).
void OpenPrinterChannel();
// Sends the text exactly as given. Skipped while an I/O code is pending; a refused write sets it.
void PrinterWriteText(std::string_view text);
// Sends `text` (may be empty) and CR LF in one write. Skipped while an I/O code is pending.
void PrinterEndLine(std::string_view text = {});
