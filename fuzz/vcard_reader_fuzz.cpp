// Fuzz target of the vCard reader: any bytes are read without a fault, what comes out is valid
// UTF-8, and every person read maps to a contact whose fields keep their maximum lengths.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "convert/contact_mapping.h"
#include "convert/text_encoding.h"
#include "convert/vcard_reader.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ReadResult read = ReadVcards(std::string_view(reinterpret_cast<const char*>(data), size));
  Check(read.error.empty() || read.people.empty());
  for (const Person& person : read.people) {
    Check(IsValidUtf8(person.family_name) && IsValidUtf8(person.given_name) &&
          IsValidUtf8(person.formatted_name));
    for (const PostalAddress& address : person.addresses)
      Check(IsValidUtf8(address.street) && IsValidUtf8(address.locality));
    for (const PhoneNumber& phone : person.phones) Check(IsValidUtf8(phone.number));
    const MappedContact mapped = MapPerson(person);
    Check(mapped.contact.Name.length <= NameText::kMaxLength &&
          mapped.contact.Tel.length <= TelText::kMaxLength);
  }
  return 0;
}
