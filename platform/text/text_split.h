// Splitting a text at a separator without std::string_view::substr, whose range check can throw:
// the program is built without exceptions, and one throwing call is enough to make every run load
// the C++ run-time library.
#pragma once

#include <string_view>

struct SplitText {
  std::string_view before;  // everything before the first separator, or the whole text
  std::string_view after;   // everything after it; empty when there is no separator
};

inline SplitText SplitAtFirst(std::string_view text, char separator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return {text, {}};
  return {std::string_view(text.data(), at), std::string_view(text.data() + at + 1, text.size() - at - 1)};
}
