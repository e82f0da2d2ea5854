// What every fuzz target of a reader checks of each person read: its texts are valid UTF-8, and
// it maps to a contact whose fields keep their maximum lengths. A breach aborts, which libFuzzer
// and the replay both report as a crash.
#pragma once

#include <cstdlib>

#include "convert/mapping/contact_mapping.h"
#include "convert/model/person.h"
#include "convert/model/text_encoding.h"

inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline void CheckPerson(const Person& person) {
  Check(IsValidUtf8(person.family_name) && IsValidUtf8(person.given_name) &&
        IsValidUtf8(person.formatted_name));
  for (const PostalAddress& address : person.addresses) {
    Check(IsValidUtf8(address.street) && IsValidUtf8(address.extended) && IsValidUtf8(address.locality));
  }
  for (const PhoneNumber& phone : person.phones) Check(IsValidUtf8(phone.number));
  const MappedContact mapped = MapPerson(person);
  Check(mapped.contact.Name.length <= NameText::kMaxLength &&
        mapped.contact.City.length <= CityText::kMaxLength &&
        mapped.contact.Address.length <= AddressText::kMaxLength &&
        mapped.contact.Tel.length <= TelText::kMaxLength);
}
