// The mapping rules and the conversion of text into code page 437. The preference rank decides
// between addresses and between numbers; among equal ranks the first one wins.
#include "convert/mapping/contact_mapping.h"

#include <algorithm>

#include "convert/numbers/phone_number.h"
#include "platform/text/code_page_437.h"
#include "platform/text/latin_transliteration.h"

namespace {

// Turns a person into a contact by choosing one name, address and number and fitting each to its
// field. MapPerson makes the choices, with Preferred picking the lowest rank; the strict
// comparison keeps the first of equals, and an empty list gives null. TakeField passes each text
// through ToCodePageText, stores the bytes and records in words what was altered. Utf8FromCodePage
// goes the other way, for output.
template <typename Entry>
const Entry* Preferred(const std::vector<Entry>& entries) {
  const Entry* best = nullptr;
  for (const Entry& entry : entries) {
    if (best == nullptr || entry.rank < best->rank) best = &entry;
  }
  return best;
}

// A non-empty `original` is the text before it was squeezed, and the change then quotes it instead
// of `utf8`. "+49 (0)89 123 45 67" squeezed to "+49891234567" fits in 15 characters, so the change
// reads: telephone without spaces and punctuation, was "+49 (0)89 123 45 67".
template <int N>
void TakeField(const char* field_name, std::string_view utf8, BoundedText<N>& field,
               std::vector<std::string>& changes, std::string_view original = {}) {
  const CodePageText text = ToCodePageText(utf8, N);
  field.Assign(text.bytes);
  const bool fitted = !original.empty() && original != utf8;
  if (!text.transliterated && !text.cut && !fitted) return;
  std::string change = field_name;
  if (fitted) change += " without spaces and punctuation";
  if (fitted && (text.transliterated || text.cut)) change += ",";
  if (text.transliterated) change += " transliterated";
  if (text.transliterated && text.cut) change += " and";
  if (text.cut) change += " cut to " + std::to_string(N) + " characters";
  changes.push_back(change + ", was \"" + std::string(fitted ? original : utf8) + "\"");
}

// Covers the range below the space, and 0x7F up to 0x9F; 0xA0, the no-break space, is not a
// control character.
bool IsControl(uint32_t code_point) { return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0); }

}  // namespace

const PostalAddress* PreferredAddress(const Person& person) { return Preferred(person.addresses); }
const PhoneNumber* PreferredPhone(const Person& person) { return Preferred(person.phones); }

std::string FittedNumber(std::string_view number) { return SqueezedNumber(number); }

CodePageText ToCodePageText(std::string_view utf8, int max_length) {
  // Line breaks and other control characters first, as UTF-8; then the letters.
  std::string text;
  bool outside_the_code_page = false;
  const int size = static_cast<int>(utf8.size());
  for (int at = 0; at < size;) {
    const int start = at;
    const uint32_t code_point = NextUtf8CodePoint(utf8.data(), size, &at);
    // Skipping the CR leaves the LF to write the separator, so "a\r\nb" gives "a, b" and not "a, ,
    // b".
    if (code_point == '\r' && at < size && utf8[at] == '\n') continue;  // CR LF is one break
    if (code_point == '\n' || code_point == '\r') {
      text += ", ";
    } else if (IsControl(code_point)) {
      text += ' ';
    } else {
      // One such character is enough to send the whole text through the transliteration below.
      if (Cp437FromUnicode(code_point) == 0) outside_the_code_page = true;
      text.append(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(at - start)));
    }
  }
  CodePageText result;
  // Larger than the text because one letter may become several Latin ones; `used` then trims it to
  // what was written.
  std::string page(text.size() * 4 + 16, '\0');
  int used = 0;
  if (outside_the_code_page) {
    // Letters of other scripts as Latin ones, the code page's own kept.
    used = LatinTransliteration(text.data(), static_cast<int>(text.size()), page.data(),
                                static_cast<int>(page.size()));
    result.transliterated = true;
  } else {
    for (int at = 0; at < static_cast<int>(text.size());)
      page[static_cast<size_t>(used++)] = static_cast<char>(
          Cp437FromUnicode(NextUtf8CodePoint(text.data(), static_cast<int>(text.size()), &at)));
  }
  page.resize(static_cast<size_t>(used));
  // Measured after the transliteration, which can lengthen the text. A byte is a character here,
  // so cutting at max_length cannot split one: 20 bytes with a limit of 15 keep the first 15.
  result.cut = used > max_length;
  result.bytes = page.substr(0, static_cast<size_t>(std::min(used, max_length)));
  return result;
}

std::string Utf8FromCodePage(std::string_view code_page_bytes) {
  // Three bytes are enough for each character, since all of code page 437 lies in Unicode's basic
  // plane.
  std::string utf8(code_page_bytes.size() * 3, '\0');
  const int used =
      Utf8FromCp437(reinterpret_cast<const uint8_t*>(code_page_bytes.data()),
                    static_cast<int>(code_page_bytes.size()), utf8.data(), static_cast<int>(utf8.size()));
  utf8.resize(static_cast<size_t>(used));
  return utf8;
}

std::string JoinedName(const std::string& family_name, const std::string& given_name) {
  if (family_name.empty()) return given_name;
  if (given_name.empty()) return family_name;
  return family_name + " " + given_name;
}

// The formatted name is used only when both structured parts are empty. `empty` is judged on the
// stored fields, after conversion, not on what the person held.
MappedContact MapPerson(const Person& person) {
  MappedContact mapped;
  std::string name = JoinedName(person.family_name, person.given_name);
  if (name.empty()) name = person.formatted_name;
  TakeField("name", name, mapped.contact.Name, mapped.changes);
  if (const PostalAddress* address = Preferred(person.addresses)) {
    TakeField("city", address->locality, mapped.contact.City, mapped.changes);
    TakeField("address", address->street.empty() ? address->extended : address->street,
              mapped.contact.Address, mapped.changes);
  }
  if (const PhoneNumber* phone = Preferred(person.phones)) {
    // The squeezed number is a temporary that lives until this statement ends, so TakeField may
    // view it but must not keep the view.
    TakeField("telephone", FittedNumber(phone->number), mapped.contact.Tel, mapped.changes, phone->number);
  }
  const Contact& c = mapped.contact;
  mapped.empty = c.Name.length == 0 && c.City.length == 0 && c.Address.length == 0 && c.Tel.length == 0;
  return mapped;
}
