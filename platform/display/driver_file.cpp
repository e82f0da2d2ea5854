#include "platform/display/driver_file.h"

#include <cstring>

#include "platform/files/file.h"
#include "platform/display/framebuffer.h"

namespace {

uint16_t Uint16At(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

DriverFileResult DecodeDriverFile(const uint8_t* bytes, size_t size_bytes, DriverFile& driver) {
  if (size_bytes > static_cast<size_t>(kDriverFileBytes)) return DriverFileResult::Oversized;
  if (size_bytes < sizeof kDriverSignature) return DriverFileResult::Truncated;
  if (std::memcmp(bytes, kDriverSignature, sizeof kDriverSignature) != 0) {
    return DriverFileResult::WrongSignature;
  }
  if (size_bytes < static_cast<size_t>(kDriverFileBytes)) return DriverFileResult::Truncated;
  if (Uint16At(bytes + 8) != kDriverVersion) return DriverFileResult::WrongVersion;
  DriverFile decoded;
  decoded.width_px = Uint16At(bytes + 10);
  decoded.height_px = Uint16At(bytes + 12);
  decoded.colour_count = Uint16At(bytes + 14);
  if (decoded.width_px != kScreenWidthPx || decoded.height_px != kScreenHeightPx ||
      decoded.colour_count != kColourCount) {
    return DriverFileResult::WrongMode;
  }
  for (int i = 0; i < kColourCount; ++i) {
    const uint8_t* entry = bytes + 16 + 3 * i;
    decoded.palette[i] = {entry[0], entry[1], entry[2]};
    // The framebuffer's colours are fixed; a driver for other colours is not a driver for it.
    if (entry[0] != kPalette[i].red || entry[1] != kPalette[i].green || entry[2] != kPalette[i].blue) {
      return DriverFileResult::WrongPalette;
    }
  }
  driver = decoded;
  return DriverFileResult::Valid;
}

DriverFileResult ReadDriverFile(const char* path, DriverFile& driver) {
  // One byte more than a valid file, so that an oversized file is seen as such.
  uint8_t buffer[kDriverFileBytes + 1];
  size_t size_bytes = 0;
  switch (ReadWholeFile(path, buffer, sizeof buffer, size_bytes)) {
    case WholeFileRead::Missing: return DriverFileResult::Missing;
    case WholeFileRead::Unreadable: return DriverFileResult::Unreadable;
    case WholeFileRead::Read: break;
  }
  return DecodeDriverFile(buffer, size_bytes, driver);
}
