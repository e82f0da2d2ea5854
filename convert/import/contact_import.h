// Adding the people read from other address books to the contact table, as Peoplex's add form
// would: appended after the contacts already there, a contact equal to one already in the table
// not added twice, nothing past the kMaxContacts-th. It works on values; the caller loads and
// saves.
#pragma once

#include <string>
#include <vector>

#include "convert/import/report_lines.h"
#include "convert/model/directory.h"
#include "convert/model/person.h"

struct ImportSource {
  std::string name;  // as the report shows it: the file name, or "-" for standard input
  std::vector<Person> people;
};

struct ImportReport {
  int read = 0;
  int added = 0;
  int duplicates = 0;
  int left_out = 0;   // the table was full
  int empty = 0;      // nothing of the four fields to take
  ReportLines lines;  // one per contact that was changed or not added
};

// Into the contact table, which is then set to the directory the people made.
ImportReport ImportPeople(const std::vector<ImportSource>& sources);

// The same, one person at a time as a reader hands them over, so that no input is ever held
// decoded.
void ImportPerson(Directory& directory, const std::string& source_name, const Person& person,
                  ImportReport& report);

// "Read 5 contacts: 3 added, 1 duplicate, 1 left out (the directory holds 300)."
std::string SummaryLine(const ImportReport& report);
