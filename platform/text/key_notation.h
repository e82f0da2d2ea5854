// The key notation of scripted input: a pure parser that turns a byte buffer into keys, one at a
// time. It reads no files and keeps no state; the caller owns the buffer and feeds it as it grows.
//
// Every byte other than '{' is one key with that byte as its character: a carriage return is Enter,
// and a line feed is just byte 10 (which line input ignores like any other control character, so a
// script's line breaks do not end a typed line). A well-formed UTF-8 character is one key, the
// letter it encodes as the window would type it (the code page's byte, else its base letter, else
// '?'); every other byte of 128..255 is that code page 437 character.
// "{{" is the key '{'. "{NAME}" is one named key: Enter, Esc, Backspace, Tab, F1..F12, Home, End,
// PgUp, PgDn, Ins, Del, Up, Down, Left, Right, Ctrl-A..Ctrl-Z, Alt-A..Alt-Z, Break. Names are
// case-sensitive.
#pragma once

#include <cstdint>

#include "platform/text/key_codes.h"

enum class NotationStep {
  Key,            // `key` holds one key: a character, or 0 and a scan code
  Break,          // {Break}
  NeedMore,       // the buffer ends inside a brace that may still be closed
  End,            // the buffer is empty and no more input follows
  UnknownName,    // {NAME} with a name the notation does not know
  UnclosedBrace,  // '{' not closed within the longest name, or before the input ends
};

struct NotationKey {
  NotationStep step = NotationStep::NeedMore;
  KeyBytes key;  // for NotationStep::Key
  // Input bytes this step covers; for an error, the offending text.
  int consumed_bytes = 0;
};

// The longest text between the braces that can still be a name; "{" followed by more bytes than
// this without a '}' is an unclosed brace.
constexpr int kNotationMaxNameBytes = 16;

// The next key at the start of `input` (`length` bytes). `input_complete` says no bytes will follow,
// so a brace still open at the end is an error rather than NeedMore.
NotationKey ParseNotationKey(const uint8_t* input, int length, bool input_complete);

// The error message for an UnknownName or UnclosedBrace step at the start of `input`, which begins
// at `offset_bytes` in the whole input: the offending text (bytes outside 32..126 as \xHH) and its
// byte offset. Returns the length written (always NUL-terminated, cut to `out_size`).
int FormatNotationError(const NotationKey& key, const uint8_t* input, long offset_bytes, char* out,
                        int out_size);
