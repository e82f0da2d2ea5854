// Fuzz target of the CSV reader: any bytes are read without a fault, with and without a given
// header; what comes out is valid UTF-8 and maps to a contact.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "convert/contact_mapping.h"
#include "convert/csv_reader.h"
#include "convert/text_encoding.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void ReadAndMap(std::string_view text, std::string_view header) {
  const ReadResult read = ReadCsv(text, header);
  Check(read.error.empty() || read.people.empty());
  for (const Person& person : read.people) {
    Check(IsValidUtf8(person.formatted_name) && IsValidUtf8(person.family_name) &&
          IsValidUtf8(person.given_name));
    for (const PostalAddress& address : person.addresses)
      Check(IsValidUtf8(address.street) && IsValidUtf8(address.locality));
    MapPerson(person);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReadAndMap(text, {});
  ReadAndMap(
      text, "Name,Given Name,Family Name,Phone 1 - Type,Phone 1 - Value,Home Street,Home City,Primary Phone");
  return 0;
}
