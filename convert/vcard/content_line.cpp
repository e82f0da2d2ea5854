// Unfolding and the quote-aware splitting of a vCard content line's head, shared by the reader
// and the card.
#include "convert/vcard/content_line.h"

std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '"') quoted = !quoted;
    if (i == text.size() || (text[i] == separator && !quoted)) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

size_t ColonOutsideQuotes(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

bool AppendContinuation(std::string& line, std::string_view next, bool soft_break) {
  if (soft_break) {
    line.pop_back();
    line += next;
    return true;
  }
  if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
    line += next.substr(1);
    return true;
  }
  return false;
}
