// PNG pictures of the framebuffer written here over zlib (linked in: Windows has no libpng to
// load): a 4-bit palette image, its rows unfiltered, in one compressed block.
#include <zlib.h>

#include <array>
#include <cstdio>

#include "platform/display/palette.h"
#include "platform/display/screenshot.h"

namespace {

constexpr int kRowBytes = 1 + kScreenWidthPx / 2;  // the filter byte and two pixels a byte
constexpr int kImageBytes = kRowBytes * kScreenHeightPx;

struct PngBuffers {
  std::array<uint8_t, kImageBytes> rows{};
  std::array<uint8_t, kImageBytes + kImageBytes / 100 + 64> compressed{};
};

PngBuffers Buffers;

void PutBigEndian(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// One chunk: its length, type, data and the CRC of type and data.
bool WriteChunk(std::FILE* file, const char* type, const uint8_t* data, uint32_t length) {
  uint8_t head[8];
  PutBigEndian(head, length);
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<uint8_t>(type[i]);
  uLong crc = crc32(0L, head + 4, 4);
  if (length > 0) crc = crc32(crc, data, length);
  uint8_t tail[4];
  PutBigEndian(tail, static_cast<uint32_t>(crc));
  return std::fwrite(head, 1, 8, file) == 8 &&
         (length == 0 || std::fwrite(data, 1, length, file) == length) && std::fwrite(tail, 1, 4, file) == 4;
}

}  // namespace

bool WritePng(const Framebuffer& frame, const char* path) {
  for (int y = 0; y < kScreenHeightPx; ++y) {
    uint8_t* row = Buffers.rows.data() + y * kRowBytes;
    const uint8_t* pixels = frame.pixels.data() + y * kScreenWidthPx;
    row[0] = 0;
    for (int x = 0; x < kScreenWidthPx; x += 2) {
      row[1 + x / 2] = static_cast<uint8_t>(((pixels[x] & 15) << 4) | (pixels[x + 1] & 15));
    }
  }
  uLongf compressed_bytes = static_cast<uLongf>(Buffers.compressed.size());
  if (compress2(Buffers.compressed.data(), &compressed_bytes, Buffers.rows.data(), kImageBytes,
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return false;
  }
  uint8_t header[13] = {};
  PutBigEndian(header, kScreenWidthPx);
  PutBigEndian(header + 4, kScreenHeightPx);
  header[8] = 4;  // bits a pixel
  header[9] = 3;  // palette colours
  uint8_t colours[kColourCount * 3];
  for (int i = 0; i < kColourCount; ++i) {
    colours[i * 3] = kPalette[i].red;
    colours[i * 3 + 1] = kPalette[i].green;
    colours[i * 3 + 2] = kPalette[i].blue;
  }
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const bool written =
      std::fwrite(kSignature, 1, 8, file) == 8 && WriteChunk(file, "IHDR", header, 13) &&
      WriteChunk(file, "PLTE", colours, sizeof colours) &&
      WriteChunk(file, "IDAT", Buffers.compressed.data(), static_cast<uint32_t>(compressed_bytes)) &&
      WriteChunk(file, "IEND", nullptr, 0);
  return std::fclose(file) == 0 && written;
}
