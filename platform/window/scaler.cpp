// Places the picture in the window and scales changed framebuffer rows into surface pixels.
#include "platform/window/scaler.h"

#include <cstddef>
#include <cstring>

namespace {

const uint8_t* RowOf(const Framebuffer& frame, int row) {
  return &frame.pixels[static_cast<size_t>(row) * kScreenWidthPx];
}

// Rows must arrive in ascending order, since a row is only compared with the end of the last run.
// Once all 16 runs are in use, the last one is stretched over the unchanged rows between: a last
// run of 40 to 41 given row 50 becomes 40 to 50.
void AddRow(RowRuns& rows, int row) {
  if (rows.count > 0 && rows.runs[rows.count - 1].last + 1 == row) {
    rows.runs[rows.count - 1].last = row;
  } else if (rows.count < kMaxRowRuns) {
    rows.runs[rows.count++] = {row, row};
  } else {
    rows.runs[kMaxRowRuns - 1].last = row;
  }
}

// The framebuffer row or column under the centre of target row or column `index` of `length`.
int SourceIndex(int index, int length, int source_length) {
  // The centre (index + 1/2) * source_length / length, doubled above and below to stay in
  // integers. Three target rows over six source rows take rows 1, 3 and 5. For an index below
  // `length` the result stays below `source_length`.
  return (2 * index + 1) * source_length / (2 * length);
}

// One target row from one framebuffer row. The source column under each target column's centre is
// stepped along with a remainder instead of divided out anew for every pixel; it is the same
// column SourceIndex gives.
template <int kBytesPerPixel>
void ScaleRow(const uint8_t* source_row, int width, const PixelTarget& target, uint8_t* out) {
  const int denominator = 2 * width;
  int source_x = kScreenWidthPx / denominator;
  int remainder = kScreenWidthPx % denominator;
  for (int column = 0; column < width; ++column) {
    const uint32_t value = target.colour_values[source_row[source_x] & 0x0F];
    std::memcpy(out, &value, kBytesPerPixel);
    out += kBytesPerPixel;
    // One column further moves the centre by 2 * kScreenWidthPx over the denominator. When the
    // picture is narrower than the framebuffer this can pass several source columns, hence a loop.
    // The step after the last column leaves the row, but nothing is read there.
    remainder += 2 * kScreenWidthPx;
    while (remainder >= denominator) {
      remainder -= denominator;
      ++source_x;
    }
  }
}

// At a whole-number scale the column under target column c is c / scale, so each framebuffer
// pixel simply becomes `scale` target pixels.
void ScaleRowWhole(const uint8_t* source_row, int scale, const PixelTarget& target, uint32_t* out) {
  for (int x = 0; x < kScreenWidthPx; ++x) {
    const uint32_t value = target.colour_values[source_row[x] & 0x0F];
    for (int copy = 0; copy < scale; ++copy) *out++ = value;
  }
}

void ScaleRowAnyDepth(const uint8_t* source_row, int width, const PixelTarget& target, uint8_t* out) {
  // The whole-number path writes 32-bit values, so it serves four-byte pixels only. All three
  // cases give the same pixels; a literal scale merely gives the compiler a constant to work with.
  if (target.bytes_per_pixel == 4 && width % kScreenWidthPx == 0) {
    uint32_t* out_pixels = reinterpret_cast<uint32_t*>(out);
    switch (width / kScreenWidthPx) {
      case 1:
        ScaleRowWhole(source_row, 1, target, out_pixels);
        return;
      case 2:
        ScaleRowWhole(source_row, 2, target, out_pixels);
        return;
      default:
        ScaleRowWhole(source_row, width / kScreenWidthPx, target, out_pixels);
        return;
    }
  }
  switch (target.bytes_per_pixel) {
    case 4:
      ScaleRow<4>(source_row, width, target, out);
      break;
    case 3:
      ScaleRow<3>(source_row, width, target, out);
      break;
    default:
      ScaleRow<2>(source_row, width, target, out);
      break;
  }
}

}  // namespace

int ScaleThatFits(int usable_width_px, int usable_height_px, int frame_width_px, int frame_height_px) {
  const int by_width = (usable_width_px - frame_width_px) / kScreenWidthPx;
  const int by_height = (usable_height_px - frame_height_px) / kScreenHeightPx;
  const int scale = by_width < by_height ? by_width : by_height;
  // Integer division rounds down, and a desktop too small even for scale 1 still gets 1, so the
  // window can then exceed the usable area.
  return scale > 1 ? scale : 1;
}

PictureRect PictureRectangle(int window_width_px, int window_height_px) {
  PictureRect picture;
  // Compares the two aspect ratios by cross-multiplying, without fractions. A window of 1000 by
  // 1000 with a 4:3 screen is limited by its width: the picture is 1000 by 750, at y = 125.
  if (window_width_px * kScreenHeightPx <= window_height_px * kScreenWidthPx) {
    picture.width = window_width_px;
    picture.height = window_width_px * kScreenHeightPx / kScreenWidthPx;
  } else {
    picture.height = window_height_px;
    picture.width = window_height_px * kScreenWidthPx / kScreenHeightPx;
  }
  picture.x = (window_width_px - picture.width) / 2;
  picture.y = (window_height_px - picture.height) / 2;
  return picture;
}

// Comparing also marks the rows as shown, so a second call with the same frame returns no runs.
// The caller must draw what it gets, or the change stays off the screen.
RowRuns TakeChangedRows(const Framebuffer& frame, Framebuffer& shown) {
  RowRuns rows;
  for (int row = 0; row < kScreenHeightPx; ++row) {
    const uint8_t* now = RowOf(frame, row);
    uint8_t* before = &shown.pixels[static_cast<size_t>(row) * kScreenWidthPx];
    if (std::memcmp(now, before, kScreenWidthPx) == 0) continue;
    std::memcpy(before, now, kScreenWidthPx);
    AddRow(rows, row);
  }
  return rows;
}

RowRuns AllRows() {
  RowRuns rows;
  rows.runs[0] = {0, kScreenHeightPx - 1};
  rows.count = 1;
  return rows;
}

int ScaleRows(const Framebuffer& frame, const PictureRect& picture, const RowRuns& rows, PixelTarget& target,
              std::array<TargetRect, kMaxRowRuns>& written) {
  if (picture.width <= 0 || picture.height <= 0) return 0;
  const size_t row_bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(target.bytes_per_pixel);
  int written_count = 0;
  int run = 0;
  int last_source_y = -1;
  const uint8_t* last_out = nullptr;
  // The source row never decreases as `row` grows, so one forward pass over the ascending runs is
  // enough. Nothing is clipped: the picture must lie inside the target's memory.
  for (int row = 0; row < picture.height && run < rows.count; ++row) {
    const int source_y = SourceIndex(row, picture.height, kScreenHeightPx);
    while (run < rows.count && source_y > rows.runs[run].last) ++run;
    if (run == rows.count || source_y < rows.runs[run].first) continue;
    uint8_t* out = target.pixels + static_cast<ptrdiff_t>(picture.y + row) * target.pitch_bytes +
                   static_cast<ptrdiff_t>(picture.x) * target.bytes_per_pixel;
    // The target rows under one framebuffer row are alike: the first is scaled, the rest copied.
    if (source_y == last_source_y) {
      // Target rows of one source row are consecutive, so `last_out` still holds that row's scaled
      // pixels.
      std::memcpy(out, last_out, row_bytes);
    } else {
      ScaleRowAnyDepth(RowOf(frame, source_y), picture.width, target, out);
    }
    last_source_y = source_y;
    last_out = out;
    TargetRect& rect = written[written_count > 0 ? written_count - 1 : 0];
    // A new rectangle starts only after a gap in the target rows, so there are never more than
    // runs. Runs whose gap vanishes in shrinking share one: with six source rows on three, runs 1
    // to 1 and 3 to 3 fill target rows 0 and 1.
    if (written_count > 0 && rect.y + rect.height == picture.y + row) {
      ++rect.height;
    } else {
      written[written_count++] = {picture.x, picture.y + row, picture.width, 1};
    }
  }
  return written_count;
}

void ScaleFrame(const Framebuffer& frame, const PictureRect& picture, PixelTarget& target) {
  std::array<TargetRect, kMaxRowRuns> written;
  ScaleRows(frame, picture, AllRows(), target, written);
}
