// PNG pictures of the framebuffer through libpng, which is loaded at the first picture: a run that
// takes none (every run but the tests') does not load it, nor zlib and the maths library behind
// it, which together cost a good share of the program's start.
#include <dlfcn.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "platform/display/palette.h"
#include "platform/display/screenshot.h"

namespace {

constexpr const char* kPngLibrary = "libpng16.so.16";
static_assert(PNG_LIBPNG_VER_SONUM == 16, "kPngLibrary names the library the program was built against");

// The libpng functions the pictures need, looked up once.
struct PngFunctions {
  bool looked_up = false;
  bool found = false;
  decltype(&png_create_write_struct) create_write_struct = nullptr;
  decltype(&png_create_info_struct) create_info_struct = nullptr;
  decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
  decltype(&png_set_longjmp_fn) set_longjmp_fn = nullptr;
  decltype(&png_init_io) init_io = nullptr;
  decltype(&png_set_IHDR) set_IHDR = nullptr;
  decltype(&png_set_PLTE) set_PLTE = nullptr;
  decltype(&png_write_info) write_info = nullptr;
  decltype(&png_write_row) write_row = nullptr;
  decltype(&png_write_end) write_end = nullptr;
};

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Null when libpng cannot be loaded: no pictures then, as when the folder cannot be written.
const PngFunctions* Png() {
  static PngFunctions png;
  if (png.looked_up) return png.found ? &png : nullptr;
  png.looked_up = true;
  void* library = dlopen(kPngLibrary, RTLD_LAZY | RTLD_LOCAL);
  png.found = library != nullptr && Find(library, "png_create_write_struct", png.create_write_struct) &&
              Find(library, "png_create_info_struct", png.create_info_struct) &&
              Find(library, "png_destroy_write_struct", png.destroy_write_struct) &&
              Find(library, "png_set_longjmp_fn", png.set_longjmp_fn) &&
              Find(library, "png_init_io", png.init_io) && Find(library, "png_set_IHDR", png.set_IHDR) &&
              Find(library, "png_set_PLTE", png.set_PLTE) &&
              Find(library, "png_write_info", png.write_info) &&
              Find(library, "png_write_row", png.write_row) && Find(library, "png_write_end", png.write_end);
  return png.found ? &png : nullptr;
}

}  // namespace

bool WritePng(const Framebuffer& frame, const char* path) {
  const PngFunctions* functions = Png();
  if (functions == nullptr) return false;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const PngFunctions& f = *functions;
  png_structp png = f.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? f.create_info_struct(png) : nullptr;
  // What png_jmpbuf does, through the looked-up function.
  if (info == nullptr || setjmp(*f.set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) {
    f.destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  f.init_io(png, file);
  f.set_IHDR(png, info, kScreenWidthPx, kScreenHeightPx, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[kColourCount];
  for (int i = 0; i < kColourCount; ++i) colours[i] = {kPalette[i].red, kPalette[i].green, kPalette[i].blue};
  f.set_PLTE(png, info, colours, kColourCount);
  f.write_info(png, info);
  png_byte row[kScreenWidthPx / 2];
  for (int y = 0; y < kScreenHeightPx; ++y) {
    const uint8_t* pixels = frame.pixels.data() + y * kScreenWidthPx;
    for (int x = 0; x < kScreenWidthPx; x += 2) {
      row[x / 2] = static_cast<png_byte>(((pixels[x] & 15) << 4) | (pixels[x + 1] & 15));
    }
    f.write_row(png, row);
  }
  f.write_end(png, nullptr);
  f.destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}
