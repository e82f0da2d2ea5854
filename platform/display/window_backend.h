// The desktop window as the program reaches it: the window module loaded from beside the binary.
// When the module is missing or refuses, a stand-in whose Open fails takes its place, so the
// program takes its graphics-failure path. Nothing here includes or links SDL.
#pragma once

#include "platform/display/display_backend.h"

DisplayBackend& WindowBackend();
