// The headless display backend: no window, keys from standard input in the key notation. The end
// of the input is handed over as InputEnded, so every scripted run ends. It shows nothing.
#pragma once

#include "platform/display/display_backend.h"

DisplayBackend& HeadlessBackend();
