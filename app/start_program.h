// The program's start after its entry's own first steps: the display chosen, then RunProgram.
#pragma once

// True when PEOPLEX_VIDEO asks for no window.
bool HeadlessRequested();
[[noreturn]] void StartProgram();
