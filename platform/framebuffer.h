// The one 640 x 480 framebuffer of colour indices, and the pixel-level drawing on it.
// Everything is clipped at the screen edge; nothing here fails or knows about windows.
#pragma once

#include <array>
#include <cstdint>

constexpr int kScreenWidthPx = 640;
constexpr int kScreenHeightPx = 480;

struct Framebuffer {
  std::array<uint8_t, kScreenWidthPx * kScreenHeightPx> pixels{};
};

// The screen the program draws on. Backends show it; screenshots copy it.
Framebuffer& Screen();

void FillFramebuffer(Framebuffer& frame, uint8_t colour);
void PutPixel(Framebuffer& frame, int x, int y, uint8_t colour);  // outside the screen: nothing
uint8_t PixelAt(const Framebuffer& frame, int x, int y);          // outside the screen: 0
void DrawLinePixels(Framebuffer& frame, int x1, int y1, int x2, int y2, uint8_t colour);
void FillRectanglePixels(Framebuffer& frame, int x1, int y1, int x2, int y2, uint8_t colour);
// Moves everything up by `height_px` rows; the rows freed at the bottom turn black.
void ScrollUp(Framebuffer& frame, int height_px);
