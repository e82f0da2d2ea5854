// LPT1 in a page: the printer channel writes into a file in memory, and each printout, once the
// program waits for a key again (or ends), is handed to the page as UTF-8 text.
#pragma once

// Where the printer channel is bound (PEOPLEX_LPT1): a file in memory, always ready.
constexpr const char* kPagePrinterPath = "/printer/LPT1";

// Makes the printer's folder; before the program opens the channel.
void PreparePagePrinter();
// Hands what the channel received since the last call to the page, code page 437 turned into
// UTF-8 and every line end kept; nothing when nothing was printed.
void OfferPrintout();
