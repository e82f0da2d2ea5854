// Reads and checks the display driver file; the decoded mode and palette, or why it was refused.
#include "platform/display/driver_file.h"

#include <cstring>

#include "platform/display/framebuffer.h"
#include "platform/files/file.h"

namespace {

uint16_t Uint16At(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

DriverFileResult DecodeDriverFile(const uint8_t* bytes, size_t size_bytes) {
  if (size_bytes > static_cast<size_t>(kDriverFileBytes)) return DriverFileResult::Oversized;
  if (size_bytes < sizeof kDriverSignature) return DriverFileResult::Truncated;
  if (std::memcmp(bytes, kDriverSignature, sizeof kDriverSignature) != 0) {
    return DriverFileResult::WrongSignature;
  }
  if (size_bytes < static_cast<size_t>(kDriverFileBytes)) return DriverFileResult::Truncated;
  if (Uint16At(bytes + 8) != kDriverVersion) return DriverFileResult::WrongVersion;
  if (Uint16At(bytes + 10) != kScreenWidthPx || Uint16At(bytes + 12) != kScreenHeightPx ||
      Uint16At(bytes + 14) != kColourCount) {
    return DriverFileResult::WrongMode;
  }
  for (int i = 0; i < kColourCount; ++i) {
    const uint8_t* entry = bytes + 16 + 3 * i;
    // The framebuffer's colours are fixed; a driver for other colours is not a driver for it.
    if (entry[0] != kPalette[i].red || entry[1] != kPalette[i].green || entry[2] != kPalette[i].blue) {
      return DriverFileResult::WrongPalette;
    }
  }
  return DriverFileResult::Valid;
}

DriverFileResult ReadDriverFile(const char* path) {
  // One byte more than a valid file, so that an oversized file is seen as such.
  uint8_t buffer[kDriverFileBytes + 1];
  size_t size_bytes = 0;
  switch (ReadWholeFile(path, buffer, sizeof buffer, size_bytes)) {
    case WholeFileRead::Missing:
      return DriverFileResult::Missing;
    case WholeFileRead::NotOpened:
      return DriverFileResult::NotOpened;
    case WholeFileRead::Unreadable:
      return DriverFileResult::Unreadable;
    case WholeFileRead::Read:
      break;
  }
  return DecodeDriverFile(buffer, size_bytes);
}
