// Which display backend the program shows its screen on and takes its keys from: the headless
// backend until the program chooses another (app/main.cpp chooses, once, before graphics start).
#pragma once

#include "platform/display/display_backend.h"

DisplayBackend& ActiveBackend();
void SetDisplayBackend(DisplayBackend& backend);
