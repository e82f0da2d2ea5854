// Whole-file reads and writes and folder listings for the tests, on the standard streams.
#include "tests/support/files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

// Moves whole files between disk and strings in binary mode, and offers helpers for lines, folder
// listings and byte vectors. ReadFileBytes builds on ReadFileIfThere and turns a missing file into
// an empty string, so a caller that must tell the two apart needs the latter.
std::optional<std::string> ReadFileIfThere(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ReadFileBytes(const std::string& path) { return ReadFileIfThere(path).value_or(""); }

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write error that appears only then still shows in the
  // returned state.
  out.close();
  return static_cast<bool>(out);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    // "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a".
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // The iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> AsBytes(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }
