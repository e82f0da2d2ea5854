// The screen's texts: a table of the texts drawn and a grid of the cells written, both emptied
// when the screen is cleared, and their composition into lines.
#include "platform/display/screen_text.h"

#include <algorithm>
#include <cstring>

#include "platform/display/framebuffer.h"
#include "platform/text/code_page_437.h"

namespace {

constexpr int kCellWidthPx = 8;
constexpr int kCellHeightPx = 16;
constexpr int kCellColumns = kScreenWidthPx / kCellWidthPx;
constexpr int kCellRows = kScreenHeightPx / kCellHeightPx;
// A list page draws 26 rows of four texts, with the frame and its bottom lines.
constexpr int kMaxDrawnTexts = 160;

// A drawn text is kept as a line of its own, with its box.
using DrawnText = ScreenTextLine;

struct ScreenTextState {
  int drawn_count = 0;
  DrawnText drawn[kMaxDrawnTexts];
  char cells[kCellRows][kCellColumns] = {};
};

ScreenTextState State;

// A piece of a line before the pieces are put together: a drawn text or a row's run of cells.
struct Piece {
  int left_px;
  int top_px;
  int right_px;
  int bottom_px;
  const char* text;
  int length;
  int index;  // the order it was noted in, so that equal places keep that order
};

constexpr int kMaxPieces = kMaxDrawnTexts + 2 * kCellRows;

bool Blank(char character) { return character == '\0' || character == ' '; }

// Each row's runs of written cells, a run ending at two blank cells in a row.
int CellPieces(Piece* pieces, int count) {
  for (int row = 0; row < kCellRows; ++row) {
    const char* cells = State.cells[row];
    int column = 0;
    while (column < kCellColumns && count < kMaxPieces) {
      if (Blank(cells[column])) {
        ++column;
        continue;
      }
      const int first = column;
      int last = column;
      while (column < kCellColumns &&
             (!Blank(cells[column]) || (column + 1 < kCellColumns && !Blank(cells[column + 1])))) {
        if (!Blank(cells[column])) last = column;
        ++column;
      }
      pieces[count] = {first * kCellWidthPx,
                       row * kCellHeightPx,
                       (last + 1) * kCellWidthPx - 1,
                       (row + 1) * kCellHeightPx - 1,
                       &cells[first],
                       last - first + 1,
                       count};
      ++count;
    }
  }
  return count;
}

// Two pieces are on one line when they share at least half the height of the lower one.
bool OnOneLine(const ScreenTextLine& line, const Piece& piece) {
  const int shared = std::min(line.bottom_px, piece.bottom_px) - std::max(line.top_px, piece.top_px) + 1;
  const int lower = std::min(line.bottom_px - line.top_px, piece.bottom_px - piece.top_px) + 1;
  return shared * 2 >= lower;
}

// A piece without its leading and trailing blanks, after a space when the line has text already.
void Append(ScreenTextLine& line, const char* text, int length) {
  while (length > 0 && Blank(text[0])) {
    ++text;
    --length;
  }
  while (length > 0 && Blank(text[length - 1])) --length;
  if (length == 0) return;
  if (line.length > 0 && line.length < kScreenTextLineBytes - 1) line.text[line.length++] = ' ';
  const int room = kScreenTextLineBytes - 1 - line.length;
  const int taken = length < room ? length : room;
  for (int i = 0; i < taken; ++i) line.text[line.length++] = text[i] == '\0' ? ' ' : text[i];
}

}  // namespace

void ForgetScreenText() { State = ScreenTextState{}; }

void NoteDrawnText(int left_px, int top_px, int right_px, int bottom_px, std::string_view text,
                   uint8_t colour) {
  if (colour == 0 || text.empty() || State.drawn_count == kMaxDrawnTexts) return;
  DrawnText& drawn = State.drawn[State.drawn_count++];
  drawn = {left_px, top_px, right_px, bottom_px, 0, {}};
  drawn.length = static_cast<int>(std::min<size_t>(text.size(), kScreenTextLineBytes - 1));
  std::memcpy(drawn.text, text.data(), static_cast<size_t>(drawn.length));
}

void NoteCell(int left_px, int top_px, uint8_t character, uint8_t colour) {
  const int column = left_px / kCellWidthPx;
  const int row = top_px / kCellHeightPx;
  if (column < 0 || column >= kCellColumns || row < 0 || row >= kCellRows) return;
  State.cells[row][column] = colour == 0 ? ' ' : static_cast<char>(character);
}

void NoteCellsScrolledUp(int rows) {
  if (rows <= 0 || rows > kCellRows) return;
  std::memmove(State.cells[0], State.cells[1], static_cast<size_t>(rows - 1) * kCellColumns);
  std::memset(State.cells[rows - 1], 0, kCellColumns);
}

void ComposeScreenText(ScreenText& out) {
  Piece pieces[kMaxPieces];
  int count = 0;
  for (int i = 0; i < State.drawn_count && count < kMaxPieces; ++i) {
    const DrawnText& drawn = State.drawn[i];
    pieces[count] = {drawn.left_px, drawn.top_px, drawn.right_px, drawn.bottom_px,
                     drawn.text,    drawn.length, count};
    ++count;
  }
  count = CellPieces(pieces, count);
  std::sort(pieces, pieces + count, [](const Piece& a, const Piece& b) {
    if (a.top_px != b.top_px) return a.top_px < b.top_px;
    return a.left_px != b.left_px ? a.left_px < b.left_px : a.index < b.index;
  });
  // Each piece joins the first line it shares its height with, else starts the next line; a line
  // keeps the box of its first piece for that test, and grows to cover them all.
  ScreenTextLine boxes[kScreenTextMaxLines];
  out.count = 0;
  int members[kMaxPieces];
  for (int i = 0; i < count; ++i) {
    int line = 0;
    while (line < out.count && !OnOneLine(boxes[line], pieces[i])) ++line;
    if (line == out.count) {
      if (out.count == kScreenTextMaxLines) break;
      boxes[line] = {};
      boxes[line].left_px = pieces[i].left_px;
      boxes[line].top_px = pieces[i].top_px;
      boxes[line].right_px = pieces[i].right_px;
      boxes[line].bottom_px = pieces[i].bottom_px;
      ++out.count;
    }
    members[i] = line;
  }
  for (int line = 0; line < out.count; ++line) {
    ScreenTextLine& target = out.lines[line];
    target = boxes[line];
    // Left to right along the line.
    int order[kMaxPieces];
    int taken = 0;
    for (int i = 0; i < count; ++i) {
      if (members[i] == line) order[taken++] = i;
    }
    std::sort(order, order + taken, [&](int a, int b) {
      return pieces[a].left_px != pieces[b].left_px ? pieces[a].left_px < pieces[b].left_px : a < b;
    });
    for (int k = 0; k < taken; ++k) {
      const Piece& piece = pieces[order[k]];
      Append(target, piece.text, piece.length);
      target.left_px = std::min(target.left_px, piece.left_px);
      target.top_px = std::min(target.top_px, piece.top_px);
      target.right_px = std::max(target.right_px, piece.right_px);
      target.bottom_px = std::max(target.bottom_px, piece.bottom_px);
    }
  }
}

int ScreenTextUtf8(const ScreenText& text, char* out, int capacity) {
  if (capacity <= 0) return 0;
  int used = 0;
  for (int line = 0; line < text.count; ++line) {
    const ScreenTextLine& source = text.lines[line];
    // Every code page 437 byte is at most three bytes of UTF-8, and the line end one more.
    if (used + source.length * 3 + 2 > capacity) break;
    used += Utf8FromCp437(reinterpret_cast<const uint8_t*>(source.text), source.length, out + used,
                          capacity - used);
    out[used++] = '\n';
  }
  out[used] = '\0';
  return used;
}
