// The builds without libphonenumber: the rule alone.
#include <string>
#include <string_view>

#include "convert/numbers/phone_number.h"

bool UsesPhoneNumberLibrary() { return false; }
std::string SqueezedNumber(std::string_view number) { return SqueezedNumberByRule(number); }
std::string TelUri(std::string_view number) { return TelUriByRule(number); }
