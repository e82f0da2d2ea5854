// A card is kept as the reader's content lines, each with the exact bytes it spans in the file
// (folds and line end included), so that a rewrite replaces the spans of the few lines it changes
// and copies every other byte. The address and the number the mapping chose name their line.
#include "convert/mapping/vcard_card.h"

#include <ctime>

#include "convert/mapping/contact_mapping.h"
#include "convert/model/table_contacts.h"
#include "convert/model/text_encoding.h"
#include "convert/vcard/vcard_reader.h"

namespace {

bool IsEncodingParameter(const ContentParameter& parameter) {
  return parameter.name == "charset" || (parameter.name == "encoding" && !SameName(parameter.text, "base64"));
}

// The value as plain UTF-8 with its escapes, so that it can be written back without the 2.1
// encoding and charset parameters.
std::string Utf8Value(const ContentLine& line) {
  return DecodeToUtf8(TransferDecoded(line), FirstParameterValue(line, "charset"));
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

std::string LineWithValue(const ContentLine& line, const std::string& value) {
  std::string content = line.group;
  content += line.text.substr(line.group.size(),
                              line.text.find_first_of(";:", line.group.size()) - line.group.size());
  for (const ContentParameter& parameter : line.parameters) {
    if (!IsEncodingParameter(parameter)) content += ";" + parameter.text;
  }
  return content + ":" + value;
}

// A base64 value, and the unindented lines some writers put after it, are never the line a field
// comes from, and are never rewritten.
int LastIndexNamed(const std::vector<ContentLine>& lines, const char* name) {
  int found = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].name == name && !IsBase64(lines[i])) found = static_cast<int>(i);
  }
  return found;
}

}  // namespace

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
  ReadResult read;
  const ReadResult outcome = ReadVcards(
      bytes, [&read](Person& person) { read.people.push_back(std::move(person)); }, &card.lines);
  if (!outcome.error.empty()) read = outcome;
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
  card.fields = FieldsOf(mapped.contact);
  card.changes = mapped.changes;
  for (const ContentLine& line : card.lines) {
    if (line.name == "uid") {
      card.uid = Unescaped(line.value);
      card.uid.erase(card.uid.find_last_not_of(" \t") + 1);
      card.uid.erase(0, card.uid.find_first_not_of(" \t"));
    }
  }
  return card;
}

std::string NewCard(const ContactFields& fields, const std::string& uid, const std::string& rev) {
  const std::string name = Utf8FromCodePage(fields.name);
  const std::string city = Utf8FromCodePage(fields.city);
  const std::string address = Utf8FromCodePage(fields.address);
  const std::string tel = Utf8FromCodePage(fields.tel);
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
  const std::vector<ContentLine>& lines = card.lines;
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
    SplitName(Utf8FromCodePage(now.name), family_name, given_name, card.person.family_name);
    const int n = LastIndexNamed(lines, "n");
    if (n >= 0) {
      std::vector<std::string> components = RawComponents(Utf8Value(lines[static_cast<size_t>(n)]));
      if (components.size() < 5) components.resize(5);
      components[0] = Escaped(family_name);
      components[1] = Escaped(given_name);
      replace(n, Joined(components));
    } else {
      added += WithLineEnd("N:" + Escaped(family_name) + ";" + Escaped(given_name) + ";;;", line_end);
    }
    const int fn = LastIndexNamed(lines, "fn");
    const std::string display = Escaped(DisplayName(family_name, given_name));
    if (fn >= 0) {
      replace(fn, display);
    } else {
      added += WithLineEnd("FN:" + display, line_end);
    }
  }

  if (was.city != now.city || was.address != now.address) {
    const PostalAddress* address = PreferredAddress(card.person);
    const int index = address == nullptr ? -1 : address->content_line;
    if (index >= 0) {
      std::vector<std::string> components = RawComponents(Utf8Value(lines[static_cast<size_t>(index)]));
      if (components.size() < 7) components.resize(7);
      if (was.address != now.address) {
        const bool from_second_line = address->street.empty() && !address->extended.empty();
        components[from_second_line ? 1 : 2] = Escaped(Utf8FromCodePage(now.address));
      }
      if (was.city != now.city) components[3] = Escaped(Utf8FromCodePage(now.city));
      replace(index, Joined(components));
    } else if (!now.city.empty() || !now.address.empty()) {
      added += WithLineEnd("ADR:;;" + Escaped(Utf8FromCodePage(now.address)) + ";" +
                               Escaped(Utf8FromCodePage(now.city)) + ";;;",
                           line_end);
    }
  }

  if (was.tel != now.tel) {
    const PhoneNumber* phone = PreferredPhone(card.person);
    const int index = phone == nullptr ? -1 : phone->content_line;
    const std::string number = Escaped(Utf8FromCodePage(now.tel));
    if (index >= 0) {
      const std::string value = Utf8Value(lines[static_cast<size_t>(index)]);
      replace(index,
              (SameName(std::string_view(value).substr(0, 4), "tel:") ? value.substr(0, 4) : "") + number);
    } else if (!now.tel.empty()) {
      added += WithLineEnd("TEL:" + number, line_end);
    }
  }

  const int revision = LastIndexNamed(lines, "rev");
  if (revision >= 0) {
    replace(revision, rev);
  } else {
    added += WithLineEnd("REV:" + rev, line_end);
  }

  const int end = LastIndexNamed(lines, "end");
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
