// The numbers read by libphonenumber: only international ones, since a card does not say which
// country a national number belongs to. A number it cannot read, or one with an extension (which
// E.164 has no room for), is left to the rule.
#include <phonenumbers/phonenumberutil.h>

#include <string>
#include <string_view>

#include "convert/numbers/phone_number.h"

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// The region code libphonenumber takes for "none": only numbers with "+" can be read.
constexpr const char* kNoRegion = "ZZ";

bool ReadInternational(std::string_view number, PhoneNumber* read) {
  const std::string trimmed = NumberForCard(number);
  if (trimmed.empty() || trimmed[0] != '+') return false;
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  return util.Parse(trimmed, kNoRegion, read) == PhoneNumberUtil::NO_PARSING_ERROR &&
         util.IsPossibleNumber(*read);
}

}  // namespace

bool UsesPhoneNumberLibrary() { return true; }

std::string SqueezedNumber(std::string_view number) {
  if (CharacterCount(number) <= kNumberFieldLength) return std::string(number);
  PhoneNumber read;
  if (!ReadInternational(number, &read) || read.has_extension()) return SqueezedByDroppingGaps(number);
  std::string squeezed;
  PhoneNumberUtil::GetInstance()->Format(read, PhoneNumberUtil::E164, &squeezed);
  return squeezed;
}

std::string TelUri(std::string_view number) {
  PhoneNumber read;
  if (!ReadInternational(number, &read)) return TelUriByRule(number);
  std::string uri;
  PhoneNumberUtil::GetInstance()->Format(read, PhoneNumberUtil::RFC3966, &uri);
  return uri;
}
