// Another build of the program run through a launcher: PEOPLEX_TEST_PROGRAM holds its command line,
// its words split at spaces ("/usr/bin/wine /path/peoplex.exe" runs the Windows build under wine).
// The end-to-end and window harnesses start it in place of the built program, with the launcher's
// own variables (WINE...) passed through. PEOPLEX_TEST_COMPANION_PROGRAM does the same for the
// converter ("/usr/bin/wine /path/peoplex-convert.exe"), which the companion runner starts.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The launcher's words; empty when PEOPLEX_TEST_PROGRAM is unset or empty.
std::vector<std::string> LauncherCommand();
// The converter's launcher words; empty when PEOPLEX_TEST_COMPANION_PROGRAM is unset or empty.
std::vector<std::string> CompanionLauncherCommand();
// The launcher's own variables of this process's environment, as {name, value}, when either
// launcher is set.
std::vector<std::pair<std::string, std::string>> LauncherVariables();
// Runs PEOPLEX_TEST_LAUNCHER_RESET, when set, after a window run: a launcher whose session keeps
// what it learnt of one display ("wineserver -k" for wine) starts afresh on the next test's.
void ResetLauncher();
