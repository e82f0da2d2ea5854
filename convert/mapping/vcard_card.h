// One vCard as a file of a vCard folder holds it: read into the four fields, written new, or
// rewritten so that only the lines the four fields come from change and every other line keeps
// its bytes. The name rule that both the export and the sync write lives here as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/model/contact_fields.h"
#include "convert/model/person.h"
#include "convert/vcard/content_line.h"

struct CardRead {
  std::string error;  // empty when the text is one readable card
  std::string uid;    // empty when the card has none
  Person person;
  ContactFields fields;              // as the import maps the card
  std::vector<std::string> changes;  // what the mapping cut or transliterated
  std::vector<ContentLine> lines;    // every line of the card, as the reader split them
};

CardRead ReadCard(std::string_view bytes);

// The stored name "Surname Given" as the card's surname and given name: the given name is the
// last word, the surname every word before it ("García López Ana": "García López" and "Ana").
// Joining them with one space gives the stored name back; a name with no inner space is all
// surname. `keep_surname`, when the name still begins with it and a space, stays the surname.
void SplitName(std::string_view name, std::string& family_name, std::string& given_name,
               std::string_view keep_surname = {});

// The name as people read it, given name first ("Ana García López"): what FN holds.
std::string DisplayName(const std::string& family_name, const std::string& given_name);

// A vCard 3.0 of the four fields (UTF-8, CR LF, folded at 75 octets). `rev` is left out when empty.
std::string NewCard(const ContactFields& fields, const std::string& uid, const std::string& rev = {});

// The card (`bytes` as `card` read them) with the fields that differ between `was` and `now`
// written into the lines they come from (the name into N and FN, city and address into the chosen ADR, the
// number into the chosen TEL), a line added where the card has none, and REV set to `rev`. Every other line,
// and the line ends the card uses, stay as they were.
std::string RewrittenCard(std::string_view bytes, const CardRead& card, const ContactFields& was,
                          const ContactFields& now, const std::string& rev);

// What the card holds beyond the four fields, as a person would list it: "a photo, 2 e-mails, a
// note, a birthday, 1 other number"; empty when nothing.
std::string CardExtras(const CardRead& card);

// "20261225T161500Z": the time now, in UTC, as REV writes it.
std::string RevisionNow();
