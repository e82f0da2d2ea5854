// The trace helpers: quoting as the trace quotes, and finding, cutting and counting its lines.
#include "tests/support/trace_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// Builds expected trace lines as strings and picks lines out of a recorded trace, so that tests
// compare plain text. Builders that carry a text pass it through Quoted, which escapes line breaks
// and so keeps an entry on one line. KeyLineIndices finds the key lines that divide a trace into
// steps, and LinesAfterKey and KeysRead work from its indices.
std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : text) {
    // Where char is signed, byte 0xE9 would be negative and index outside kHex. As 233 it splits
    // into 14 and 9 and becomes \xe9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126 || byte == '"' || byte == '\\') {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string TextLine(int x, int y, const TracedStyle& style, std::string_view text) {
  char prefix[96];
  // Seven 32-bit numbers of at most 11 characters, their spaces and the leading word take 89
  // characters, so 96 bytes are enough.
  std::snprintf(prefix, sizeof prefix, "text %d %d %d %d %d %d %d ", x, y, style.colour,
                static_cast<int>(style.font), style.size, static_cast<int>(style.horizontal),
                static_cast<int>(style.vertical));
  return prefix + Quoted(text);
}

std::string CentredLine(int y, int colour, int size, std::string_view text) {
  return TextLine(kCentreXPx, y, Centred(colour, size), text);
}

std::string TextColourLine(int colour) { return "textcolor " + std::to_string(colour); }

std::string ReadLineLine(int column, int row, int colour, std::string_view typed) {
  return "readline " + std::to_string(column) + " " + std::to_string(row) + " " + std::to_string(colour) +
         " " + Quoted(typed);
}

std::string WriteLineLine(int colour, std::string_view text) {
  return "writeline " + std::to_string(colour) + " " + Quoted(text);
}

namespace {

bool StartsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::vector<size_t> KeyLineIndices(const std::vector<std::string>& trace) {
  std::vector<size_t> indices;
  for (size_t i = 0; i < trace.size(); ++i) {
    if (StartsWith(trace[i], "key ")) indices.push_back(i);
  }
  return indices;
}

std::vector<std::string> LinesAfterKey(const std::vector<std::string>& trace, int n) {
  const std::vector<size_t> keys = KeyLineIndices(trace);
  if (n < 0 || static_cast<size_t>(n) > keys.size()) {
    ADD_FAILURE() << "the trace has " << keys.size() << " key lines, not " << n;
    return {};
  }
  const size_t begin = n == 0 ? 0 : keys[static_cast<size_t>(n) - 1] + 1;
  const size_t end = static_cast<size_t>(n) < keys.size() ? keys[static_cast<size_t>(n)] : trace.size();
  return {trace.begin() + static_cast<std::ptrdiff_t>(begin),
          trace.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::vector<std::string> LinesFrom(const std::vector<std::string>& trace, std::string_view first) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : trace) {
    if (!inside && line == first) inside = true;
    // Key lines before the start are passed over. The starting line is tested too, so a `first`
    // that is itself a key line gives an empty result.
    if (inside && StartsWith(line, "key ")) break;
    if (inside) lines.push_back(line);
  }
  return lines;
}

int CountTextLines(const std::vector<std::string>& lines, std::string_view text) {
  // Quotes inside a drawn text are escaped, so this suffix cannot match just the tail of a longer
  // text.
  const std::string suffix = " " + Quoted(text);
  int count = 0;
  for (const std::string& line : lines) {
    if (StartsWith(line, "text ") && line.size() >= suffix.size() &&
        std::string_view(line).substr(line.size() - suffix.size()) == suffix) {
      ++count;
    }
  }
  return count;
}

int CountLinesStartingWith(const std::vector<std::string>& lines, std::string_view prefix) {
  int count = 0;
  for (const std::string& line : lines) {
    if (StartsWith(line, prefix)) ++count;
  }
  return count;
}

std::vector<int> KeysRead(const std::vector<std::string>& trace) {
  std::vector<int> keys;
  for (size_t index : KeyLineIndices(trace)) keys.push_back(std::atoi(trace[index].c_str() + 4));
  return keys;
}

bool ContainsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  size_t next = 0;
  for (const std::string& line : lines) {
    // A line meets at most one wanted entry, so a repeated entry needs as many lines. An empty
    // `wanted` is true.
    if (next < wanted.size() && line == wanted[next]) ++next;
  }
  return next == wanted.size();
}
