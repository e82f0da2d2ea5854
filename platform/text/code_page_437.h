// Code page 437, the character set of the program's texts, both ways: Unicode to the page for text
// typed in the window and read from other address books, the page to UTF-8 for terminals, print
// queues and exports. Pure functions over fixed tables; no state, no heap, no locale.
#pragma once

#include <cstdint>

constexpr uint32_t kReplacementCodePoint = 0xFFFD;

// The character a byte stands for: 0..127 as they are (the control bytes included), 128..255 the
// page's letters and symbols.
uint32_t UnicodeFromCp437(uint8_t byte);

// The byte of a printable character the page has (32..126 and the upper half), or 0 when the page
// lacks it. Control characters give 0: they are never text.
uint8_t Cp437FromUnicode(uint32_t code_point);

// What a character becomes when the page has no byte for it and no base letter is known.
constexpr uint8_t kCp437Unknown = '?';

// The page's byte for a printable character when it has one; else the base letter of a letter with
// marks ("Ł" gives "L", "ř" gives "r", "ễ" gives "e") or the plain form of a typographic quote, dash
// or space, from one fixed table; else kCp437Unknown. Control characters give kCp437Unknown too.
uint8_t Cp437Transliterated(uint32_t code_point);

// The key a typed character gives, in the window and in a key script alike: Cp437Transliterated,
// or 0 for a control character, which is no key.
uint8_t Cp437KeyOfTypedCharacter(uint32_t code_point);

// The length of the well-formed UTF-8 character (shortest form, no surrogate, at most U+10FFFF) at
// the start of `bytes`, with its code point in *code_point; 0 when the bytes are not one; -1 when
// the `length` bytes there are the start of one but it is cut short.
int WellFormedUtf8Length(const uint8_t* bytes, int length, uint32_t* code_point);

// Decodes the UTF-8 character at text[*at] and moves *at past it. A malformed or cut sequence gives
// kReplacementCodePoint and skips one byte, so decoding always moves on.
uint32_t NextUtf8CodePoint(const char* text, int size_bytes, int* at);

// Encodes one code point as UTF-8 into `out` (room for 4 bytes); returns the bytes written.
int EncodeUtf8(uint32_t code_point, char* out);

// Code page 437 bytes as UTF-8. Writes at most `capacity` bytes and never cuts a character; returns
// the bytes written. Three output bytes per input byte always suffice.
int Utf8FromCp437(const uint8_t* bytes, int length, char* out, int capacity);
