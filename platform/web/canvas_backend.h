// The display backend of the page: the framebuffer shown in the page's canvas, keys from the
// page's keyboard events. The page's script (web/page/page_calls.js, keys.js) is the other half.
#pragma once

#include "platform/display/display_backend.h"

DisplayBackend& CanvasBackend();
