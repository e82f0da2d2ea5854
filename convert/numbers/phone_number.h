// Telephone numbers between cards and the 15-character field: squeezed to fit, written as tel:
// URIs, and told when they fill the field. With libphonenumber where the build links it (the
// native one); elsewhere (the page, Windows) by the rule of phone_number_rule.cpp, which gives the
// same results for numbers written in their country's usual grouping.
#pragma once

#include <string>
#include <string_view>

constexpr int kNumberFieldLength = 15;

// The number for the field: unchanged when it fits. A longer international number ("+" and the
// country code) becomes its E.164 form, the trunk prefix written as "(0)" dropped
// ("+49 (0)89 123 45 67" gives "+49891234567"); any other (a national number, one with an
// extension or letters, one that cannot be read) loses its spaces, dots, hyphens, parentheses,
// brackets and tabs. The result may still be too long.
std::string SqueezedNumber(std::string_view number);

// The number as an RFC 3966 URI: an international number grouped by hyphens ("+49 800 7654321"
// gives "tel:+49-800-7654321"); a national one keeps its own grouping with hyphens for spaces, and
// has no phone-context, which a card cannot know. Never a space.
std::string TelUri(std::string_view number);

// The number as a card's TEL value: without the spaces a fixed-length field leaves at either end.
std::string NumberForCard(std::string_view number);

// Whether the number takes all of the field's characters, so that it may have been cut when typed.
bool FillsTheField(std::string_view number);

// Whether SqueezedNumber and TelUri use libphonenumber in this build.
bool UsesPhoneNumberLibrary();

// The rule alone, as the builds without libphonenumber use it.
std::string SqueezedNumberByRule(std::string_view number);
std::string TelUriByRule(std::string_view number);

// Both ways' last resort: the number without spaces, dots, hyphens, parentheses, brackets and tabs.
std::string SqueezedByDroppingGaps(std::string_view number);
// The number's length in characters (its UTF-8 bytes that start one).
int CharacterCount(std::string_view utf8);
