// From a person of another address book to the four fields of a contact: which name, address and
// number are taken, and the text put into code page 437, transliterated and cut to each field's
// maximum. Every such change is described, so that the report can list it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/model/person.h"
#include "store/contact_table.h"

struct CodePageText {
  std::string bytes;  // code page 437
  bool transliterated = false;
  bool cut = false;
};

// A line break becomes ", " and any other control character a space; the code page's letters are
// kept and the others transliterated; the text is then cut to `max_length` characters.
CodePageText ToCodePageText(std::string_view utf8, int max_length);

// Code page 437 bytes as UTF-8.
std::string Utf8FromCodePage(std::string_view code_page_bytes);

struct MappedContact {
  Contact contact;
  std::vector<std::string> changes;  // e.g. `name transliterated, was "Dvořák"`
  bool empty = false;                // all four fields empty
};

// The address and the number the mapping takes: the preferred one, else the first; null when
// the person has none.
const PostalAddress* PreferredAddress(const Person& person);
const PhoneNumber* PreferredPhone(const Person& person);

// A number longer than the telephone field without its spaces, dots, dashes and brackets, which
// a dialled number does not need; a number that fits is kept as it is.
std::string FittedNumber(std::string_view number);

// Name: "Surname Given" from the structured name, else the formatted name. City and address: the
// locality and street (else the second address line) of the preferred address, else the first.
// Telephone: the preferred number, else the first, fitted as above before it is cut.
MappedContact MapPerson(const Person& person);

// The name as "Surname Given": the two parts joined by one space, or the one that is not empty.
std::string JoinedName(const std::string& family_name, const std::string& given_name);
