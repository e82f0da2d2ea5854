// Build-time generator of glyph_tables.h/.cpp: the code page 437 to Unicode table and the 8x16 and
// 8x8 cell fonts, taken from installed console fonts (gzip PSF1 with a Unicode table) and iconv.
// It does not draw anything and is not linked into the program; it only writes C++ tables.
//
// Usage: glyph_table_generator OUT_DIR --cell16 FONT.psf.gz... --cell8 FONT.psf.gz...
// Each code page 437 character is taken from the first listed font that has a glyph for it.

#include <iconv.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The byte values below 32 and 127 are control codes to iconv; on screen they are the usual symbols.
constexpr std::array<uint16_t, 32> kControlSymbols = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr uint16_t kHouse = 0x2302;

// Shapes some fonts list under a near twin of the code point (black right/left pointer).
uint16_t Twin(uint16_t code_point) {
  switch (code_point) {
    case 0x25BA:
      return 0x25B6;
    case 0x25C4:
      return 0x25C0;
    default:
      return 0;
  }
}

struct CellFont {
  std::string path;
  int height_px = 0;
  std::vector<uint8_t> glyphs;       // glyph_count * height_px bytes
  std::map<uint16_t, int> glyph_of;  // code point -> glyph index
};

bool ReadGzip(const std::string& path, std::vector<uint8_t>& bytes) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t chunk[65536];
  int n = 0;
  while ((n = gzread(file, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool ok = n == 0;
  gzclose(file);
  return ok;
}

// PSF1: 0x36 0x04, mode (bit 0: 512 glyphs, bit 1: Unicode table), bytes per glyph; glyphs; table of
// little-endian 16-bit code points per glyph, each list ended by 0xFFFF (0xFFFE starts sequences).
bool LoadPsf1(const std::string& path, CellFont& font) {
  std::vector<uint8_t> bytes;
  if (!ReadGzip(path, bytes) || bytes.size() < 4 || bytes[0] != 0x36 || bytes[1] != 0x04) {
    std::fprintf(stderr, "%s: not a gzip-compressed PSF1 console font\n", path.c_str());
    return false;
  }
  const int mode = bytes[2];
  font.path = path;
  font.height_px = bytes[3];
  const int glyph_count = (mode & 1) ? 512 : 256;
  const size_t glyph_bytes = static_cast<size_t>(glyph_count) * font.height_px;
  if ((mode & 2) == 0 || bytes.size() < 4 + glyph_bytes) {
    std::fprintf(stderr, "%s: no Unicode table or short glyph data\n", path.c_str());
    return false;
  }
  font.glyphs.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(glyph_bytes));
  size_t at = 4 + glyph_bytes;
  int glyph = 0;
  bool in_sequence = false;
  while (at + 1 < bytes.size() && glyph < glyph_count) {
    const uint16_t value = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    at += 2;
    if (value == 0xFFFF) {
      ++glyph;
      in_sequence = false;
    } else if (value == 0xFFFE) {
      in_sequence = true;
    } else if (!in_sequence && font.glyph_of.count(value) == 0) {
      font.glyph_of[value] = glyph;
    }
  }
  return true;
}

bool Cp437ToUnicode(std::array<uint16_t, 256>& table) {
  iconv_t converter = iconv_open("UTF-32LE", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "iconv does not know CP437\n");
    return false;
  }
  for (int byte = 0; byte < 256; ++byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {0, 0, 0, 0};
    char* in_at = in;
    char* out_at = reinterpret_cast<char*>(out);
    size_t in_left = 1;
    size_t out_left = 4;
    if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1) || out_left != 0) {
      std::fprintf(stderr, "iconv cannot convert CP437 byte %d\n", byte);
      iconv_close(converter);
      return false;
    }
    table[byte] = static_cast<uint16_t>(out[0] | (out[1] << 8));
  }
  iconv_close(converter);
  for (int byte = 0; byte < 32; ++byte) table[byte] = kControlSymbols[byte];
  table[127] = kHouse;
  return true;
}

// The rows of the glyph for `code_point` from the first font that has it; all zero when none does.
std::vector<uint8_t> GlyphRows(const std::vector<CellFont>& fonts, int height_px, uint16_t code_point) {
  std::vector<uint8_t> rows(height_px, 0);
  if (code_point == 0) return rows;
  for (const uint16_t wanted : {code_point, Twin(code_point)}) {
    if (wanted == 0) continue;
    for (const CellFont& font : fonts) {
      const auto found = font.glyph_of.find(wanted);
      if (found == font.glyph_of.end()) continue;
      const uint8_t* glyph = font.glyphs.data() + static_cast<size_t>(found->second) * height_px;
      rows.assign(glyph, glyph + height_px);
      return rows;
    }
  }
  std::fprintf(stderr, "note: no %d-pixel glyph for U+%04X, left blank\n", height_px, code_point);
  return rows;
}

void WriteFontTable(std::ofstream& out, const char* name, int height_px, const std::vector<CellFont>& fonts,
                    const std::array<uint16_t, 256>& unicode) {
  out << "const uint8_t " << name << "[256][" << height_px << "] = {\n";
  for (int byte = 0; byte < 256; ++byte) {
    out << "    {";
    const std::vector<uint8_t> rows = GlyphRows(fonts, height_px, unicode[byte]);
    for (int row = 0; row < height_px; ++row) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", rows[row]);
      out << (row ? ", " : "") << hex;
    }
    char note[32];
    std::snprintf(note, sizeof note, "},  // %d U+%04X\n", byte, unicode[byte]);
    out << note;
  }
  out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR --cell16 FONT... --cell8 FONT...\n", argv[0]);
    return 2;
  }
  const std::string out_dir = argv[1];
  std::vector<CellFont> fonts16;
  std::vector<CellFont> fonts8;
  std::vector<CellFont>* list = nullptr;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cell16") == 0) {
      list = &fonts16;
      continue;
    }
    if (std::strcmp(argv[i], "--cell8") == 0) {
      list = &fonts8;
      continue;
    }
    CellFont font;
    if (list == nullptr || !LoadPsf1(argv[i], font)) return 1;
    const int wanted_px = list == &fonts16 ? 16 : 8;
    if (font.height_px != wanted_px) {
      std::fprintf(stderr, "%s: glyphs are %d pixels high, %d wanted\n", argv[i], font.height_px, wanted_px);
      return 1;
    }
    list->push_back(std::move(font));
  }
  if (fonts16.empty() || fonts8.empty()) {
    std::fprintf(stderr, "need at least one --cell16 and one --cell8 font\n");
    return 2;
  }
  std::array<uint16_t, 256> unicode{};
  if (!Cp437ToUnicode(unicode)) return 1;

  std::ofstream header(out_dir + "/glyph_tables.h");
  header << "// Generated by tools/glyph_table_generator from the installed console fonts; do not edit.\n"
            "// Code page 437 to Unicode, the 8x16 cell font and the 8x8 bitmap font. Row bytes, leftmost\n"
            "// pixel in the high bit. Bytes 1..31 and 127 map to their display symbols, 0 to U+0000.\n"
            "#pragma once\n\n#include <cstdint>\n\n"
            "extern const uint16_t kCp437ToUnicode[256];\n"
            "extern const uint8_t kCellFont8x16[256][16];\n"
            "extern const uint8_t kBitmapFont8x8[256][8];\n";

  std::ofstream source(out_dir + "/glyph_tables.cpp");
  source << "// Generated by tools/glyph_table_generator; do not edit.\n"
            "#include \"glyph_tables.h\"\n\n"
            "const uint16_t kCp437ToUnicode[256] = {\n";
  for (int byte = 0; byte < 256; ++byte) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X,", unicode[byte]);
    source << (byte % 8 == 0 ? "    " : " ") << hex << (byte % 8 == 7 ? "\n" : "");
  }
  source << "};\n\n";
  WriteFontTable(source, "kCellFont8x16", 16, fonts16, unicode);
  WriteFontTable(source, "kBitmapFont8x8", 8, fonts8, unicode);
  header.close();
  source.close();
  if (!header || !source) {
    std::fprintf(stderr, "cannot write the tables in %s\n", out_dir.c_str());
    return 1;
  }
  return 0;
}
