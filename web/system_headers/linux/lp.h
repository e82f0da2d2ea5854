// The name of the Linux parallel-printer interface the printer channel uses, for system headers
// that have none (a page's, Windows's): there are no such printer devices, so it is never used.
#pragma once

#define LPABORT 0x0604
