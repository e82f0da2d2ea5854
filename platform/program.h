// How the program ends: every exit goes through here so that the trace, the last screenshot and
// the display are settled first.
#pragma once

[[noreturn]] void HaltProgram(int status);
