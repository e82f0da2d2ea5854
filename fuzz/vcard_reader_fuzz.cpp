// Fuzz target of the vCard reader: any bytes are read without a fault, a damaged text gives no
// people, and every person read passes CheckPerson.
#include <cstdint>
#include <string_view>

#include "convert/vcard/vcard_reader.h"
#include "fuzz/person_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ReadResult read = ReadVcards(std::string_view(reinterpret_cast<const char*>(data), size));
  Check(read.error.empty() || read.people.empty());
  for (const Person& person : read.people) CheckPerson(person);
  return 0;
}
