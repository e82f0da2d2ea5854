// A card is kept as its logical lines, each with the exact bytes it spans in the file (folds and
// line end included), so that a rewrite replaces the spans of the few lines it changes and copies
// every other byte. The lines are numbered as the reader numbers them, which is how the address
// and the number the mapping chose are found again.
#include "convert/mapping/vcard_card.h"

#include <ctime>

#include "convert/mapping/contact_mapping.h"
#include "convert/model/text_encoding.h"
#include "convert/vcard/content_line.h"
#include "convert/vcard/vcard_reader.h"

namespace {

constexpr size_t kLineOctets = 75;

bool IsUtf8Follower(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

struct CardLine {
  int number = 0;    // its first physical line, counted from 1
  size_t begin = 0;  // its bytes in the card, folds and line end included
  size_t end = 0;
  std::string text;   // unfolded, without the line end
  std::string group;  // "item1." or empty
  std::string name;   // upper case
  std::vector<std::string> parameters;
  std::string value;  // raw, still escaped
};

bool EndsInSoftBreak(const std::string& text) {
  if (text.empty() || text.back() != '=') return false;
  const size_t colon = text.find(':');
  return colon != std::string::npos &&
         AsciiLower(std::string_view(text).substr(0, colon)).find("quoted-printable") != std::string::npos;
}

void ParseHead(CardLine& line) {
  const std::string_view text = line.text;
  const size_t colon = ColonOutsideQuotes(text);
  if (colon == std::string_view::npos) return;
  const std::vector<std::string_view> head = SplitOutsideQuotes(text.substr(0, colon), ';');
  std::string_view name = head[0];
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    line.group = std::string(name.substr(0, dot + 1));
    name.remove_prefix(dot + 1);
  }
  line.name = std::string(name);
  for (char& c : line.name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  line.parameters.assign(head.begin() + 1, head.end());
  line.value = line.text.substr(colon + 1);
}

std::vector<CardLine> CardLines(std::string_view bytes) {
  struct Physical {
    size_t begin, content_end, end;
    int number;
  };
  std::vector<Physical> physical;
  int number = 1;
  for (size_t start = 0; start < bytes.size(); ++number) {
    size_t stop = start;
    while (stop < bytes.size() && bytes[stop] != '\r' && bytes[stop] != '\n') ++stop;
    size_t end = stop;
    if (end < bytes.size() && bytes[end] == '\r') ++end;
    if (end < bytes.size() && bytes[end] == '\n' && (end == stop || bytes[stop] == '\r')) ++end;
    physical.push_back({start, stop, end, number});
    start = end;
  }
  std::vector<CardLine> lines;
  for (size_t i = 0; i < physical.size(); ++i) {
    CardLine line;
    line.number = physical[i].number;
    line.begin = physical[i].begin;
    line.text = std::string(bytes.substr(physical[i].begin, physical[i].content_end - physical[i].begin));
    while (i + 1 < physical.size()) {
      const std::string_view next =
          bytes.substr(physical[i + 1].begin, physical[i + 1].content_end - physical[i + 1].begin);
      if (!AppendContinuation(line.text, next, EndsInSoftBreak(line.text))) break;
      ++i;
    }
    line.end = physical[i].end;
    ParseHead(line);
    lines.push_back(std::move(line));
  }
  return lines;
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

std::string Unescaped(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      plain += next == 'n' || next == 'N' ? '\n' : next;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

bool IsEncodingParameter(const std::string& parameter) {
  const std::string lower = AsciiLower(parameter);
  return lower.rfind("encoding=", 0) == 0 || lower.rfind("charset=", 0) == 0 || lower == "quoted-printable" ||
         lower == "8bit" || lower == "7bit";
}

std::string ParameterValue(const CardLine& line, std::string_view name) {
  for (const std::string& parameter : line.parameters) {
    const size_t equals = parameter.find('=');
    if (equals != std::string::npos && SameName(std::string_view(parameter).substr(0, equals), name)) {
      std::string value = parameter.substr(equals + 1);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return {};
}

// The value as plain UTF-8 with its escapes, so that it can be written back without the 2.1
// encoding and charset parameters.
std::string Utf8Value(const CardLine& line) {
  bool quoted_printable = false;
  for (const std::string& parameter : line.parameters) {
    const std::string lower = AsciiLower(parameter);
    if (lower == "quoted-printable" || lower == "encoding=quoted-printable") quoted_printable = true;
  }
  const std::string raw = quoted_printable ? DecodeQuotedPrintable(line.value) : line.value;
  return DecodeToUtf8(raw, ParameterValue(line, "charset"));
}

std::vector<std::string> RawComponents(const std::string& value) {
  std::vector<std::string> components(1);
  for (size_t i = 0; i < value.size(); ++i) {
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

std::string Joined(const std::vector<std::string>& components) {
  std::string value;
  for (size_t i = 0; i < components.size(); ++i) value += (i == 0 ? "" : ";") + components[i];
  return value;
}

std::string WithLineEnd(const std::string& content, const std::string& line_end) {
  std::string folded = FoldedLine(content);
  if (line_end == "\r\n") return folded;
  std::string converted;
  for (size_t i = 0; i < folded.size(); ++i) {
    if (folded.compare(i, 2, "\r\n") == 0) {
      converted += line_end;
      ++i;
    } else {
      converted += folded[i];
    }
  }
  return converted;
}

std::string LineWithValue(const CardLine& line, const std::string& value) {
  std::string content = line.group;
  content += line.text.substr(line.group.size(),
                              line.text.find_first_of(";:", line.group.size()) - line.group.size());
  for (const std::string& parameter : line.parameters) {
    if (!IsEncodingParameter(parameter)) content += ";" + parameter;
  }
  return content + ":" + value;
}

// The reader skips a base64 value, and the unindented lines some writers put after it: such a
// line is never the one a field comes from, and is never rewritten.
bool IsBase64(const CardLine& line) {
  for (const std::string& parameter : line.parameters) {
    const std::string lower = AsciiLower(parameter);
    if (lower == "base64" || lower == "encoding=base64" || lower == "encoding=b" || lower == "encoding=\"b\"")
      return true;
  }
  return false;
}

int LastIndexNamed(const std::vector<CardLine>& lines, const char* name) {
  int found = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].name == name && !IsBase64(lines[i])) found = static_cast<int>(i);
  }
  return found;
}

int IndexOfLine(const std::vector<CardLine>& lines, int number) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].number == number) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::string FoldedLine(std::string_view line) {
  std::string folded;
  size_t room = kLineOctets;
  while (line.size() > room) {
    size_t cut = room;
    while (cut > 0 && IsUtf8Follower(line[cut])) --cut;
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

void SplitName(std::string_view name, std::string& family_name, std::string& given_name,
               std::string_view keep_surname) {
  if (!keep_surname.empty() && name.size() > keep_surname.size() + 1 &&
      name.substr(0, keep_surname.size()) == keep_surname && name[keep_surname.size()] == ' ') {
    family_name = std::string(keep_surname);
    given_name = std::string(name.substr(keep_surname.size() + 1));
    return;
  }
  for (size_t space = name.size() < 2 ? 0 : name.size() - 2; space >= 1; --space) {
    if (name[space] == ' ') {
      family_name = std::string(name.substr(0, space));
      given_name = std::string(name.substr(space + 1));
      return;
    }
  }
  family_name = std::string(name);
  given_name.clear();
}

std::string DisplayName(const std::string& family_name, const std::string& given_name) {
  if (family_name.empty()) return given_name;
  if (given_name.empty()) return family_name;
  return given_name + " " + family_name;
}

CardRead ReadCard(std::string_view bytes) {
  CardRead card;
  ReadResult read = ReadVcards(bytes);
  if (!read.error.empty()) {
    card.error = (read.error_line > 0 ? "line " + std::to_string(read.error_line) + ": " : "") + read.error;
    return card;
  }
  if (read.people.size() != 1) {
    card.error = read.people.empty() ? "holds no card" : "holds more than one card";
    return card;
  }
  card.person = std::move(read.people[0]);
  const MappedContact mapped = MapPerson(card.person);
  card.fields = {std::string(mapped.contact.Name.View()), std::string(mapped.contact.City.View()),
                 std::string(mapped.contact.Address.View()), std::string(mapped.contact.Tel.View())};
  card.changes = mapped.changes;
  for (const CardLine& line : CardLines(bytes)) {
    if (line.name == "UID") {
      card.uid = Unescaped(line.value);
      card.uid.erase(card.uid.find_last_not_of(" \t") + 1);
      card.uid.erase(0, card.uid.find_first_not_of(" \t"));
    }
  }
  return card;
}

std::string NewCard(const ContactFields& fields, const std::string& uid, const std::string& rev) {
  const std::string name = Utf8FromPage(fields.name);
  const std::string city = Utf8FromPage(fields.city);
  const std::string address = Utf8FromPage(fields.address);
  const std::string tel = Utf8FromPage(fields.tel);
  std::string family_name;
  std::string given_name;
  SplitName(name, family_name, given_name);
  std::string out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  if (!uid.empty()) out += FoldedLine("UID:" + Escaped(uid));
  out += FoldedLine("N:" + Escaped(family_name) + ";" + Escaped(given_name) + ";;;");
  out += FoldedLine("FN:" + Escaped(DisplayName(family_name, given_name)));
  if (!city.empty() || !address.empty())
    out += FoldedLine("ADR:;;" + Escaped(address) + ";" + Escaped(city) + ";;;");
  if (!tel.empty()) out += FoldedLine("TEL:" + Escaped(tel));
  if (!rev.empty()) out += FoldedLine("REV:" + rev);
  return out + "END:VCARD\r\n";
}

std::string RewrittenCard(std::string_view bytes, const CardRead& card, const ContactFields& was,
                          const ContactFields& now, const std::string& rev) {
  const std::vector<CardLine> lines = CardLines(bytes);
  const size_t first_end = bytes.find('\n');
  const std::string line_end =
      first_end != std::string_view::npos && first_end > 0 && bytes[first_end - 1] == '\r' ? "\r\n" : "\n";
  std::vector<std::string> replaced(lines.size());
  std::vector<bool> is_replaced(lines.size(), false);
  std::string added;
  auto replace = [&](int index, const std::string& value) {
    replaced[static_cast<size_t>(index)] =
        WithLineEnd(LineWithValue(lines[static_cast<size_t>(index)], value), line_end);
    is_replaced[static_cast<size_t>(index)] = true;
  };

  if (was.name != now.name) {
    std::string family_name;
    std::string given_name;
    SplitName(Utf8FromPage(now.name), family_name, given_name, card.person.family_name);
    const int n = LastIndexNamed(lines, "N");
    if (n >= 0) {
      std::vector<std::string> components = RawComponents(Utf8Value(lines[static_cast<size_t>(n)]));
      if (components.size() < 5) components.resize(5);
      components[0] = Escaped(family_name);
      components[1] = Escaped(given_name);
      replace(n, Joined(components));
    } else {
      added += WithLineEnd("N:" + Escaped(family_name) + ";" + Escaped(given_name) + ";;;", line_end);
    }
    const int fn = LastIndexNamed(lines, "FN");
    const std::string display = Escaped(DisplayName(family_name, given_name));
    if (fn >= 0) {
      replace(fn, display);
    } else {
      added += WithLineEnd("FN:" + display, line_end);
    }
  }

  if (was.city != now.city || was.address != now.address) {
    const PostalAddress* address = PreferredAddress(card.person);
    const int index = address == nullptr ? -1 : IndexOfLine(lines, address->line);
    if (index >= 0) {
      std::vector<std::string> components = RawComponents(Utf8Value(lines[static_cast<size_t>(index)]));
      if (components.size() < 7) components.resize(7);
      if (was.address != now.address) {
        const bool from_second_line = address->street.empty() && !address->extended.empty();
        components[from_second_line ? 1 : 2] = Escaped(Utf8FromPage(now.address));
      }
      if (was.city != now.city) components[3] = Escaped(Utf8FromPage(now.city));
      replace(index, Joined(components));
    } else if (!now.city.empty() || !now.address.empty()) {
      added += WithLineEnd(
          "ADR:;;" + Escaped(Utf8FromPage(now.address)) + ";" + Escaped(Utf8FromPage(now.city)) + ";;;",
          line_end);
    }
  }

  if (was.tel != now.tel) {
    const PhoneNumber* phone = PreferredPhone(card.person);
    const int index = phone == nullptr ? -1 : IndexOfLine(lines, phone->line);
    const std::string number = Escaped(Utf8FromPage(now.tel));
    if (index >= 0) {
      const std::string value = Utf8Value(lines[static_cast<size_t>(index)]);
      replace(index,
              (SameName(std::string_view(value).substr(0, 4), "tel:") ? value.substr(0, 4) : "") + number);
    } else if (!now.tel.empty()) {
      added += WithLineEnd("TEL:" + number, line_end);
    }
  }

  const int revision = LastIndexNamed(lines, "REV");
  if (revision >= 0) {
    replace(revision, rev);
  } else {
    added += WithLineEnd("REV:" + rev, line_end);
  }

  const int end = LastIndexNamed(lines, "END");
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (static_cast<int>(i) == end) out += added;
    out += is_replaced[i] ? replaced[i]
                          : std::string(bytes.substr(lines[i].begin, lines[i].end - lines[i].begin));
  }
  if (end < 0) out += added;
  return out;
}

std::string RevisionNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}
