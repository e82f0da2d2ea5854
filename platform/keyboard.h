// Keys: single-key reading, the pending-key test, Ctrl-Break and the platform's quit request.
// Keys come from the active display backend; a key without a character is two keys, 0 and its
// scan code.
#pragma once

#include <cstdint>

// Waits for a key and returns its byte. The framebuffer is shown (and, when screenshots are on,
// written) before the wait.
uint8_t ReadKey();
// True when a key is waiting (Ctrl-Break counts as one); never waits, never takes the key.
bool KeyPressed();
// A key for line input: taken like ReadKey, but not traced on its own (the line is traced whole).
// The second byte of a key without a character is taken with BeforeKey::Nothing, so one key gives
// one screenshot.
enum class BeforeKey { ShowScreen, Nothing };
uint8_t ReadLineKey(BeforeKey before);
// Blocks until KeyPressed() would be true, without taking the key and without spinning.
void AwaitKey();

// Ctrl-Break: discards the waiting keys and counts as a waiting key. The next key read, line input
// or console write shows "^C" and a line end at the cursor and ends the program with status 255.
void RequestBreak();
bool BreakPending();
// Called by the console before a key read, line input or write: ends the program if a break waits.
void HonourBreak();

// The platform asks the program to end (window closed, SIGTERM, SIGHUP). The handler runs at the
// next key wait and must end the program itself. Without a handler the request acts as Ctrl-Break.
using QuitHandler = void (*)();
void SetQuitHandler(QuitHandler handler);
void RequestQuit();

// Everything waiting in the key queue is dropped (used by Ctrl-Break).
void DiscardWaitingKeys();
