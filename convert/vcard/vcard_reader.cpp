// The vCard reader in three steps: physical lines to logical lines (unfolding, quoted-printable
// soft breaks), each logical line to a property (group, name, parameters, value), and properties
// to people. Values stay bytes until their last step, so that unfolding and unescaping never cut
// a character and the charset is applied once, per value.
#include "convert/vcard/vcard_reader.h"

#include <charconv>
#include <string>
#include <vector>

#include "convert/model/text_encoding.h"
#include "convert/vcard/content_line.h"

namespace {

struct LogicalLine {
  int line = 0;  // its first physical line
  std::string text;
};

struct Parameter {
  std::string name;                 // upper-case meaning; a bare 2.1 parameter is named TYPE
  std::vector<std::string> values;  // quotes removed
};

struct Property {
  std::string name;
  std::vector<Parameter> parameters;
  std::string value;  // raw bytes, still escaped
};

// Physical lines to logical lines, one at a time, with one physical line of look-ahead. A
// logical line keeps what it knows of itself (where its first colon is, whether its head names
// quoted-printable), so that each continuation costs its own length and no more, however many
// there are.
class LogicalLines {
 public:
  explicit LogicalLines(std::string_view text) : text_(text) {
    has_next_ = NextPhysical(next_, next_number_);
  }

  bool Next(LogicalLine& line) {
    if (!has_next_) return false;
    line.line = next_number_;
    line.text.assign(next_);
    colon_ = std::string::npos;
    searched_ = 0;
    quoted_printable_ = false;
    for (;;) {
      has_next_ = NextPhysical(next_, next_number_);
      if (!has_next_ || !AppendContinuation(line.text, next_, EndsInSoftBreak(line.text))) break;
    }
    return true;
  }

 private:
  bool NextPhysical(std::string_view& line, int& number) {
    if (at_ >= text_.size()) return false;
    const size_t end = text_.find_first_of("\r\n", at_);
    const size_t stop = end == std::string_view::npos ? text_.size() : end;
    line = text_.substr(at_, stop - at_);
    number = number_++;
    at_ = stop;
    if (at_ < text_.size() && text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
    if (at_ < text_.size()) ++at_;
    return true;
  }

  // The part before the first colon names the encoding; a quoted-printable value ending in "="
  // goes on in the next physical line. The colon is looked for only in what was added since.
  bool EndsInSoftBreak(const std::string& line) {
    if (colon_ == std::string::npos) {
      colon_ = line.find(':', searched_);
      searched_ = line.size();
      if (colon_ == std::string::npos) return false;
      quoted_printable_ =
          AsciiLower(std::string_view(line).substr(0, colon_)).find("quoted-printable") != std::string::npos;
    }
    return quoted_printable_ && !line.empty() && line.back() == '=';
  }

  std::string_view text_;
  size_t at_ = 0;
  int number_ = 1;
  std::string_view next_;
  int next_number_ = 0;
  bool has_next_ = false;
  size_t colon_ = std::string::npos;
  size_t searched_ = 0;
  bool quoted_printable_ = false;
};

std::string Unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

Parameter ParseParameter(std::string_view text) {
  Parameter parameter;
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    // vCard 2.1 writes bare values: "TEL;CELL;PREF:", "NOTE;QUOTED-PRINTABLE:".
    const std::string bare = AsciiLower(text);
    parameter.name = bare == "quoted-printable" || bare == "base64" || bare == "8bit" || bare == "7bit"
                         ? "encoding"
                         : "type";
    parameter.values.push_back(std::string(text));
    return parameter;
  }
  parameter.name = AsciiLower(text.substr(0, equals));
  for (const std::string_view value : SplitOutsideQuotes(text.substr(equals + 1), ',')) {
    parameter.values.push_back(Unquoted(value));
  }
  return parameter;
}

// False when the line has no colon outside quotes: it is no property at all.
bool ParseProperty(std::string_view line, Property& property) {
  const size_t colon = ColonOutsideQuotes(line);
  if (colon == std::string_view::npos) return false;
  const std::vector<std::string_view> head = SplitOutsideQuotes(line.substr(0, colon), ';');
  std::string_view name = head[0];
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name.remove_prefix(dot + 1);  // the group, "item1."
  property.name = AsciiLower(name);
  property.parameters.clear();
  for (size_t i = 1; i < head.size(); ++i) {
    if (!head[i].empty()) property.parameters.push_back(ParseParameter(head[i]));
  }
  property.value = std::string(line.substr(colon + 1));
  return true;
}

bool HasValue(const Property& property, std::string_view name, std::string_view value) {
  for (const Parameter& parameter : property.parameters) {
    if (parameter.name != name) continue;
    for (const std::string& each : parameter.values) {
      if (SameName(each, value)) return true;
    }
  }
  return false;
}

std::string FirstValue(const Property& property, std::string_view name) {
  for (const Parameter& parameter : property.parameters) {
    if (parameter.name == name && !parameter.values.empty()) return parameter.values[0];
  }
  return {};
}

bool IsBase64(const Property& property) {
  return HasValue(property, "encoding", "base64") || HasValue(property, "encoding", "b");
}

// PREF=n (4.0) gives n; TYPE=pref (3.0) or a bare PREF (2.1) gives the most preferred rank.
int RankOf(const Property& property) {
  const std::string pref = FirstValue(property, "pref");
  int rank = kNotPreferred;
  if (!pref.empty()) {
    std::from_chars(pref.data(), pref.data() + pref.size(), rank);
    if (rank < kMostPreferred || rank > kNotPreferred) rank = kNotPreferred;
  }
  if (HasValue(property, "type", "pref")) rank = kMostPreferred;
  return rank;
}

enum class Structure { Components, OneText };

// The value's components (split at unescaped ";" when it has them), each unescaped and decoded to
// UTF-8.
std::vector<std::string> Components(const Property& property, Structure structure = Structure::Components) {
  std::string raw = property.value;
  if (HasValue(property, "encoding", "quoted-printable")) raw = DecodeQuotedPrintable(raw);
  const std::string charset = FirstValue(property, "charset");
  std::vector<std::string> components(1);
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == ';' && structure == Structure::Components) {
      components.emplace_back();
    } else if (c == '\\' && i + 1 < raw.size()) {
      const char escaped = raw[++i];
      if (escaped == 'n' || escaped == 'N') {
        components.back() += '\n';
      } else if (escaped == ',' || escaped == ';' || escaped == '\\') {
        components.back() += escaped;
      } else {
        components.back() += '\\';
        components.back() += escaped;
      }
    } else {
      components.back() += c;
    }
  }
  for (std::string& component : components) component = DecodeToUtf8(component, charset);
  return components;
}

std::string Component(const std::vector<std::string>& components, size_t index) {
  return index < components.size() ? components[index] : std::string();
}

void TakeProperty(const Property& property, int line, Person& person) {
  if (property.name == "n") {
    const std::vector<std::string> parts = Components(property);
    person.family_name = Component(parts, 0);
    person.given_name = Component(parts, 1);
  } else if (property.name == "fn") {
    person.formatted_name = Components(property, Structure::OneText)[0];
  } else if (property.name == "adr") {
    const std::vector<std::string> parts = Components(property);
    person.addresses.push_back(
        {Component(parts, 2), Component(parts, 1), Component(parts, 3), RankOf(property), line});
  } else if (property.name == "tel") {
    std::string number = Components(property, Structure::OneText)[0];
    if (SameName(std::string_view(number).substr(0, 4), "tel:")) number.erase(0, 4);
    person.phones.push_back({number, RankOf(property), line});
  }
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

bool LooksLikeVcard(std::string_view bytes) {
  const std::string_view text = WithoutByteOrderMark(bytes);
  const size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && SameName(text.substr(start, 11), "begin:vcard");
}

ReadResult ReadVcards(std::string_view bytes) {
  ReadResult result;
  ReadResult read =
      ReadVcards(bytes, [&result](Person& person) { result.people.push_back(std::move(person)); });
  if (!read.error.empty()) return read;
  return result;
}

ReadResult ReadVcards(std::string_view bytes, const PersonSink& take) {
  ReadResult result;
  bool in_card = false;
  bool skipping_base64 = false;
  Person person;
  Property property;
  auto fail = [&result](int line, std::string message) {
    result.people.clear();
    result.error_line = line;
    result.error = std::move(message);
    return result;
  };
  LogicalLines lines(WithoutByteOrderMark(bytes));
  LogicalLine line;
  while (lines.Next(line)) {
    if (IsBlank(line.text)) {
      skipping_base64 = false;
      continue;
    }
    if (!ParseProperty(line.text, property)) {
      // Some 2.1 writers put a photo's base64 lines unindented, ending them with a blank line.
      if (in_card && skipping_base64) continue;
      return fail(line.line, "not a vCard line (no \":\")");
    }
    skipping_base64 = false;
    if (property.name == "begin") {
      property.value.erase(property.value.find_last_not_of(" \t") + 1);
      if (!SameName(property.value, "vcard"))
        return fail(line.line, "BEGIN:" + property.value + " is not a vCard");
      if (in_card) return fail(line.line, "BEGIN:VCARD inside a card that has not ended");
      in_card = true;
      person = Person{};
      person.line = line.line;
    } else if (property.name == "end") {
      if (!in_card) return fail(line.line, "END:VCARD without BEGIN:VCARD");
      in_card = false;
      take(person);
    } else if (!in_card) {
      return fail(line.line, "text outside BEGIN:VCARD ... END:VCARD");
    } else if (IsBase64(property)) {
      skipping_base64 = true;
    } else {
      TakeProperty(property, line.line, person);
    }
  }
  if (in_card) return fail(person.line, "the card that begins here has no END:VCARD");
  return result;
}
