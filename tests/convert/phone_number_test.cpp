// Telephone numbers squeezed into the field, written as tel: URIs and told when they fill the
// field: every case both through libphonenumber (where linked) and through the rule the builds
// without it use, which must agree.
#include "convert/numbers/phone_number.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Way {
  const char* name;
  std::string (*squeezed)(std::string_view);
  std::string (*tel_uri)(std::string_view);
};
const Way kWays[] = {{"this build's", SqueezedNumber, TelUri},
                     {"the rule's", SqueezedNumberByRule, TelUriByRule}};

TEST(PhoneNumber, ALongNumberIsSqueezedIntoTheField) {
  struct Case {
    const char* number;
    const char* squeezed;
  };
  const Case cases[] = {
      // International numbers become E.164, without the trunk prefix written as "(0)".
      {"+49 (0)89 123 45 67", "+49891234567"},
      {"+49 (0) 30 1234 5678", "+493012345678"},
      {"+44 (0)20 7946 0958", "+442079460958"},
      {"+1 (415) 555-2671", "+14155552671"},
      {"+420 602 123 456", "+420602123456"},
      {"+7 495 123-45-67", "+74951234567"},
      {" +49 800 7654321 ", "+498007654321"},
      // Italian numbers keep their 0.
      {"+39 (0)6 1234 5678", "+390612345678"},
      // One that fits is left as it is.
      {"+49 89 1234567", "+49 89 1234567"},
      {"02 123", "02 123"},
      {"+49 171 234 56 ", "+49 171 234 56 "},
      // National numbers, extensions, letters and what cannot be read keep today's rule.
      {"089 / 123 45 67 - 89", "089/123456789"},
      {"+49 89 1234 ext. 56", "+49891234ext56"},
      {"+49 abc def ghi jkl", "+49abcdefghijkl"},
      {"(0)89 [123] 45.67.8", "08912345678"},
  };
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    for (const Case& c : cases) EXPECT_EQ(way.squeezed(c.number), c.squeezed) << c.number;
  }
}

TEST(PhoneNumber, TelUrisHaveHyphensAndNoSpaces) {
  struct Case {
    const char* number;
    const char* uri;
  };
  const Case cases[] = {
      {"+49 800 7654321", "tel:+49-800-7654321"},
      {"+1 (415) 555-2671", "tel:+1-415-555-2671"},
      {"+44 20 7946 0958", "tel:+44-20-7946-0958"},
      {"+420 602 123 456", "tel:+420-602-123-456"},
      {"+7 495 123-45-67", "tel:+7-495-123-45-67"},
      {"+49 800 7654321   ", "tel:+49-800-7654321"},
      {"02 123", "tel:02-123"},
      {"  0171 / 234 56 99 ", "tel:0171-234-56-99"},
      {"*31# 0800", "tel:*31#-0800"},
  };
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    for (const Case& c : cases) EXPECT_EQ(way.tel_uri(c.number), c.uri) << c.number;
  }
}

TEST(PhoneNumber, ANumberForACardHasNoSpacesAtItsEndsAndOneFillingTheFieldIsTold) {
  struct Case {
    const char* number;
    const char* for_card;
    bool fills_the_field;
  };
  const Case cases[] = {
      {"+49 171 234 56 ", "+49 171 234 56", true},
      {"+49 171 2345699", "+49 171 2345699", true},
      {"+49 171 234569", "+49 171 234569", false},
      {"  02 123  ", "02 123", false},
      {"", "", false},
      {"0800 ТАКСИ 12345", "0800 ТАКСИ 12345", true},  // characters, not bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberForCard(c.number), c.for_card) << c.number;
    EXPECT_EQ(FillsTheField(c.number), c.fills_the_field) << c.number;
  }
}

}  // namespace
