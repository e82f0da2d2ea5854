// The CSV reader: RFC 4180 fields first, then one role for each header column. Google numbers
// its groups ("Phone 1 - Value", "Address 2 - City") and marks the primary one with "* " in the
// group's type; Outlook names them ("Home Street", "Business Phone") and has a "Primary Phone".
// Groups keep the order of their first column, which is what "the first" means below.
#include "convert/csv/csv_reader.h"

#include <algorithm>
#include <functional>
#include <map>

#include "convert/model/text_encoding.h"

namespace {

// Turns CSV text into Person values in two layers. SplitCsv walks the characters once and hands
// over each row as it ends; the first row, or a header given by the caller, goes through
// ColumnFor, which fixes a role and a group for each column. PersonFromRow then reads the later
// rows by those roles, gathering cells with the same group name into one address or number. The
// versions that return collections are wrappers round the ones that take a callback. With a
// callback, an error found late in the text comes after earlier people were already handed over.
enum class Role {
  Skip,
  FormattedName,
  GivenName,
  FamilyName,
  Street,
  ExtendedStreet,
  Locality,
  AddressType,
  Number,
  NumberType,
};

struct Column {
  Role role = Role::Skip;
  std::string group;  // which address or number this column belongs to
  int rank = kNotPreferred;
};

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// "phone 1 - value" gives group "phone 1" and part "value".
bool SplitNumberedGroup(const std::string& name, std::string& group, std::string& part) {
  // For "phone 1 - value" the separator is at index 7, so the part starts at 10. Once a separator
  // is found both outputs are written, even when the result is false.
  const size_t dash = name.find(" - ");
  if (dash == std::string::npos) return false;
  group = name.substr(0, dash);
  part = name.substr(dash + 3);
  return group.rfind("phone ", 0) == 0 || group.rfind("address ", 0) == 0;
}

Column ColumnFor(std::string_view header_text) {
  const std::string name = AsciiLower(Trimmed(header_text));
  if (name == "name" || name == "full name" || name == "display name") return {Role::FormattedName, ""};
  if (name == "given name" || name == "first name") return {Role::GivenName, ""};
  if (name == "family name" || name == "last name" || name == "surname") return {Role::FamilyName, ""};
  // The four fields of our own export.
  if (name == "city") return {Role::Locality, "address"};
  if (name == "address") return {Role::Street, "address"};
  if (name == "tel" || name == "telephone" || name == "phone") return {Role::Number, "phone", kNotPreferred};
  std::string group;
  std::string part;
  if (SplitNumberedGroup(name, group, part)) {
    if (group.rfind("phone ", 0) == 0) {
      if (part == "value") return {Role::Number, group, kNotPreferred};
      if (part == "type" || part == "label") return {Role::NumberType, group};
      return {};
    }
    if (part == "street") return {Role::Street, group};
    if (part == "extended address") return {Role::ExtendedStreet, group};
    if (part == "city") return {Role::Locality, group};
    if (part == "type" || part == "label") return {Role::AddressType, group};
    return {};
  }
  // Outlook: "Business Street", "Home Street 2", "Other City", "Mobile Phone", "Primary Phone".
  for (const char* kind : {"business ", "home ", "other "}) {
    if (name.rfind(kind, 0) != 0) continue;
    // The kind includes its space, so "home street 2" leaves "street 2" and joins the group "home
    // address". "home phone" matches none of the three tests and goes on to the phone rule below.
    const std::string rest = name.substr(std::string_view(kind).size());
    const std::string address_group = std::string(kind) + "address";
    if (rest == "street") return {Role::Street, address_group};
    if (rest == "street 2" || rest == "street 3") return {Role::ExtendedStreet, address_group};
    if (rest == "city") return {Role::Locality, address_group};
  }
  if (EndsWith(name, " phone") || EndsWith(name, " phone 2")) {
    // The whole name is the group, which keeps "business phone" and "business phone 2" apart as
    // two numbers.
    return {Role::Number, name, name == "primary phone" ? kMostPreferred : kNotPreferred};
  }
  return {};
}

// Google puts several values in one cell as "a ::: b"; the first is the one it shows first.
std::string FirstOfCell(const std::string& cell) {
  const size_t separator = cell.find(" ::: ");
  return separator == std::string::npos ? cell : cell.substr(0, separator);
}

void AppendLine(std::string& text, const std::string& more) {
  if (more.empty()) return;
  text += text.empty() ? more : "\n" + more;
}

Person PersonFromRow(const std::vector<Column>& columns, const CsvRow& row) {
  Person person;
  person.line = row.line;
  // Groups in the order of their first column, so that "first" means the same as in the header.
  std::vector<std::string> group_order;
  std::map<std::string, PostalAddress> addresses;
  std::map<std::string, PhoneNumber> phones;
  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& column = columns[i];
    if (column.role == Role::Skip) continue;
    // A row may be shorter than the header; its lacking cells count as empty. Fields past the last
    // header column are not looked at.
    const std::string cell = i < row.fields.size() ? row.fields[i] : std::string();
    // The group is noted even when its cell is empty, so the order follows the header and is the
    // same for every row.
    if (!column.group.empty() &&
        std::find(group_order.begin(), group_order.end(), column.group) == group_order.end()) {
      group_order.push_back(column.group);
    }
    switch (column.role) {
      case Role::FormattedName:
        person.formatted_name = cell;
        break;
      case Role::GivenName:
        person.given_name = cell;
        break;
      case Role::FamilyName:
        person.family_name = cell;
        break;
      case Role::Street:
        AppendLine(addresses[column.group].street, FirstOfCell(cell));
        break;
      case Role::ExtendedStreet:
        AppendLine(addresses[column.group].extended, FirstOfCell(cell));
        break;
      case Role::Locality:
        addresses[column.group].locality = FirstOfCell(cell);
        break;
      case Role::AddressType:
        if (cell.rfind("* ", 0) == 0) addresses[column.group].rank = kMostPreferred;
        break;
      case Role::Number:
        phones[column.group].number = FirstOfCell(cell);
        // The type column may stand before the value column and have set the rank already, so the
        // ranks are compared instead of overwritten.
        phones[column.group].rank = std::min(phones[column.group].rank, column.rank);
        break;
      case Role::NumberType:
        if (cell.rfind("* ", 0) == 0) phones[column.group].rank = kMostPreferred;
        break;
      case Role::Skip:
        break;
    }
  }
  // The maps sort by key and would put "phone 10" before "phone 2", so the output follows
  // group_order. A group that got only a type and no text is dropped here.
  for (const std::string& group : group_order) {
    const auto address = addresses.find(group);
    if (address != addresses.end() && !(address->second.street.empty() && address->second.extended.empty() &&
                                        address->second.locality.empty())) {
      person.addresses.push_back(address->second);
    }
    const auto phone = phones.find(group);
    if (phone != phones.end() && !phone->second.number.empty()) person.phones.push_back(phone->second);
  }
  return person;
}

}  // namespace

CsvRows SplitCsv(std::string_view text) {
  CsvRows result;
  if (!SplitCsv(
          text, [&result](CsvRow& row) { result.rows.push_back(std::move(row)); }, result.error_line,
          result.error)) {
    // Rows split before the damage are thrown away, so a caller sees either all the rows or an
    // error.
    result.rows.clear();
  }
  return result;
}

// Outside quotes a comma ends a field and a line break ends a row; inside them both are text. The
// callback may move from the row it is given, since end_row replaces it afterwards.
bool SplitCsv(std::string_view text, const std::function<void(CsvRow&)>& take, int& error_line,
              std::string& error) {
  CsvRow row;
  row.line = 1;
  std::string field;
  bool quoted = false;       // inside a quoted field
  bool after_quote = false;  // right after a quoted field's closing quote
  int line = 1;
  int quote_line = 0;
  auto end_field = [&] {
    row.fields.push_back(std::move(field));
    // A moved-from string has no certain content, and the test for an opening quote relies on an
    // empty field.
    field.clear();
    after_quote = false;
  };
  auto end_row = [&] {
    end_field();
    // A line holding only "" also counts as blank, but a lone comma makes two empty fields and is
    // a row.
    const bool blank = row.fields.size() == 1 && row.fields[0].empty();
    if (!blank) take(row);
    row = CsvRow{};
    row.line = line;
  };
  auto fail = [&](int at_line, const char* message) {
    error_line = at_line;
    error = message;
    return false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A line break is CR LF, LF or a lone CR.
    const bool line_break = c == '\n' || c == '\r';
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
        after_quote = true;
      } else if (line_break) {
        field += '\n';  // part of the field, kept as one LF
        ++line;
      } else {
        field += c;
      }
    } else if (c == ',') {
      end_field();
    } else if (line_break) {
      // Counted before end_row, which stamps the next row with this number.
      ++line;
      end_row();
    } else if (after_quote) {
      // After a closing quote only a comma or a line break may follow, and both were handled
      // above: "a"b ends the split here.
      return fail(line, "text after the closing quote of a field");
    } else if (c == '"' && field.empty()) {
      // Only a quote at the start of a field opens quoting; in a"b it is kept as text by the
      // branch below.
      quoted = true;
      quote_line = line;
    } else {
      field += c;
    }
  }
  // Names the line of the opening quote, since by now the line count has run to the end of the
  // text.
  if (quoted) return fail(quote_line, "the quoted field that begins here has no closing quote");
  // Takes a last row that has no line break. After a final line break all three tests are false
  // and no extra row appears.
  if (!row.fields.empty() || !field.empty() || after_quote) end_row();
  return true;
}

ReadResult ReadCsv(std::string_view bytes, std::string_view header) {
  ReadResult result;
  ReadResult read =
      ReadCsv(bytes, header, [&result](Person& person) { result.people.push_back(std::move(person)); });
  if (!read.error.empty()) return read;
  return result;
}

ReadResult ReadCsv(std::string_view bytes, std::string_view header, const PersonSink& take) {
  ReadResult result;
  // Valid UTF-8 is read where it lies; only other text is decoded into a copy.
  std::string_view text = WithoutByteOrderMark(bytes);
  // Must outlive the split, because text becomes a view into it.
  std::string decoded;
  if (!IsValidUtf8(text)) {
    decoded = DecodeToUtf8(text);
    text = decoded;
  }
  std::vector<Column> columns;
  bool header_seen = false;
  bool any_known = false;
  int header_line = 0;
  auto take_header = [&](const std::vector<std::string>& names, int line) {
    header_seen = true;
    header_line = line;
    for (const std::string& name : names) {
      columns.push_back(ColumnFor(name));
      any_known = any_known || columns.back().role != Role::Skip;
    }
  };
  if (!header.empty()) {
    const CsvRows given = SplitCsv(header);
    take_header(given.rows.empty() ? std::vector<std::string>() : given.rows[0].fields, 0);
  }
  Person person;
  const bool split = SplitCsv(
      text,
      [&](CsvRow& row) {
        if (!header_seen) {
          take_header(row.fields, row.line);
        } else if (any_known) {
          person = PersonFromRow(columns, row);
          take(person);
        }
      },
      result.error_line, result.error);
  // Damage in the text is reported ahead of an unknown header, whose rows were split but made no
  // people.
  if (!split) return result;
  // With no row at all and no given header, header_seen stays false, so an empty text gives
  // neither people nor an error.
  if (header_seen && !any_known) {
    result.error_line = header_line;
    result.error =
        "no column of the header is one this program knows (a file without a header needs --header)";
  }
  return result;
}
