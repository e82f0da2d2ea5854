// The import proper: each candidate contact is compared with every position of the table, then
// appended unless it is already there or the table is full.
#include "convert/import/contact_import.h"

#include "convert/mapping/contact_mapping.h"
#include "store/contact_table.h"

namespace {

bool EqualsOneInTheTable(const Contact& candidate) {
  for (int position = 1; position <= Count; ++position) {
    if (ContactAt(ContactTable, position) == candidate) return true;
  }
  return false;
}

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void ImportPerson(const std::string& source_name, const Person& person, ImportReport& report) {
  ++report.read;
  const MappedContact mapped = MapPerson(person);
  const std::string where = source_name + ":" + std::to_string(person.line) + ": ";
  if (mapped.empty) {
    ++report.empty;
    report.lines.Add(where + "no name, city, address or telephone, not added");
    return;
  }
  const std::string who = "\"" + Utf8FromCodePage(mapped.contact.Name.View()) + "\"";
  std::string outcome;
  if (EqualsOneInTheTable(mapped.contact)) {
    ++report.duplicates;
    outcome = "already in the directory, not added";
  } else if (Count >= kMaxContacts) {
    ++report.left_out;
    outcome = "not added, the directory holds 300 contacts";
  } else {
    Count = static_cast<int16_t>(Count + 1);
    PutContact(ContactTable, Count, mapped.contact);
    ++report.added;
  }
  if (!outcome.empty()) {
    report.lines.Add(where + who + ": " + outcome);
    return;
  }
  if (mapped.changes.empty()) return;
  std::string line = where + who + ": " + mapped.changes[0];
  for (size_t i = 1; i < mapped.changes.size(); ++i) line += "; " + mapped.changes[i];
  report.lines.Add(line);
}

ImportReport ImportPeople(const std::vector<ImportSource>& sources) {
  ImportReport report;
  for (const ImportSource& source : sources) {
    for (const Person& person : source.people) ImportPerson(source.name, person, report);
  }
  return report;
}

std::string SummaryLine(const ImportReport& report) {
  std::string line =
      "Read " + Plural(report.read, "contact", "contacts") + ": " + std::to_string(report.added) + " added";
  if (report.duplicates > 0) line += ", " + Plural(report.duplicates, "already there", "already there");
  if (report.left_out > 0)
    line += ", " + std::to_string(report.left_out) + " left out (the directory holds 300)";
  if (report.empty > 0) line += ", " + std::to_string(report.empty) + " empty";
  return line + ".";
}
