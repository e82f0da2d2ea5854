// The data file's records built and decoded from the format alone (docs/file-formats.md).
#include "tests/support/data_records.h"

#include <algorithm>

#include "tests/support/trace_lines.h"

namespace {

// Builds contact records of a fixed size and reads them back, both driven by one table of field
// maxima. DataFileOf joins the records with nothing between them, so DecodeDataFile finds them by
// stepping a record's length at a time. The maxima stand in the order name, city, address, tel,
// which both loops rely on.
constexpr size_t kFieldMax[4] = {28, 22, 35, 15};
// Four length bytes and the maxima: 4 + 28 + 22 + 35 + 15 = 104.
constexpr size_t kRecordBytes = 104;

}  // namespace

void PrintTo(const TestContact& contact, std::ostream* out) {
  *out << "{" << Quoted(contact.name) << " " << Quoted(contact.city) << " " << Quoted(contact.address) << " "
       << Quoted(contact.tel) << "}";
}

std::string Record(std::string_view name, std::string_view city, std::string_view address,
                   std::string_view tel) {
  const std::string_view fields[4] = {name, city, address, tel};
  std::string record;
  for (int i = 0; i < 4; ++i) {
    const std::string_view field = fields[i].substr(0, kFieldMax[i]);
    record.push_back(static_cast<char>(field.size()));
    record.append(field);
    // A city of 5 characters gets 17 zero bytes, so the address still starts at byte 52.
    record.append(kFieldMax[i] - field.size(), '\0');
  }
  return record;
}

std::string Record(const TestContact& contact) {
  return Record(contact.name, contact.city, contact.address, contact.tel);
}

std::string DataFileOf(const std::vector<TestContact>& contacts) {
  std::string bytes;
  for (const TestContact& contact : contacts) bytes += Record(contact);
  return bytes;
}

std::vector<TestContact> DecodeDataFile(std::string_view bytes) {
  std::vector<TestContact> contacts;
  // With 250 bytes, records start at 0 and 104, and the last 42 bytes are left out.
  for (size_t start = 0; start + kRecordBytes <= bytes.size(); start += kRecordBytes) {
    std::string fields[4];
    size_t offset = start;
    for (int i = 0; i < 4; ++i) {
      // The cast keeps length bytes above 127 from becoming negative.
      const size_t length = std::min<size_t>(static_cast<unsigned char>(bytes[offset]), kFieldMax[i]);
      fields[i] = std::string(bytes.substr(offset + 1, length));
      offset += 1 + kFieldMax[i];
    }
    contacts.push_back({fields[0], fields[1], fields[2], fields[3]});
  }
  return contacts;
}
