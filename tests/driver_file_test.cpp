// The driver file EGAVGA.BGI: the built one is valid and names the display's mode and palette;
// every damaged or foreign file is refused, each decode reading only the bytes it was given.
#include "platform/display/driver_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/palette.h"
#include "tests/support/files.h"

namespace {

// Checks two entry points against one reference, the driver in the distribution directory:
// DecodeDriverFile gets bytes from memory by way of Decode, and ReadDriverFile gets a path. The
// in-memory tests load that file, then shorten, alter or extend a copy and compare the verdict.
// Only the last test needs files with faults on disk.
std::vector<uint8_t> BuiltDriver() { return AsBytes(ReadFileBytes(PEOPLEX_DIST_DIR "/EGAVGA.BGI")); }

DriverFileResult Decode(const std::vector<uint8_t>& bytes) {
  // A copy on the heap of exactly this size: nothing past the end is addressable.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  return DecodeDriverFile(exact.get(), bytes.size());
}

TEST(DriverFile, TheBuiltFileNamesTheDisplaysModeAndPalette) {
  ASSERT_EQ(Decode(BuiltDriver()), DriverFileResult::Valid);
  EXPECT_EQ(ReadDriverFile(PEOPLEX_DIST_DIR "/EGAVGA.BGI"), DriverFileResult::Valid);
}

TEST(DriverFile, EveryShorterFileIsTruncated) {
  const std::vector<uint8_t> good = BuiltDriver();
  // Fixes the upper bound of the loop, so the cuts run from 0 to kDriverFileBytes - 1. Even a cut
  // inside the signature must give Truncated, not WrongSignature.
  ASSERT_EQ(good.size(), static_cast<size_t>(kDriverFileBytes));
  for (size_t length = 0; length < good.size(); ++length) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(length));
    EXPECT_EQ(Decode(cut), DriverFileResult::Truncated) << length;
  }
}

TEST(DriverFile, DamagedOrForeignFilesAreRefused) {
  const std::vector<uint8_t> good = BuiltDriver();
  struct Damage {
    const char* what;
    size_t at;
    uint8_t value;
    DriverFileResult result;
  };
  // Two-byte fields hold the low byte first, so a changed odd offset alters the high byte: 1 at
  // offset 11 over a low byte of 0x80 gives 256 + 128 = 384.
  const Damage cases[] = {
      {"signature", 0, 'Q', DriverFileResult::WrongSignature},
      {"signature end", 7, 0, DriverFileResult::WrongSignature},
      {"version 0", 8, 0, DriverFileResult::WrongVersion},
      {"version 2", 8, 2, DriverFileResult::WrongVersion},
      {"version high byte", 9, 1, DriverFileResult::WrongVersion},
      {"width 384", 11, 1, DriverFileResult::WrongMode},
      {"height 224", 13, 0, DriverFileResult::WrongMode},
      {"256 colours", 15, 1, DriverFileResult::WrongMode},
      {"first colour", 16, 1, DriverFileResult::WrongPalette},
      {"last colour", 63, 0xFE, DriverFileResult::WrongPalette},
  };
  for (const Damage& damage : cases) {
    // A fresh copy for each case keeps a single byte wrong, so the verdict can come only from that
    // byte.
    std::vector<uint8_t> bytes = good;
    bytes[damage.at] = damage.value;
    EXPECT_EQ(Decode(bytes), damage.result) << damage.what;
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_EQ(Decode(longer), DriverFileResult::Oversized);
  // The length is right and every field is foreign, so the signature must be judged first.
  const std::vector<uint8_t> text(kDriverFileBytes, 'x');
  EXPECT_EQ(Decode(text), DriverFileResult::WrongSignature);
}

TEST(DriverFile, ReadingReportsWhatIsWrongWithTheFile) {
  EXPECT_EQ(ReadDriverFile("/nonexistent/EGAVGA.BGI"), DriverFileResult::Missing);
  // A directory exists but has no bytes to read, which must stay distinct from Missing.
  EXPECT_EQ(ReadDriverFile("/tmp"), DriverFileResult::Unreadable);
  EXPECT_EQ(ReadDriverFile(PEOPLEX_TEST_DATA_DIR "/driver-font-file-header-in-its-place.bgi"),
            DriverFileResult::WrongSignature);
  EXPECT_EQ(ReadDriverFile(PEOPLEX_TEST_DATA_DIR "/driver-cut-in-its-palette.bgi"),
            DriverFileResult::Truncated);
  // A large file is refused after reading one byte more than a driver has.
  const std::string big = std::filesystem::temp_directory_path() / "peoplex-oversized-driver.bgi";
  std::string bytes = ReadFileBytes(PEOPLEX_DIST_DIR "/EGAVGA.BGI");
  // Growing to 1,048,576 bytes keeps the valid driver at the front, so only the length can cause
  // the refusal.
  bytes.resize(1 << 20, '\xAA');
  ASSERT_TRUE(WriteFileBytes(big, bytes));
  EXPECT_EQ(ReadDriverFile(big.c_str()), DriverFileResult::Oversized);
  std::filesystem::remove(big);
}

}  // namespace
