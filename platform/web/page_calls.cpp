// The program's calls to the page, each a call of the page's object `Module.page`
// (web/page/page_calls.js).
#include "platform/web/page_calls.h"

#include <emscripten.h>

#include "platform/display/framebuffer.h"

namespace {

constexpr int kRgbaBytesPerPixel = 4;

// clang-format off
EM_JS(void, PresentInPage, (const uint8_t* rgba, int top_px, int rows, int row_bytes), {
  Module.page.present(HEAPU8.subarray(rgba, rgba + rows * row_bytes), top_px, rows);
});
EM_JS(int, TakeKeyOfPage, (), { return Module.page.takeKey(); });
// Awaiting the promise suspends the program so that the browser can deliver events; no key is
// returned, so PageTakeKey still has to fetch it.
EM_ASYNC_JS(void, AwaitKeyOfPage, (), { await Module.page.keyArrived(); });
// Without a page object the answer is 0, so the lock counts as not held.
EM_JS(int, LockHeldByPage, (), { return Module.page && Module.page.lockHeld ? 1 : 0; });
// The awaited result comes back as an int, so true arrives as 1.
EM_ASYNC_JS(int, SynchroniseByPage, (), { return await Module.page.syncStorage(); });
// Each part is decoded on its own, so it must not end inside a multi-byte character.
EM_JS(void, AddToPrintoutOfPage, (const char* utf8, int length_bytes), {
  Module.page.printoutPart(UTF8ToString(utf8, length_bytes));
});
EM_JS(void, EndPrintoutOfPage, (), { Module.page.printoutEnd(); });
// No length is passed: the text ends at its first zero byte.
EM_JS(void, ShowScreenTextInPage, (const char* lines), { Module.page.screenText(UTF8ToString(lines)); });
// clang-format on

}  // namespace

// `rgba` points at the first row to show, since `top_px` is only passed on and does not offset it.
// The page gets a view of the program's memory, not a copy.
void PagePresentRows(const uint8_t* rgba, int top_px, int rows) {
  PresentInPage(rgba, top_px, rows, kScreenWidthPx * kRgbaBytesPerPixel);
}

int PageTakeKey() { return TakeKeyOfPage(); }

void PageAwaitKey() { AwaitKeyOfPage(); }

bool PageHoldsDataFileLock() { return LockHeldByPage() != 0; }

bool PageSynchroniseStorage() { return SynchroniseByPage() != 0; }

void PageAddToPrintout(const char* utf8, int length_bytes) { AddToPrintoutOfPage(utf8, length_bytes); }

void PageEndPrintout() { EndPrintoutOfPage(); }

void PageShowScreenText(const char* lines) { ShowScreenTextInPage(lines); }
