// Physical lines to content lines, and a content line's head parsed once, for every reader and
// writer of vCard text.
#include "convert/vcard/content_line.h"

#include "convert/model/text_encoding.h"

namespace {

constexpr size_t kLineOctets = 75;

// Every byte of a UTF-8 character after its first has the form 10xxxxxx, so the top two bits tell:
// 0xA9 is a follower, 0xC3 is not.
bool IsUtf8Follower(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The parts of `text` between each `separator` outside double quotes; an empty text is one empty
// part.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  size_t start = 0;
  // The loop runs one step past the end so that the last part is closed by the same branch as the
  // others. `"a,b",c` split at commas gives `"a,b"` and `c`, quotes still on; `a,` gives `a` and
  // an empty part. After an unclosed quote the rest stays one part.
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

// Adds the physical line `next` to the line when it continues it: after a quoted-printable soft
// break (the "=" dropped) or as a fold (a leading space or tab, which is dropped).
bool AppendContinuation(std::string& line, std::string_view next, bool soft_break) {
  // A soft break is tested first because the next line is then taken whole, a leading space or an
  // empty line included. The caller passes true only when the line ends in "=", so there is a
  // character to pop.
  if (soft_break) {
    line.pop_back();
    line += next;
    return true;
  }
  // Only one space or tab belongs to the fold; a second one is content and stays.
  if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
    line += next.substr(1);
    return true;
  }
  return false;
}

std::string Unquoted(std::string_view value) {
  // The size test keeps a lone quote, which is both front and back, from being cut as a pair.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

ContentParameter ParseParameter(std::string_view text) {
  ContentParameter parameter;
  parameter.text = std::string(text);
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    // vCard 2.1 writes bare values: "TEL;CELL;PREF:", "NOTE;QUOTED-PRINTABLE:".
    const std::string bare = AsciiLower(text);
    // Naming a bare encoding here lets IsBase64 and TransferDecoded treat `NOTE;QUOTED-PRINTABLE:`
    // and `NOTE;ENCODING=QUOTED-PRINTABLE:` alike.
    parameter.name = bare == "quoted-printable" || bare == "base64" || bare == "8bit" || bare == "7bit"
                         ? "encoding"
                         : "type";
    parameter.values.push_back(std::string(text));
    return parameter;
  }
  parameter.name = AsciiLower(text.substr(0, equals));
  // Quotes come off only after the split, since they are what protects a comma inside a value.
  // `X=` still gives one value, an empty one.
  for (const std::string_view value : SplitOutsideQuotes(text.substr(equals + 1), ','))
    parameter.values.push_back(Unquoted(value));
  return parameter;
}

void ParseHead(ContentLine& line) {
  // Callers reuse the same ContentLine, and a line without a colon returns early, so the previous
  // line's fields must go first. `text` and the parts below are views into line.text, which must
  // stay unchanged until they are copied.
  line.group.clear();
  line.name.clear();
  line.parameters.clear();
  line.value.clear();
  const std::string_view text = line.text;
  const size_t colon = ColonOutsideQuotes(text);
  line.is_property = colon != std::string_view::npos;
  if (!line.is_property) return;
  const std::vector<std::string_view> head = SplitOutsideQuotes(text.substr(0, colon), ';');
  std::string_view name = head[0];
  // The last dot ends the group, and the group keeps it: `item1.TEL` gives "item1." and "tel".
  // head[0] exists even for an empty head, because the split yields at least one part.
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    line.group = std::string(name.substr(0, dot + 1));
    name.remove_prefix(dot + 1);
  }
  line.name = AsciiLower(name);
  for (size_t i = 1; i < head.size(); ++i) line.parameters.push_back(ParseParameter(head[i]));
  line.value = std::string(text.substr(colon + 1));
}

}  // namespace

// The first physical line is read here, so Next can rely on next_ holding the line it starts with.
// Only a view of the text is kept: its bytes must outlive this object.
ContentLines::ContentLines(std::string_view text) : text_(text) { has_next_ = NextPhysical(next_); }

bool ContentLines::Next(ContentLine& line) {
  if (!has_next_) return false;
  line.number = next_.number;
  line.begin = next_.begin;
  line.end = next_.end;
  line.text.assign(next_.content);
  // These three describe the line being built; left over, they would apply the previous line's
  // colon and encoding to this one.
  colon_ = std::string::npos;
  searched_ = 0;
  quoted_printable_ = false;
  for (;;) {
    has_next_ = NextPhysical(next_);
    // The soft break is judged on the text before anything is appended. A refused line stays in
    // next_ and opens the following call.
    if (!has_next_ || !AppendContinuation(line.text, next_.content, EndsInSoftBreak(line.text))) break;
    line.end = next_.end;
  }
  ParseHead(line);
  return true;
}

bool ContentLines::NextPhysical(Physical& physical) {
  if (at_ >= text_.size()) return false;
  const size_t end = text_.find_first_of("\r\n", at_);
  const size_t stop = end == std::string_view::npos ? text_.size() : end;
  physical.content = text_.substr(at_, stop - at_);
  physical.begin = at_;
  physical.number = number_++;
  at_ = stop;
  // CR LF, a lone CR and a lone LF each end one line: for "A\r\n" the content is "A" and the end
  // is 3. A line end that closes the text adds no empty line after it.
  if (at_ < text_.size() && text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
  if (at_ < text_.size()) ++at_;
  physical.end = at_;
  return true;
}

// The part before the first colon names the encoding; a quoted-printable value ending in "=" goes
// on in the next physical line. The colon is looked for only in what was added since.
bool ContentLines::EndsInSoftBreak(const std::string& line) {
  if (colon_ == std::string::npos) {
    colon_ = line.find(':', searched_);
    // With "TEL;" continued by "CELL:1", the first search stops at 4 and the second starts there,
    // finding the colon at 8.
    searched_ = line.size();
    if (colon_ == std::string::npos) return false;
    quoted_printable_ =
        AsciiLower(std::string_view(line).substr(0, colon_)).find("quoted-printable") != std::string::npos;
  }
  return quoted_printable_ && !line.empty() && line.back() == '=';
}

bool HasParameterValue(const ContentLine& line, std::string_view name, std::string_view value) {
  for (const ContentParameter& parameter : line.parameters) {
    if (parameter.name != name) continue;
    for (const std::string& each : parameter.values) {
      if (SameName(each, value)) return true;
    }
  }
  return false;
}

std::string FirstParameterValue(const ContentLine& line, std::string_view name) {
  for (const ContentParameter& parameter : line.parameters) {
    if (parameter.name == name && !parameter.values.empty()) return parameter.values[0];
  }
  return {};
}

bool IsBase64(const ContentLine& line) {
  return HasParameterValue(line, "encoding", "base64") || HasParameterValue(line, "encoding", "b");
}

std::string TransferDecoded(const ContentLine& line) {
  return HasParameterValue(line, "encoding", "quoted-printable") ? DecodeQuotedPrintable(line.value)
                                                                 : line.value;
}

std::vector<std::string> RawComponents(std::string_view value) {
  std::vector<std::string> components(1);
  for (size_t i = 0; i < value.size(); ++i) {
    // An escape is copied as a pair, so its second character can't split: `a\;b;c` gives `a\;b`
    // and `c`, while `a\\;b` splits after the escaped backslash. Unescaping must therefore come
    // after this.
    if (value[i] == '\\' && i + 1 < value.size()) {
      components.back() += value.substr(i, 2);
      ++i;
    } else if (value[i] == ';') {
      components.emplace_back();
    } else {
      components.back() += value[i];
    }
  }
  return components;
}

std::string Unescaped(std::string_view value) {
  std::string plain;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      plain += value[i];
      continue;
    }
    // The escaped character is consumed together with its backslash, so `\\n` becomes a backslash
    // and an "n", not a line break.
    const char escaped = value[++i];
    if (escaped == 'n' || escaped == 'N') {
      plain += '\n';
    } else if (escaped == ',' || escaped == ';' || escaped == '\\') {
      plain += escaped;
    } else {
      plain += '\\';
      plain += escaped;
    }
  }
  return plain;
}

std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\n') {
      escaped += "\\n";
      continue;
    }
    if (c == '\\' || c == ',' || c == ';') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string FoldedLine(std::string_view line) {
  std::string folded;
  size_t room = kLineOctets;
  while (line.size() > room) {
    // line[cut] is the first byte left for the next line, and it exists because the line is longer
    // than `room`. If a two-byte character sits at 74 and 75, cut moves from 75 to 74 and the
    // character goes over whole.
    size_t cut = room;
    while (cut > 0 && IsUtf8Follower(line[cut])) --cut;
    // A cut of 0 would remove nothing, and the loop would never end.
    if (cut == 0) cut = room;  // no character starts in reach: bytes that are not UTF-8
    folded.append(line.substr(0, cut));
    folded += "\r\n ";
    line.remove_prefix(cut);
    room = kLineOctets - 1;  // the space that opens a continuation line counts
  }
  folded.append(line);
  folded += "\r\n";
  return folded;
}
