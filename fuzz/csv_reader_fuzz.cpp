// Fuzz target of the CSV reader: any bytes are read without a fault, with the file's own header
// and with a given one; a damaged text gives no people, and every person read passes CheckPerson.
#include <cstdint>
#include <string_view>

#include "convert/csv/csv_reader.h"
#include "fuzz/person_check.h"

namespace {

constexpr std::string_view kGivenHeader =
    "Name,Given Name,Family Name,Phone 1 - Type,Phone 1 - Value,Home Street,Home City,Primary Phone";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string_view header : {std::string_view(), kGivenHeader}) {
    const ReadResult read = ReadCsv(text, header);
    Check(read.error.empty() || read.people.empty());
    for (const Person& person : read.people) CheckPerson(person);
  }
  return 0;
}
