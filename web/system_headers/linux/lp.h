// The name of the Linux parallel-printer interface the printer channel uses, for a page's system
// headers, which have none: a page has no printer devices, so it is never used there.
#pragma once

#define LPABORT 0x0604
