// The key queue between the display backend and the console: the keys waiting to be read,
// Ctrl-Break and the platform's quit request. Signals become input events here and nowhere else.
// It draws nothing and writes nothing; the console (console.h) reads keys through it.
#pragma once

#include <cstdint>

// A key's byte waits; a key without a character is two bytes, 0 and its scan code.
bool KeyQueued();
// The oldest waiting byte; only when KeyQueued().
uint8_t TakeQueuedKey();

// Takes the signals that arrived and, from a keyboard, every key already typed: a Ctrl-Break among
// them discards the keys before it. A script's next key is left where it is until asked for.
void TakeArrivedInput();
// As TakeArrivedInput, and a script with no key waiting is read until its next key is known.
void PollInput();
// Sleeps until a key waits, a Ctrl-Break is pending or a quit request is.
void WaitForInput();

// Ctrl-Break: discards the waiting keys and counts as a waiting key; the console then ends the
// program at its next key read, line input or write.
void RequestBreak();
bool BreakPending();
void DiscardWaitingKeys();

// The platform asks the program to end (window closed, SIGTERM, SIGHUP). With a quit handler
// (program.h) the request waits for the console to run it; without one it acts as Ctrl-Break. A
// request while the handler runs changes nothing.
void RequestQuit();
bool QuitPending();
