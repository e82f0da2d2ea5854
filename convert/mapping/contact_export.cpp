// The exporters. A card is written as the sync writes a new one (vcard_card.h), so that the
// export and the folder agree on the name rule and the UIDs.
#include "convert/mapping/contact_export.h"

#include "convert/mapping/contact_mapping.h"
#include "convert/mapping/vcard_card.h"
#include "convert/model/table_contacts.h"
#include "store/contact_table.h"

namespace {

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string VcardFromTable(const std::vector<std::string>& uids) {
  std::string out;
  for (int p = 1; p <= Count; ++p) {
    out += NewCard(FieldsOf(ContactAt(ContactTable, p)),
                   static_cast<size_t>(p) <= uids.size() ? uids[static_cast<size_t>(p) - 1] : std::string());
  }
  return out;
}

std::string CsvFromTable() {
  std::string out = "Name,City,Address,Tel\r\n";
  for (int p = 1; p <= Count; ++p) {
    out += CsvField(Utf8FromCodePage(ContactTable.Names[p].View())) + ",";
    out += CsvField(Utf8FromCodePage(ContactTable.Cities[p].View())) + ",";
    out += CsvField(Utf8FromCodePage(ContactTable.Addresses[p].View())) + ",";
    out += CsvField(Utf8FromCodePage(ContactTable.Tels[p].View())) + "\r\n";
  }
  return out;
}
