// The rule for builds without libphonenumber. An international number is "+" and digits with
// spaces, dots, hyphens, slashes and parentheses between them; a "(0)" in it is the trunk prefix
// written for callers inside the country, and not dialled from outside, except after the country
// codes whose numbers keep their 0 (Italy, San Marino, the Vatican). Such a number of 7 to 15 digits
// is squeezed to "+" and its digits, and written as a URI with a hyphen for each group's gap as
// typed.
#include <optional>
#include <string>
#include <string_view>

#include "convert/numbers/phone_number.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsGap(char c) {
  return c == ' ' || c == '.' || c == '-' || c == '/' || c == '(' || c == ')' || c == '\t';
}

// The digit groups of an international number as typed, without a trunk "(0)"; none when the text
// is no such number.
std::optional<std::string> InternationalGroups(std::string_view number) {
  if (number.empty() || number[0] != '+') return std::nullopt;
  std::string groups;  // digits, with one space between groups
  int digits = 0;
  for (size_t at = 1; at < number.size(); ++at) {
    const char c = number[at];
    if (c == '(') {
      size_t close = at + 1;
      while (close < number.size() && number[close] == ' ') ++close;
      const bool zero = close < number.size() && number[close] == '0';
      if (zero) ++close;
      while (close < number.size() && number[close] == ' ') ++close;
      const std::string country = groups.substr(0, groups.find(' '));
      const bool keeps_zero = country == "39" || country == "378" || country == "379";
      if (zero && close < number.size() && number[close] == ')' && !keeps_zero) {
        at = close;
        if (!groups.empty() && groups.back() != ' ') groups += ' ';
        continue;
      }
    }
    if (IsDigit(c)) {
      groups += c;
      ++digits;
    } else if (IsGap(c)) {
      if (!groups.empty() && groups.back() != ' ') groups += ' ';
    } else {
      return std::nullopt;
    }
  }
  while (!groups.empty() && groups.back() == ' ') groups.pop_back();
  if (digits < 7 || digits > 15) return std::nullopt;
  return groups;
}

}  // namespace

std::string NumberForCard(std::string_view number) {
  const size_t first = number.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(number.substr(first, number.find_last_not_of(' ') - first + 1));
}

int CharacterCount(std::string_view utf8) {
  int characters = 0;
  for (const char c : utf8) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters;
}

bool FillsTheField(std::string_view number) { return CharacterCount(number) >= kNumberFieldLength; }

std::string SqueezedNumberByRule(std::string_view number) {
  if (CharacterCount(number) <= kNumberFieldLength) return std::string(number);
  if (const std::optional<std::string> groups = InternationalGroups(NumberForCard(number))) {
    std::string squeezed = "+";
    for (const char c : *groups) {
      if (c != ' ') squeezed += c;
    }
    return squeezed;
  }
  return SqueezedByDroppingGaps(number);
}

std::string SqueezedByDroppingGaps(std::string_view number) {
  std::string squeezed;
  for (const char c : number) {
    if (c == ' ' || c == '.' || c == '-' || c == '(' || c == ')' || c == '[' || c == ']' || c == '\t')
      continue;
    squeezed += c;
  }
  return squeezed;
}

std::string TelUriByRule(std::string_view number) {
  const std::string trimmed = NumberForCard(number);
  std::string uri = "tel:";
  if (const std::optional<std::string> groups = InternationalGroups(trimmed)) {
    uri += '+';
    for (const char c : *groups) uri += c == ' ' ? '-' : c;
    return uri;
  }
  // RFC 3966 allows digits, "*", "#", the hexadecimal letters and visual separators in a local
  // number; every other run of characters becomes one hyphen.
  for (const char c : trimmed) {
    const bool kept = IsDigit(c) || c == '*' || c == '#' || c == '+';
    if (kept) {
      uri += c;
    } else if (uri.size() > 4 && uri.back() != '-') {
      uri += '-';
    }
  }
  while (uri.size() > 4 && uri.back() == '-') uri.pop_back();
  return uri;
}
