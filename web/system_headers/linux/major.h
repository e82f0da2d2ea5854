// The device number of Linux parallel printers, for system headers that have none (a page's,
// Windows's): there are no such printer devices, so it never matches.
#pragma once

#define LP_MAJOR 6
