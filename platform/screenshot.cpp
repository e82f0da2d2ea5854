/*
 * Writes the program's screen as 16-colour PNG files into the folder that PEOPLEX_SCREENSHOTS
 * names, and does nothing when the variable is unset or empty. The folder is looked up once and
 * kept with a running picture number, which the pictures before keys use for their names; the exit
 * picture has a fixed name. Both go through WritePng, whose result they ignore, so a failed
 * picture does not stop the program.
 */
#include "platform/screenshot.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "platform/palette.h"

namespace {

struct ScreenshotState {
  bool looked_up = false;
  const char* directory = nullptr;
  int taken = 0;
};

ScreenshotState& State() {
  static ScreenshotState state;
  return state;
}

const char* Directory() {
  ScreenshotState& state = State();
  if (!state.looked_up) {
    state.looked_up = true;
    const char* directory = std::getenv("PEOPLEX_SCREENSHOTS");
    // Keeps getenv's own pointer, not a copy, so the variable must not be changed later in the
    // run.
    state.directory = (directory != nullptr && *directory != '\0') ? directory : nullptr;
  }
  return state.directory;
}

}  // namespace

bool WritePng(const Framebuffer& frame, const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, so a failure in any later png call
  // lands in this cleanup. A null `png` leaves `info` null as well, and the jump buffer is then
  // not touched.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kScreenWidthPx, kScreenHeightPx, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[kColourCount];
  for (int i = 0; i < kColourCount; ++i) colours[i] = {kPalette[i].red, kPalette[i].green, kPalette[i].blue};
  png_set_PLTE(png, info, colours, kColourCount);
  png_write_info(png, info);
  png_byte row[kScreenWidthPx / 2];
  for (int y = 0; y < kScreenHeightPx; ++y) {
    const uint8_t* pixels = frame.pixels.data() + y * kScreenWidthPx;
    for (int x = 0; x < kScreenWidthPx; x += 2) {
      // Two pixels share a byte, the left one in the high half: colours 3 and 12 give 0x3C.
      row[x / 2] = static_cast<png_byte>(((pixels[x] & 15) << 4) | (pixels[x + 1] & 15));
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so a full disk can first show up here.
  return std::fclose(file) == 0;
}

void ScreenshotBeforeKey() {
  const char* directory = Directory();
  if (directory == nullptr) return;
  char path[4096];
  // The number goes up before use, so names start at 0001.png, and a failed write still uses up
  // its number.
  std::snprintf(path, sizeof path, "%s/%04d.png", directory, ++State().taken);
  WritePng(Screen(), path);
}

void ScreenshotAtExit() {
  const char* directory = Directory();
  if (directory == nullptr) return;
  char path[4096];
  std::snprintf(path, sizeof path, "%s/exit.png", directory);
  WritePng(Screen(), path);
}
