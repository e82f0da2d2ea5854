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

struct DriverFile {
  int width_px = 0;
  int height_px = 0;
  int colour_count = 0;
  std::array<Rgb, kColourCount> palette{};
};

enum class DriverFileResult {
  Valid,
  Missing,     // the file cannot be opened
  Unreadable,  // reading it failed
  Truncated,   // shorter than kDriverFileBytes
  Oversized,   // longer than kDriverFileBytes
  WrongSignature,
  WrongVersion,
  WrongMode,     // not 640 x 480 in 16 colours, the one mode this display has
  WrongPalette,  // not the display's palette (palette.h)
};

// Checks `bytes` (exactly `size_bytes` long) and fills `driver` when Valid.
DriverFileResult DecodeDriverFile(const uint8_t* bytes, size_t size_bytes, DriverFile& driver);
// Reads and decodes the file at `path`.
DriverFileResult ReadDriverFile(const char* path, DriverFile& driver);
