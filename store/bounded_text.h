// Text of 0 to N single-byte characters with N part of the type, stored as a length byte followed
// by N character bytes. Assignment keeps the first N characters; comparison is byte by byte as
// unsigned values, a prefix before the longer text, case-sensitive.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

template <int N>
struct BoundedText {
  static_assert(N > 0 && N < 256, "the length must fit its length byte");
  static constexpr int kMaxLength = N;

  uint8_t length = 0;
  std::array<uint8_t, N> chars{};

  void Assign(const uint8_t* bytes, int count) {
    length = static_cast<uint8_t>(std::clamp(count, 0, N));
    // Byte by byte from the front: an empty text may come with no bytes at all (an empty view's
    // null pointer), and a text may be assigned to itself.
    for (int i = 0; i < length; ++i) chars[i] = bytes[i];
  }
  void Assign(std::string_view text) {
    Assign(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
  }
  template <int M>
  void Assign(const BoundedText<M>& other) {
    Assign(other.chars.data(), other.length);
  }
  // A text holding the first N characters of `text`.
  static BoundedText Of(std::string_view text) {
    BoundedText result;
    result.Assign(text);
    return result;
  }
  std::string_view View() const { return {reinterpret_cast<const char*>(chars.data()), length}; }
};

// Negative, zero or positive as a sorts before, equal to or after b.
template <int N, int M>
int CompareText(const BoundedText<N>& a, const BoundedText<M>& b) {
  const int common = std::min<int>(a.length, b.length);
  for (int i = 0; i < common; ++i) {
    if (a.chars[i] != b.chars[i]) return a.chars[i] < b.chars[i] ? -1 : 1;
  }
  return static_cast<int>(a.length) - static_cast<int>(b.length);
}

template <int N, int M>
bool operator==(const BoundedText<N>& a, const BoundedText<M>& b) {
  return CompareText(a, b) == 0;
}

template <int N, int M>
bool operator<(const BoundedText<N>& a, const BoundedText<M>& b) {
  return CompareText(a, b) < 0;
}
