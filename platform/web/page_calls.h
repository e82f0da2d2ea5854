// Every call the program makes to the page, in one place: the page's half is the object of the
// same calls in web/page/page_calls.js, which each run of the program is given. Nothing else in
// the program reaches the page's script.
#pragma once

#include <cstdint>

// Puts `rows` rows of RGBA pixels, the screen's full width, into the canvas from row `top_px`.
void PagePresentRows(const uint8_t* rgba, int top_px, int rows);
// The next key of the page's queue, packed (shared_constants.h), or kPackedNothing.
int PageTakeKey();
// Sleeps until the page's queue holds a key (the program's stack is saved meanwhile).
void PageAwaitKey();
// Whether the page holds the browser's lock on the data file; settled before the program starts.
bool PageHoldsDataFileLock();
// Writes the data folder into the browser's storage and waits until it is done; false when the
// storage refused it.
bool PageSynchroniseStorage();
// A part of a printout as UTF-8 text, then its end once the printout is whole.
void PageAddToPrintout(const char* utf8, int length_bytes);
void PageEndPrintout();
// The screen's lines as UTF-8, one a line: "LEFT TOP RIGHT BOTTOM", a tab, the line's text.
void PageShowScreenText(const char* lines);
