// The device number of Linux parallel printers, for a page's system headers, which have none: a
// page has no printer devices, so it never matches there.
#pragma once

#define LP_MAJOR 6
