// A card is kept as the reader's content lines, each with the exact bytes it spans in the file
// (folds and line end included), so that a rewrite replaces the spans of the few lines it changes
// and copies every other byte. The address and the number the mapping chose name their line.
#include "convert/mapping/vcard_card.h"

#include <algorithm>
#include <ctime>
#include <iterator>

#include "convert/mapping/contact_mapping.h"
#include "convert/model/table_contacts.h"
#include "convert/model/text_encoding.h"
#include "convert/numbers/phone_number.h"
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

// The lines of a card being rewritten: the new text of those that change, and the lines added
// before END, in the line ends the card uses.
class CardRewrite {
 public:
  CardRewrite(const std::vector<ContentLine>& lines, std::string_view bytes)
      : lines_(lines), replaced_(lines.size()), is_replaced_(lines.size(), false) {
    const size_t first_end = bytes.find('\n');
    line_end_ =
        first_end != std::string_view::npos && first_end > 0 && bytes[first_end - 1] == '\r' ? "\r\n" : "\n";
  }

  const ContentLine& Line(int index) const { return lines_[static_cast<size_t>(index)]; }

  // The line at `index` gets `value`; with no such line (`index` -1), "NAME:value" is added.
  void Set(int index, const char* name, const std::string& value) {
    if (index < 0) {
      added_ += WithLineEnd(std::string(name) + ":" + value, line_end_);
      return;
    }
    replaced_[static_cast<size_t>(index)] = WithLineEnd(LineWithValue(Line(index), value), line_end_);
    is_replaced_[static_cast<size_t>(index)] = true;
  }

  std::string Text(std::string_view bytes) const {
    const int end = LastIndexNamed(lines_, "end");
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (static_cast<int>(i) == end) out += added_;
      out += is_replaced_[i] ? replaced_[i]
                             : std::string(bytes.substr(lines_[i].begin, lines_[i].end - lines_[i].begin));
    }
    if (end < 0) out += added_;
    return out;
  }

 private:
  const std::vector<ContentLine>& lines_;
  std::string line_end_;
  std::vector<std::string> replaced_;
  std::vector<bool> is_replaced_;
  std::string added_;
};

// N's surname and given name and FN; N's other components stay.
// The additional names of N without those the new name now holds, so that no word is there twice.
std::string AdditionalNamesWithout(const std::string& additional, const std::string& name) {
  std::vector<std::string> words;
  for (size_t start = 0; start <= name.size();) {
    const size_t space = std::min(name.find(' ', start), name.size());
    words.push_back(name.substr(start, space - start));
    start = space + 1;
  }
  std::string kept;
  size_t start = 0;
  for (size_t i = 0; i <= additional.size(); ++i) {
    if (i < additional.size() && !(additional[i] == ',' && (i == 0 || additional[i - 1] != '\\'))) continue;
    const std::string item = additional.substr(start, i - start);
    if (std::find(words.begin(), words.end(), Unescaped(item)) == words.end())
      kept += (kept.empty() ? "" : ",") + item;
    start = i + 1;
  }
  return kept;
}

// N's surname and given name, each word once (not again among N's additional names), and FN with
// N's prefix and suffix; a card whose name was only a given name keeps a one-word name as one.
void RewriteName(CardRewrite& rewrite, const CardRead& card, const ContactFields& now) {
  const std::string name = Utf8FromCodePage(now.name);
  std::string family_name;
  std::string given_name = name;
  if (!card.person.family_name.empty() || card.person.given_name.empty() ||
      name.find(' ') != std::string::npos)
    SplitName(name, family_name, given_name, card.person.family_name);
  const int n = LastIndexNamed(card.lines, "n");
  std::vector<std::string> components =
      n >= 0 ? RawComponents(Utf8Value(rewrite.Line(n))) : std::vector<std::string>();
  if (components.size() < 5) components.resize(5);
  components[0] = Escaped(family_name);
  components[1] = Escaped(given_name);
  components[2] = AdditionalNamesWithout(components[2], name);
  rewrite.Set(n, "N", Joined(components));
  std::string display = DisplayName(family_name, given_name);
  if (!components[3].empty()) display = Unescaped(components[3]) + " " + display;
  if (!components[4].empty()) display += " " + Unescaped(components[4]);
  rewrite.Set(LastIndexNamed(card.lines, "fn"), "FN", Escaped(display));
}

// The street (or the second line it was taken from) and the locality of the address the mapping
// chose, its region and postcode emptied; a card without one gets an ADR when there is anything to
// put in it.
void RewriteAddress(CardRewrite& rewrite, const CardRead& card, const ContactFields& was,
                    const ContactFields& now) {
  const PostalAddress* address = PreferredAddress(card.person);
  const int index = address == nullptr ? -1 : address->content_line;
  if (index < 0 && now.city.empty() && now.address.empty()) return;
  std::vector<std::string> components =
      index >= 0 ? RawComponents(Utf8Value(rewrite.Line(index))) : std::vector<std::string>();
  if (components.size() < 7) components.resize(7);
  if (was.address != now.address || index < 0) {
    const bool from_second_line = address != nullptr && address->street.empty() && !address->extended.empty();
    components[from_second_line ? 1 : 2] = Escaped(Utf8FromCodePage(now.address));
  }
  if (was.city != now.city || index < 0) components[3] = Escaped(Utf8FromCodePage(now.city));
  // A new street or city with the old postcode and region would be a place that does not exist;
  // the country stays.
  components[4].clear();
  components[5].clear();
  rewrite.Set(index, "ADR", Joined(components));
}

// The number of the TEL the mapping chose, without the spaces a full field leaves at its end; a
// "tel:" URI stays one, in RFC 3966 form.
void RewriteNumber(CardRewrite& rewrite, const CardRead& card, const ContactFields& now) {
  const PhoneNumber* phone = PreferredPhone(card.person);
  const int index = phone == nullptr ? -1 : phone->content_line;
  if (index < 0 && now.tel.empty()) return;
  const std::string number = NumberForCard(Utf8FromCodePage(now.tel));
  const std::string value = index >= 0 ? Utf8Value(rewrite.Line(index)) : std::string();
  const bool uri = SameName(std::string_view(value).substr(0, 4), "tel:");
  rewrite.Set(index, "TEL", uri ? TelUri(number) : Escaped(number));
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
  if (!tel.empty()) out += FoldedLine("TEL:" + Escaped(NumberForCard(tel)));
  if (!rev.empty()) out += FoldedLine("REV:" + rev);
  return out + "END:VCARD\r\n";
}

std::string RewrittenCard(std::string_view bytes, const CardRead& card, const ContactFields& was,
                          const ContactFields& now, const std::string& rev) {
  CardRewrite rewrite(card.lines, bytes);
  if (was.name != now.name) RewriteName(rewrite, card, now);
  if (was.city != now.city || was.address != now.address) RewriteAddress(rewrite, card, was, now);
  if (was.tel != now.tel) RewriteNumber(rewrite, card, now);
  rewrite.Set(LastIndexNamed(card.lines, "rev"), "REV", rev);
  return rewrite.Text(bytes);
}

std::string CardExtras(const CardRead& card) {
  struct Kind {
    const char* name;  // the property, lower case; empty: any other
    const char* one;   // how one of it is named
    const char* many;  // after the count of several
    int count;
  };
  std::vector<Kind> kinds = {{"photo", "a photo", "photos", 0},
                             {"email", "1 e-mail", "e-mails", 0},
                             {"note", "a note", "notes", 0},
                             {"bday", "a birthday", "birthdays", 0},
                             {"tel", "1 other number", "other numbers", 0},
                             {"adr", "1 other address", "other addresses", 0},
                             {"org", "an organisation", "organisations", 0},
                             {"nickname", "a nickname", "nicknames", 0},
                             {"", "1 other property", "other properties", 0}};
  const PostalAddress* address = PreferredAddress(card.person);
  const PhoneNumber* phone = PreferredPhone(card.person);
  constexpr const char* kTheFourFieldsAndFrame[] = {"begin", "end",    "version", "uid",
                                                    "rev",   "prodid", "n",       "fn"};
  for (int i = 0; i < static_cast<int>(card.lines.size()); ++i) {
    const ContentLine& line = card.lines[static_cast<size_t>(i)];
    const bool chosen =
        (address != nullptr && address->content_line == i) || (phone != nullptr && phone->content_line == i);
    if (!line.is_property || line.name.empty() || chosen ||
        std::find(std::begin(kTheFourFieldsAndFrame), std::end(kTheFourFieldsAndFrame), line.name) !=
            std::end(kTheFourFieldsAndFrame))
      continue;
    const auto kind =
        std::find_if(kinds.begin(), kinds.end() - 1, [&](const Kind& k) { return line.name == k.name; });
    ++kind->count;
  }
  std::string text;
  for (const Kind& kind : kinds) {
    if (kind.count == 0) continue;
    text += (text.empty() ? "" : ", ") +
            (kind.count == 1 ? std::string(kind.one) : std::to_string(kind.count) + " " + kind.many);
  }
  return text;
}

std::string RevisionNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}
