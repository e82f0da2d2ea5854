// The content lines of vCard text, the one model the reader, the card rewriter and the writers
// share: each line's bytes in the text, unfolded (folds and quoted-printable soft breaks), its head
// split into group, name and parameters where separators and the colon count only outside double
// quotes, and the value kept raw. Also the escaping, component splitting and folding every writer
// and reader of a value uses. It does not know which properties a contact takes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ContentParameter {
  std::string text;                 // as written: `TYPE="work,voice"`, `CELL`
  std::string name;                 // lower case; a bare 2.1 value is named "type" or "encoding"
  std::vector<std::string> values;  // split at commas outside quotes, quotes removed
};

struct ContentLine {
  int number = 0;    // its first physical line, counted from 1
  size_t begin = 0;  // the bytes it spans in the text, folds and line end included
  size_t end = 0;
  std::string text;          // unfolded, without the line end
  bool is_property = false;  // false when the line has no colon outside quotes
  std::string group;         // "item1." or empty
  std::string name;          // lower case, without the group
  std::vector<ContentParameter> parameters;
  std::string value;  // raw: still escaped and encoded
};

// The text's content lines one at a time, with one physical line of look-ahead. A line keeps what
// it knows of itself (where its first colon is, whether its head names quoted-printable), so that
// each continuation costs its own length and no more, however many there are.
class ContentLines {
 public:
  explicit ContentLines(std::string_view text);
  // False at the end of the text. `line` may be reused from call to call.
  bool Next(ContentLine& line);

 private:
  struct Physical {
    std::string_view content;  // without its line end
    size_t begin = 0;
    size_t end = 0;  // after its line end
    int number = 0;
  };
  bool NextPhysical(Physical& physical);
  bool EndsInSoftBreak(const std::string& line);

  std::string_view text_;
  size_t at_ = 0;
  int number_ = 1;
  Physical next_;
  bool has_next_ = false;
  size_t colon_ = std::string::npos;
  size_t searched_ = 0;
  bool quoted_printable_ = false;
};

// True when one of the line's parameters named `name` (lower case) has `value`, in any case.
bool HasParameterValue(const ContentLine& line, std::string_view name, std::string_view value);
// The first value of the first parameter named `name`; empty when there is none.
std::string FirstParameterValue(const ContentLine& line, std::string_view name);
bool IsBase64(const ContentLine& line);
// The value with its quoted-printable encoding undone; still escaped, still in its charset.
std::string TransferDecoded(const ContentLine& line);

// The parts of a value between unescaped ";", escapes kept.
std::vector<std::string> RawComponents(std::string_view value);
// A value's escapes undone: "\n" (or "\N") a line break, "\,", "\;" and "\\" the character; any
// other backslash is kept.
std::string Unescaped(std::string_view value);
// Text as a value: backslash, comma, semicolon and line break escaped.
std::string Escaped(std::string_view text);

// One content line, folded at 75 octets and never inside a character, with its CR LF.
std::string FoldedLine(std::string_view line);
