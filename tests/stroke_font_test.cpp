// The stroked font files: the built TRIP.CHR and LITT.CHR decode and hold what the screens need,
// and damaged files are refused without reading past their bytes. Every decode gets a buffer of
// exactly the file's size, so an over-read shows under a memory checker.
#include "platform/display/stroke_font.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

// Checks the stroked font decoder against the two built fonts, against copies with one chosen
// defect each, and against random damage. Decode passes the bytes to DecodeStrokeFont in a buffer
// of their own size, and the results land in the single object that Font returns, so a test must
// decode before it looks at glyphs. The damaged copies are made by overwriting fields at offsets
// counted from the start of the header, scale table, glyph table or points. The last test goes
// through ReadStrokeFontFile instead, to cover failures of the file itself.
std::vector<uint8_t> DistFont(const char* name) {
  return AsBytes(ReadFileBytes(std::string(PEOPLEX_DIST_DIR) + "/" + name));
}

// An empty input still gets one byte allocated but is passed with size 0, so the decoder sees a
// real pointer and must go by the size.
StrokeFontResult Decode(const std::vector<uint8_t>& bytes, StrokeFont& font) {
  // A copy on the heap of exactly this size: nothing past the end is addressable.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
  // data() of an empty vector may be null, which memcpy does not accept even for zero bytes.
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  return DecodeStrokeFont(exact.get(), bytes.size(), font);
}

// The font object is large; one per test program.
StrokeFont& Font() {
  // Every call returns the same object, so a second Decode overwrites the glyphs that earlier
  // references point at.
  static StrokeFont font;
  return font;
}

// Writes the low byte first: 0x1234 is stored as 0x34, 0x12. The vector must already reach past at
// + 1, as nothing here grows it.
void PutUint16(std::vector<uint8_t>& bytes, size_t at, int value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The low half goes first, so 0x00FFFFFF becomes FF FF FF 00.
void PutUint32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  PutUint16(bytes, at, static_cast<int>(value & 0xFFFF));
  PutUint16(bytes, at + 2, static_cast<int>(value >> 16));
}

// The file is laid out as header, scales, glyph table and points without gaps, so each offset is
// the previous one plus the size of the table before it.
constexpr size_t kScalesAt = kStrokeFontHeaderBytes;
constexpr size_t kGlyphsAt = kScalesAt + kStrokeFontSizeCount * kStrokeFontScaleBytes;
constexpr size_t kPointsAt = kGlyphsAt + kStrokeFontGlyphCount * kStrokeFontGlyphBytes;

struct InkRows {
  int top = 1000;
  int bottom = -1000;
};

// Gives the highest and lowest row a glyph touches. Rows grow downwards with the baseline at 0, so
// the top of a capital is negative and a descender is positive. Pen-up entries are skipped because
// they draw nothing. A glyph without points keeps the starting values, 1000 and -1000, so top ends
// up below bottom.
InkRows RowsOf(const StrokeFont& font, unsigned char byte) {
  InkRows rows;
  const StrokeGlyph& glyph = font.glyphs[byte];
  for (uint32_t i = glyph.first_point; i < glyph.first_point + glyph.point_count; ++i) {
    if (font.points[i].x == kPenUp) continue;
    rows.top = std::min(rows.top, static_cast<int>(font.points[i].y));
    rows.bottom = std::max(rows.bottom, static_cast<int>(font.points[i].y));
  }
  return rows;
}

// The parameter is the font's file name; each TEST_P below runs once for TRIP.CHR and once for
// LITT.CHR.
class StrokeFontBuilt : public testing::TestWithParam<const char*> {};

TEST_P(StrokeFontBuilt, DecodesWithEveryCharacterTheScreensUse) {
  StrokeFont& font = Font();
  ASSERT_EQ(Decode(DistFont(GetParam()), font), StrokeFontResult::Valid);
  EXPECT_EQ(font.glyphs[' '].point_count, 0);
  // The space draws nothing yet must still move the pen, or words would run together.
  EXPECT_GT(font.glyphs[' '].advance_units, 0);
  for (int byte = 33; byte < 127; ++byte) EXPECT_GT(font.glyphs[byte].point_count, 0) << byte;
  // "H" stands exactly from the cap top to the baseline.
  EXPECT_EQ(RowsOf(font, 'H').top, -font.cap_height_units);
  EXPECT_EQ(RowsOf(font, 'H').bottom, 0);
  EXPECT_GT(RowsOf(font, 'p').bottom, 0);
  EXPECT_LE(RowsOf(font, 'p').bottom, font.descent_units);
  // Indexes start at 0 while sizes are counted from 1, so the message adds 1. Each size must be
  // strictly taller than the one before.
  for (int size = 1; size < kStrokeFontSizeCount; ++size) {
    EXPECT_GT(font.scales[size].y, font.scales[size - 1].y) << "size " << size + 1;
  }
}

TEST_P(StrokeFontBuilt, AccentedLettersAreTheBaseLetterWithAMark) {
  StrokeFont& font = Font();
  ASSERT_EQ(Decode(DistFont(GetParam()), font), StrokeFontResult::Valid);
  struct Accented {
    unsigned char byte;
    char base;
    bool mark_below;
  };
  // The bytes are those of code page 437, where 0x80 is a C with cedilla. Only the two cedilla
  // letters carry their mark below.
  const Accented letters[] = {
      {0x80, 'C', true},  {0x81, 'u', false}, {0x82, 'e', false}, {0x83, 'a', false}, {0x84, 'a', false},
      {0x85, 'a', false}, {0x86, 'a', false}, {0x87, 'c', true},  {0x88, 'e', false}, {0x89, 'e', false},
      {0x8a, 'e', false}, {0x8e, 'A', false}, {0x8f, 'A', false}, {0x90, 'E', false}, {0x93, 'o', false},
      {0x94, 'o', false}, {0x95, 'o', false}, {0x96, 'u', false}, {0x97, 'u', false}, {0x98, 'y', false},
      {0x99, 'O', false}, {0x9a, 'U', false}, {0xa0, 'a', false}, {0xa2, 'o', false}, {0xa3, 'u', false},
      {0xa4, 'n', false}, {0xa5, 'N', false},
  };
  for (const Accented& letter : letters) {
    const StrokeGlyph& glyph = font.glyphs[letter.byte];
    const StrokeGlyph& base = font.glyphs[static_cast<unsigned char>(letter.base)];
    SCOPED_TRACE(testing::Message() << "byte " << static_cast<int>(letter.byte));
    EXPECT_EQ(glyph.advance_units, base.advance_units);
    // This must stop the test, because the loop below reads as many points from the accented glyph
    // as the base letter has.
    ASSERT_GT(glyph.point_count, base.point_count);
    // The base letter's strokes come first, unchanged; a capital's only made shorter, so that
    // its mark fits a table row.
    const bool capital = std::isupper(static_cast<unsigned char>(letter.base));
    for (uint32_t i = 0; i < base.point_count; ++i) {
      const StrokePoint a = font.points[glyph.first_point + i];
      const StrokePoint b = font.points[base.first_point + i];
      ASSERT_TRUE(a.x == b.x && (capital || a.y == b.y)) << "point " << i;
      // A shortened capital has its points moved down towards the baseline, so a row of -20 may
      // become -16 but not -21.
      ASSERT_TRUE(!capital || a.y >= b.y) << "point " << i;
    }
    if (letter.mark_below) {
      EXPECT_GT(RowsOf(font, letter.byte).bottom, 0);
    } else {
      EXPECT_LT(RowsOf(font, letter.byte).top, RowsOf(font, letter.base).top);
      // The mark may rise at most four units above the cap top: with a cap height of 20, no row
      // may lie above -24.
      EXPECT_GE(RowsOf(font, letter.byte).top, -font.cap_height_units - 4)
          << "marks stay close to the letter";
    }
  }
  // The i's lose their dot: no stroke of "i" that lies wholly above the x-height appears in
  // i-diaeresis, i-circumflex, i-grave or i-acute, and each keeps the stem down to the baseline.
  std::vector<std::vector<StrokePoint>> dots;
  const StrokeGlyph& i = font.glyphs['i'];
  std::vector<StrokePoint> stroke;
  // The loop runs one step past the last point, so that the final stroke is closed although no
  // pen-up follows it. The end test stands first in the condition below, which keeps that extra
  // step from reading a point.
  for (uint32_t at = i.first_point; at <= i.first_point + i.point_count; ++at) {
    const bool end = at == i.first_point + i.point_count || font.points[at].x == kPenUp;
    if (!end) {
      stroke.push_back(font.points[at]);
      continue;
    }
    // Starting from "not empty" keeps empty strokes out of the list; an empty one would match at
    // every position in the search below.
    bool above = !stroke.empty();
    // The limit is two thirds of the cap height, in whole units: for a height of 20 it is -40 / 3
    // = -13, so rows of -14 and less count as above.
    for (const StrokePoint point : stroke) above = above && point.y < -font.cap_height_units * 2 / 3;
    if (above) dots.push_back(stroke);
    stroke.clear();
  }
  // Without a dot found, the search below would have nothing to look for and would pass without
  // testing anything.
  ASSERT_FALSE(dots.empty());
  for (const unsigned char byte : {0x8b, 0x8c, 0x8d, 0xa1}) {
    const StrokeGlyph& glyph = font.glyphs[byte];
    EXPECT_EQ(RowsOf(font, byte).bottom, 0) << static_cast<int>(byte);
    EXPECT_EQ(glyph.advance_units, i.advance_units);
    for (const std::vector<StrokePoint>& dot : dots) {
      // Slides the dot's points along the glyph and compares them at each position. The bound
      // keeps the whole dot inside the glyph, and a glyph shorter than the dot is not searched at
      // all.
      for (uint32_t at = glyph.first_point; at + dot.size() <= glyph.first_point + glyph.point_count; ++at) {
        bool same = true;
        for (size_t k = 0; k < dot.size(); ++k) {
          same = same && font.points[at + k].x == dot[k].x && font.points[at + k].y == dot[k].y;
        }
        EXPECT_FALSE(same) << "byte " << static_cast<int>(byte) << " keeps the dot of the i";
      }
    }
  }
}

TEST_P(StrokeFontBuilt, BytesWithoutAGlyphAreEmptyWithASpacesAdvance) {
  StrokeFont& font = Font();
  ASSERT_EQ(Decode(DistFont(GetParam()), font), StrokeFontResult::Valid);
  // These bytes are samples of control codes and others left undrawn; their advance keeps columns
  // in step when one turns up in a text.
  for (const int byte : {0, 1, 13, 31, 127, 176, 196, 219, 255}) {
    EXPECT_EQ(font.glyphs[byte].point_count, 0) << byte;
    EXPECT_EQ(font.glyphs[byte].advance_units, font.glyphs[' '].advance_units) << byte;
  }
  EXPECT_GT(font.glyphs[248].point_count, 0) << "the degree sign";
}

INSTANTIATE_TEST_SUITE_P(BothFonts, StrokeFontBuilt, testing::Values("TRIP.CHR", "LITT.CHR"));

TEST(StrokeFontFile, DamagedFilesAreRefused) {
  const std::vector<uint8_t> good = DistFont("LITT.CHR");
  // The cuts below are real cuts, and the overwritten table fields exist, only if the file reaches
  // past its tables.
  ASSERT_GT(good.size(), kPointsAt);
  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
    StrokeFontResult result;
  };
  std::vector<Damage> cases;
  // Each case starts from a fresh copy of the good file, so the decoder has just one defect to
  // report.
  auto changed = [&](const char* what, StrokeFontResult result, auto change) {
    std::vector<uint8_t> bytes = good;
    change(bytes);
    cases.push_back({what, bytes, result});
  };
  cases.push_back({"empty", {}, StrokeFontResult::Truncated});
  // Five bytes are too few for a header, and that is reported before the wrong signature.
  cases.push_back({"text", {'h', 'e', 'l', 'l', 'o'}, StrokeFontResult::Truncated});
  // The lengths end inside the signature, right after it, inside the header, inside each table,
  // just before the points, and one byte short of the whole.
  for (const size_t length :
       {size_t{7}, size_t{8}, size_t{23}, kScalesAt + 3, kGlyphsAt + 5, kPointsAt, good.size() - 1}) {
    cases.push_back({"cut short",
                     std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length)),
                     StrokeFontResult::Truncated});
  }
  // The length must match the point count exactly, so even a single spare zero is refused.
  changed("one byte too many", StrokeFontResult::Oversized, [](auto& b) { b.push_back(0); });
  changed("over the size limit", StrokeFontResult::Oversized,
          [](auto& b) { b.resize(kStrokeFontMaxBytes + 1); });
  changed("wrong signature", StrokeFontResult::WrongSignature, [](auto& b) { b[0] = 'Q'; });
  changed("garbage signature", StrokeFontResult::WrongSignature,
          [](auto& b) { std::fill(b.begin(), b.begin() + 8, 0xFF); });
  changed("next version", StrokeFontResult::WrongVersion, [](auto& b) { PutUint16(b, 8, 2); });
  changed("no cap height", StrokeFontResult::Malformed, [](auto& b) { PutUint16(b, 10, 0); });
  changed("nine sizes", StrokeFontResult::Malformed, [](auto& b) { PutUint16(b, 14, 9); });
  changed("128 glyphs", StrokeFontResult::Malformed, [](auto& b) { PutUint16(b, 16, 128); });
  changed("point count over the limit", StrokeFontResult::Malformed,
          [](auto& b) { PutUint32(b, 20, kStrokeFontMaxPoints + 1); });
  // Raises the count by one, from 4660 to 4661 for example, so the file is one point short. Only
  // the two low bytes are read, so the good count must fit in 16 bits.
  changed("point count larger than the file", StrokeFontResult::Truncated,
          [](auto& b) { PutUint32(b, 20, (b[20] | (b[21] << 8)) + 1); });
  changed("zero scale", StrokeFontResult::Malformed, [](auto& b) { PutUint16(b, kScalesAt + 2, 0); });
  changed("huge scale", StrokeFontResult::Malformed, [](auto& b) { PutUint16(b, kScalesAt, 0xFFFF); });
  changed("glyph past the last point", StrokeFontResult::Malformed,
          [](auto& b) { PutUint32(b, kGlyphsAt + 'A' * kStrokeFontGlyphBytes + 4, 0x00FFFFFF); });
  // In 32 bits, 0xFFFFFFFF plus a count of 10 wraps to 9, which would look like a range inside the
  // font.
  changed("glyph range wrapping round", StrokeFontResult::Malformed,
          [](auto& b) { PutUint32(b, kGlyphsAt + 'A' * kStrokeFontGlyphBytes + 4, 0xFFFFFFFF); });
  changed("too many points in a glyph", StrokeFontResult::Malformed,
          [](auto& b) { PutUint16(b, kGlyphsAt + 255 * kStrokeFontGlyphBytes + 2, 0xFFFF); });
  changed("huge advance", StrokeFontResult::Malformed,
          [](auto& b) { PutUint16(b, kGlyphsAt + 'A' * kStrokeFontGlyphBytes, 0x1000); });
  changed("half a pen-up mark", StrokeFontResult::Malformed, [](auto& b) {
    b[kPointsAt] = 0x80;
    b[kPointsAt + 1] = 0;
  });

  for (const Damage& damage : cases) {
    EXPECT_EQ(Decode(damage.bytes, Font()), damage.result)
        << damage.what << " (" << damage.bytes.size() << " bytes)";
  }
}

// Damage may go unnoticed, for instance when it only moves a point, so a Valid result is allowed.
// What must hold then is that every glyph's range lies within the points and that no scale is zero
// or negative.
TEST(StrokeFontFile, RandomDamageNeverGivesAFontThatPointsOutsideItself) {
  const std::vector<uint8_t> good = DistFont("TRIP.CHR");
  // A fixed seed makes each run try the same damage, so the round number printed with a failure is
  // enough to repeat it.
  std::mt19937 random(20240601);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes = good;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) {
      // Mostly the header and the tables, where a wrong value does the most harm.
      const size_t at = random() % 4 != 0 ? random() % kPointsAt : random() % bytes.size();
      bytes[at] = static_cast<uint8_t>(random());
    }
    // About one round in eight also cuts the file, to a length from 0 up to its full size. This
    // follows the overwriting, which needs a non-empty vector for its remainder.
    if (random() % 8 == 0) bytes.resize(random() % (bytes.size() + 1));
    StrokeFont& font = Font();
    if (Decode(bytes, font) != StrokeFontResult::Valid) continue;
    for (const StrokeGlyph& glyph : font.glyphs) {
      // The sum is taken in 64 bits; in 32 bits it could wrap and hide the very range this looks
      // for.
      ASSERT_LE(static_cast<uint64_t>(glyph.first_point) + glyph.point_count, font.point_count) << round;
    }
    for (const StrokeScale& scale : font.scales) ASSERT_TRUE(scale.x > 0 && scale.y > 0) << round;
  }
}

TEST(StrokeFontFile, ReadingReportsMissingUnreadableAndOversizedFiles) {
  EXPECT_EQ(ReadStrokeFontFile("/nonexistent/TRIP.CHR", Font()), StrokeFontResult::Missing);
  // A directory exists but cannot be read as a file, which separates Unreadable from Missing.
  EXPECT_EQ(ReadStrokeFontFile("/tmp", Font()), StrokeFontResult::Unreadable);
  EXPECT_EQ(ReadStrokeFontFile(PEOPLEX_TEST_DATA_DIR "/font-driver-file-in-its-place.chr", Font()),
            StrokeFontResult::WrongSignature);
  const std::string big = std::filesystem::temp_directory_path() / "peoplex-oversized-font.chr";
  // Begins with a good font, so that its size is the only thing wrong with the file.
  std::string bytes = ReadFileBytes(PEOPLEX_DIST_DIR "/TRIP.CHR");
  bytes.resize(4 * kStrokeFontMaxBytes, '\0');
  ASSERT_TRUE(WriteFileBytes(big, bytes));
  EXPECT_EQ(ReadStrokeFontFile(big.c_str(), Font()), StrokeFontResult::Oversized);
  std::filesystem::remove(big);
  // Comes after the refusals on purpose: the shared font object must still take a good file.
  EXPECT_EQ(ReadStrokeFontFile(PEOPLEX_DIST_DIR "/TRIP.CHR", Font()), StrokeFontResult::Valid);
}

}  // namespace
