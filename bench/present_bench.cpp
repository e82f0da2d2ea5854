// What the window does with a frame before it sends it to the display, at scale 2 (1280 x 960)
// into an offscreen SDL surface of the window's usual pixel format: finding the changed rows and
// converting them. Once for a frame that differs in every row, once for one changed 8 x 16 cell
// (a typed character). Sending the rows to the X server is not part of this; bench/compare.sh
// measures the whole cost of a typed key in a real window.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "platform/display/framebuffer.h"
#include "platform/display/palette.h"
#include "platform/window/scaler.h"

namespace {

constexpr int kScale = 2;

struct Offscreen {
  SDL_Surface* surface = nullptr;
  PixelTarget target;
  PictureRect picture;
  Framebuffer shown;
};

Offscreen& Target() {
  static Offscreen offscreen;
  if (offscreen.surface != nullptr) return offscreen;
  offscreen.surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidthPx * kScale, kScreenHeightPx * kScale, 32,
                                                     SDL_PIXELFORMAT_RGB888);
  if (offscreen.surface == nullptr) {
    std::fprintf(stderr, "no surface: %s\n", SDL_GetError());
    std::exit(1);
  }
  for (int colour = 0; colour < kColourCount; ++colour) {
    const Rgb& rgb = kPalette[colour];
    offscreen.target.colour_values[colour] =
        SDL_MapRGB(offscreen.surface->format, rgb.red, rgb.green, rgb.blue);
  }
  offscreen.target.pixels = static_cast<uint8_t*>(offscreen.surface->pixels);
  offscreen.target.pitch_bytes = offscreen.surface->pitch;
  offscreen.target.bytes_per_pixel = offscreen.surface->format->BytesPerPixel;
  offscreen.picture = PictureRectangle(offscreen.surface->w, offscreen.surface->h);
  return offscreen;
}

void Present(const Framebuffer& frame) {
  Offscreen& offscreen = Target();
  const RowRuns rows = TakeChangedRows(frame, offscreen.shown);
  if (rows.count == 0) return;
  std::array<TargetRect, kMaxRowRuns> written;
  SDL_LockSurface(offscreen.surface);
  benchmark::DoNotOptimize(ScaleRows(offscreen.shown, offscreen.picture, rows, offscreen.target, written));
  SDL_UnlockSurface(offscreen.surface);
}

// Two frames that differ in every row, presented in turn.
void BM_PresentOfAFullFrame(benchmark::State& state) {
  static Framebuffer frames[2];
  for (int y = 0; y < kScreenHeightPx; ++y) {
    for (int x = 0; x < kScreenWidthPx; ++x) {
      PutPixel(frames[0], x, y, static_cast<uint8_t>((x / 8 + y / 16) % 16));
      PutPixel(frames[1], x, y, static_cast<uint8_t>((x / 8 + y / 16 + 1) % 16));
    }
  }
  int turn = 0;
  for (auto _ : state) Present(frames[turn++ & 1]);
}
BENCHMARK(BM_PresentOfAFullFrame);

// One cell in the middle of the screen filled and blanked in turn.
void BM_PresentOfOneChangedCell(benchmark::State& state) {
  static Framebuffer frame;
  Present(frame);
  int turn = 0;
  for (auto _ : state) {
    FillRectanglePixels(frame, 320, 240, 327, 255, static_cast<uint8_t>(turn++ & 1 ? 14 : 0));
    Present(frame);
  }
}
BENCHMARK(BM_PresentOfOneChangedCell);

// Nothing changed: only the comparison runs, nothing is converted.
void BM_PresentOfAnUnchangedFrame(benchmark::State& state) {
  static Framebuffer frame;
  Present(frame);
  for (auto _ : state) Present(frame);
}
BENCHMARK(BM_PresentOfAnUnchangedFrame);

}  // namespace
