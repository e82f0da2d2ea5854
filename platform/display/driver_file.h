// The display driver file EGAVGA.BGI: which mode the display runs in and its palette.
// Decoding only checks and reports; it opens no display and changes no state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/display/palette.h"

// File layout (little-endian; docs/file-formats.md has the full description).
inline constexpr char kDriverSignature[8] = {'P', 'X', 'D', 'R', 'I', 'V', 'E', 'R'};
constexpr int kDriverVersion = 1;
constexpr int kDriverFileBytes = 16 + 3 * kColourCount;

enum class DriverFileResult {
  Valid,
  Missing,     // there is no such file
  NotOpened,   // it cannot be opened (too many open files, no permission): LastFileFailure() says why
  Unreadable,  // reading it failed
  Truncated,   // shorter than kDriverFileBytes
  Oversized,   // longer than kDriverFileBytes
  WrongSignature,
  WrongVersion,
  WrongMode,     // not 640 x 480 in 16 colours, the one mode this display has
  WrongPalette,  // not the display's palette (palette.h)
};

// Checks `bytes` (exactly `size_bytes` long): Valid only for the display's one mode and palette,
// which is all a driver file can say.
DriverFileResult DecodeDriverFile(const uint8_t* bytes, size_t size_bytes);
// Reads and checks the file at `path`.
DriverFileResult ReadDriverFile(const char* path);
