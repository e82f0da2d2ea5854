// Build-time generator of the display driver file EGAVGA.BGI: the signature, the format version,
// the one display mode (640 x 480, 16 colours) and the palette of platform/display/palette.h.
// It holds no display code; the file only tells the program which display it is set up for.
//
// Usage: driver_file_generator OUT.BGI

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/display/driver_file.h"
#include "platform/display/framebuffer.h"
#include "platform/display/palette.h"

namespace {

void PutUint16(std::string& out, int value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.BGI\n", argv[0]);
    return 2;
  }
  std::string out(kDriverSignature, sizeof kDriverSignature);
  PutUint16(out, kDriverVersion);
  PutUint16(out, kScreenWidthPx);
  PutUint16(out, kScreenHeightPx);
  PutUint16(out, kColourCount);
  for (const Rgb& colour : kPalette) {
    out.push_back(static_cast<char>(colour.red));
    out.push_back(static_cast<char>(colour.green));
    out.push_back(static_cast<char>(colour.blue));
  }
  if (out.size() != static_cast<size_t>(kDriverFileBytes)) {
    std::fprintf(stderr, "driver layout is %zu bytes, %d expected\n", out.size(), kDriverFileBytes);
    return 1;
  }
  std::ofstream file(argv[1], std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
