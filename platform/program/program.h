// How the program ends: every exit goes through HaltProgram so that the trace, the procedures
// registered to run at the end (the last screenshot) and standard output are settled first. Also
// the program's answer to a quit request of the platform (window closed, SIGTERM, SIGHUP).
#pragma once

[[noreturn]] void HaltProgram(int status);

// One line on standard error for the person at the terminal: "peoplex: ", the text, a line end.
// It says why something failed and what to do; the program's own lines on standard output and its
// exit statuses never depend on it.
void TellUser(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The size of every path buffer of the program: the longest path the system accepts.
constexpr int kPathBytes = 4096;

// The full path of `name` in the current folder, for such lines (a full path stays as it is); cut to
// fit `out`.
const char* PathInCurrentFolder(const char* name, char* out, int out_size);

// Runs as HaltProgram ends the program, in the order registered; at most a few.
using HaltProcedure = void (*)();
void RunAtHalt(HaltProcedure procedure);

// Runs before every key wait of the console, in the order registered; at most a few. Waiting for a
// key means whatever the program was doing has ended (a printout's job goes out whole then).
using KeyWaitProcedure = void (*)();
void RunBeforeKeyWait(KeyWaitProcedure procedure);
void RunKeyWaitProcedures();

// The quit handler ends the program itself (HaltProgram); it may still use the console and the
// keyboard. It runs from the console's key waits, once the key queue has a quit request.
using QuitHandler = void (*)();
void SetQuitHandler(QuitHandler handler);
bool HasQuitHandler();
// True from the moment the handler starts: a second request changes nothing then.
bool QuitHandlerRunning();
[[noreturn]] void RunQuitHandler();
