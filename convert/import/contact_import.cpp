// The import proper: each candidate contact is added to the directory by its one rule (not when
// an equal one is there or it is full), and every contact changed or not added is reported.
#include "convert/import/contact_import.h"

#include "convert/mapping/contact_mapping.h"
#include "convert/model/table_contacts.h"

namespace {

// Adds people to a Directory one at a time and counts what became of each. MapPerson makes the
// contact, Directory::Add decides, and its answer picks the counter and the report line.
// ImportPeople fills a Directory from the table and puts the result back once at the end;
// ImportPerson leaves the table to its caller.
std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Besides read, a call raises one of empty, duplicates, left_out and added, so those four sum to
// read.
void ImportPerson(Directory& directory, const std::string& source_name, const Person& person,
                  ImportReport& report) {
  ++report.read;
  const MappedContact mapped = MapPerson(person);
  const std::string where = source_name + ":" + std::to_string(person.line) + ": ";
  if (mapped.empty) {
    ++report.empty;
    report.lines.Add(where + "no name, city, address or telephone, not added");
    return;
  }
  const std::string who = "\"" + Utf8FromCodePage(mapped.contact.Name.View()) + "\"";
  switch (directory.Add(FieldsOf(mapped.contact))) {
    case Addition::AlreadyThere:
      ++report.duplicates;
      report.lines.Add(where + who + ": already in the directory, not added");
      return;
    case Addition::Full:
      ++report.left_out;
      report.lines.Add(where + who + ": not added, " + FullDirectoryText() + " contacts");
      return;
    case Addition::Added:
      ++report.added;
      break;
  }
  // Only an added contact gets this far; one whose mapping changed nothing leaves no line in the
  // report.
  if (mapped.changes.empty()) return;
  std::string line = where + who + ": " + mapped.changes[0];
  for (size_t i = 1; i < mapped.changes.size(); ++i) line += "; " + mapped.changes[i];
  report.lines.Add(line);
}

ImportReport ImportPeople(const std::vector<ImportSource>& sources) {
  ImportReport report;
  // One directory serves all the sources, so a contact in the second file is recognised as a
  // duplicate of one in the first.
  Directory directory(TableContacts());
  for (const ImportSource& source : sources) {
    for (const Person& person : source.people) ImportPerson(directory, source.name, person, report);
  }
  SetTableContacts(directory.Contacts());
  return report;
}

std::string SummaryLine(const ImportReport& report) {
  // The read and added counts are given even at zero; the other three appear only when above zero.
  std::string line =
      "Read " + Plural(report.read, "contact", "contacts") + ": " + std::to_string(report.added) + " added";
  if (report.duplicates > 0) line += ", " + Plural(report.duplicates, "already there", "already there");
  if (report.left_out > 0)
    line += ", " + std::to_string(report.left_out) + " left out (" + FullDirectoryText() + ")";
  if (report.empty > 0) line += ", " + std::to_string(report.empty) + " empty";
  return line + ".";
}
