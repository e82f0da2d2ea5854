// The vCard reader: the content lines of content_line.h (unfolded, their heads parsed) to
// people. Values stay bytes until their last step, so that unfolding and unescaping never cut
// a character and the charset is applied once, per value.
#include "convert/vcard/vcard_reader.h"

#include <charconv>
#include <string>
#include <vector>

#include "convert/model/text_encoding.h"

namespace {

// PREF=n (4.0) gives n; TYPE=pref (3.0) or a bare PREF (2.1) gives the most preferred rank.
int RankOf(const ContentLine& line) {
  const std::string pref = FirstParameterValue(line, "pref");
  int rank = kNotPreferred;
  if (!pref.empty()) {
    std::from_chars(pref.data(), pref.data() + pref.size(), rank);
    if (rank < kMostPreferred || rank > kNotPreferred) rank = kNotPreferred;
  }
  if (HasParameterValue(line, "type", "pref")) rank = kMostPreferred;
  return rank;
}

enum class Structure { Components, OneText };

// The value's components (split at unescaped ";" when it has them), each unescaped and decoded to
// UTF-8.
std::vector<std::string> Components(const ContentLine& line, Structure structure = Structure::Components) {
  const std::string raw = TransferDecoded(line);
  std::vector<std::string> components =
      structure == Structure::Components ? RawComponents(raw) : std::vector<std::string>{raw};
  const std::string charset = FirstParameterValue(line, "charset");
  for (std::string& component : components) component = DecodeToUtf8(Unescaped(component), charset);
  return components;
}

std::string Component(const std::vector<std::string>& components, size_t index) {
  return index < components.size() ? components[index] : std::string();
}

// `index` counts the text's content lines from 0: where the card rewriter finds the line again.
void TakeProperty(const ContentLine& line, int index, Person& person) {
  if (line.name == "n") {
    const std::vector<std::string> parts = Components(line);
    person.family_name = Component(parts, 0);
    person.given_name = Component(parts, 1);
  } else if (line.name == "fn") {
    person.formatted_name = Components(line, Structure::OneText)[0];
  } else if (line.name == "adr") {
    const std::vector<std::string> parts = Components(line);
    person.addresses.push_back(
        {Component(parts, 2), Component(parts, 1), Component(parts, 3), RankOf(line), line.number, index});
  } else if (line.name == "tel") {
    std::string number = Components(line, Structure::OneText)[0];
    if (SameName(std::string_view(number).substr(0, 4), "tel:")) number.erase(0, 4);
    person.phones.push_back({number, RankOf(line), line.number, index});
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

ReadResult ReadVcards(std::string_view bytes, const PersonSink& take, std::vector<ContentLine>* kept_lines) {
  ReadResult result;
  bool in_card = false;
  bool skipping_base64 = false;
  Person person;
  auto fail = [&result](int line, std::string message) {
    result.people.clear();
    result.error_line = line;
    result.error = std::move(message);
    return result;
  };
  const std::string_view text = WithoutByteOrderMark(bytes);
  ContentLines lines(text);
  ContentLine line;
  for (int index = 0; lines.Next(line); ++index) {
    if (kept_lines != nullptr) {
      kept_lines->push_back(line);
      // Spans count in `bytes`: the first line's holds the byte-order mark.
      if (index > 0) kept_lines->back().begin += bytes.size() - text.size();
      kept_lines->back().end += bytes.size() - text.size();
    }
    if (IsBlank(line.text)) {
      skipping_base64 = false;
      continue;
    }
    if (!line.is_property) {
      // Some 2.1 writers put a photo's base64 lines unindented, ending them with a blank line.
      if (in_card && skipping_base64) continue;
      return fail(line.number, "not a vCard line (no \":\")");
    }
    skipping_base64 = false;
    if (line.name == "begin") {
      line.value.erase(line.value.find_last_not_of(" \t") + 1);
      if (!SameName(line.value, "vcard")) return fail(line.number, "BEGIN:" + line.value + " is not a vCard");
      if (in_card) return fail(line.number, "BEGIN:VCARD inside a card that has not ended");
      in_card = true;
      person = Person{};
      person.line = line.number;
    } else if (line.name == "end") {
      if (!in_card) return fail(line.number, "END:VCARD without BEGIN:VCARD");
      in_card = false;
      take(person);
    } else if (!in_card) {
      return fail(line.number, "text outside BEGIN:VCARD ... END:VCARD");
    } else if (IsBase64(line)) {
      skipping_base64 = true;
    } else {
      TakeProperty(line, index, person);
    }
  }
  if (in_card) return fail(person.line, "the card that begins here has no END:VCARD");
  return result;
}
