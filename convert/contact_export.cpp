// The exporters. The name is split at its first space that has text on both sides, so that
// joining surname and given name with one space gives the stored name back, leading, trailing
// and doubled spaces included.
#include "convert/contact_export.h"

#include "convert/contact_mapping.h"
#include "store/contact_table.h"

namespace {

// Turns the contact table into vCard 3.0 or CSV text in one pass over positions 1 to Count, each
// field going through Utf8FromPage first. For a vCard, values are escaped before the separating
// semicolons are put in, and folding comes last because it counts the octets of the finished line.
// CSV needs only quoting, field by field. Both exporters read the shared table without changing it
// and return the whole text.
constexpr size_t kLineOctets = 75;

std::string EscapedText(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\' || c == ',' || c == ';') escaped += '\\';
    if (c == '\n') {
      escaped += "\\n";
      continue;
    }
    escaped += c;
  }
  return escaped;
}

// The search starts at index 1, so a leading space stays in the family name: "  Bob" splits into "
// " and "Bob". When no such space has text after it, the whole name becomes the family name.
void SplitName(const std::string& name, std::string& family_name, std::string& given_name) {
  const size_t space = name.find(' ', 1);
  if (space == std::string::npos || space + 1 >= name.size()) {
    family_name = name;
    given_name.clear();
    return;
  }
  family_name = name.substr(0, space);
  given_name = name.substr(space + 1);
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

bool IsUtf8Follower(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// Each cut moves back from the limit to the start of a UTF-8 character: if a two-byte character
// fills octets 75 and 76, the first piece takes 74. A line of 150 ASCII octets gives pieces of 75,
// 74 and 1.
std::string FoldedLine(std::string_view line) {
  std::string folded;
  size_t room = kLineOctets;
  while (line.size() > room) {
    size_t cut = room;
    while (cut > 0 && IsUtf8Follower(line[cut])) --cut;
    folded.append(line.substr(0, cut));
    folded += "\r\n ";
    line.remove_prefix(cut);
    room = kLineOctets - 1;  // the space that opens a continuation line counts
  }
  folded.append(line);
  folded += "\r\n";
  return folded;
}

std::string VcardFromTable() {
  std::string out;
  for (int p = 1; p <= Count; ++p) {
    const std::string name = Utf8FromPage(ContactTable.Names[p].View());
    const std::string city = Utf8FromPage(ContactTable.Cities[p].View());
    const std::string address = Utf8FromPage(ContactTable.Addresses[p].View());
    const std::string tel = Utf8FromPage(ContactTable.Tels[p].View());
    std::string family_name;
    std::string given_name;
    SplitName(name, family_name, given_name);
    out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    out += FoldedLine("N:" + EscapedText(family_name) + ";" + EscapedText(given_name) + ";;;");
    out += FoldedLine("FN:" + EscapedText(name));
    if (!city.empty() || !address.empty()) {
      // The two empty components before the address and the three after the city keep the seven
      // positions of an ADR value, with the street third and the locality fourth.
      out += FoldedLine("ADR:;;" + EscapedText(address) + ";" + EscapedText(city) + ";;;");
    }
    if (!tel.empty()) out += FoldedLine("TEL:" + EscapedText(tel));
    out += "END:VCARD\r\n";
  }
  return out;
}

std::string CsvFromTable() {
  // ColumnFor knows these four names, so ReadCsv finds the columns of this export.
  std::string out = "Name,City,Address,Tel\r\n";
  for (int p = 1; p <= Count; ++p) {
    out += CsvField(Utf8FromPage(ContactTable.Names[p].View())) + ",";
    out += CsvField(Utf8FromPage(ContactTable.Cities[p].View())) + ",";
    out += CsvField(Utf8FromPage(ContactTable.Addresses[p].View())) + ",";
    out += CsvField(Utf8FromPage(ContactTable.Tels[p].View())) + "\r\n";
  }
  return out;
}
