// The program's run: start-up, the main menu loop, the Quit confirmation and the shutdown.
#pragma once

// Never returns: every way out ends the process through HaltProgram.
[[noreturn]] void RunProgram();
