// Writing positions 1..Count of the contact table as vCard 3.0 or as CSV, both in UTF-8. The
// reverse of the import's rules, so that an export imported into an empty file gives the same
// file back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/vcard/content_line.h"  // FoldedLine

// One card per contact: UID (the contact's entry of `uids`, position 1 first; none when missing),
// N (surname and given name by the rule of vcard_card.h), FN (given name first), one ADR with
// street and locality, one TEL; CR LF line ends and lines folded at 75 octets, never inside a
// character.
std::string VcardFromTable(const std::vector<std::string>& uids = {});

// A header row "Name,City,Address,Tel" and one row per contact, as RFC 4180 writes them.
std::string CsvFromTable();
