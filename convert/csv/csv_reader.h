// Reads CSV as RFC 4180 writes it (quoted commas, doubled quotes, line breaks inside quotes, CR LF
// or LF, a byte-order mark) and finds the columns by the header row: the four fields by name
// ("Name", "City", "Address", "Tel"), the columns of Google Contacts' export and those of
// Outlook's. Other columns are skipped. A text that is not valid UTF-8 is read as Windows-1252.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/model/person.h"

// `header`, when not empty, is the header row of a file that has none; the file's first row is
// then data.
ReadResult ReadCsv(std::string_view bytes, std::string_view header = {});
// The same, handing each person to `take` as its row ends instead of gathering them. The header
// is checked before any person is taken; on a later error the people taken are of no use.
ReadResult ReadCsv(std::string_view bytes, std::string_view header, const PersonSink& take);

// The rows of a CSV text (already UTF-8), each with the line it begins on. Blank lines are no rows.
struct CsvRow {
  int line = 0;
  std::vector<std::string> fields;
};
struct CsvRows {
  std::vector<CsvRow> rows;
  int error_line = 0;
  std::string error;
};
CsvRows SplitCsv(std::string_view text);
// The same, row by row: false with the error set when the text is damaged.
bool SplitCsv(std::string_view text, const std::function<void(CsvRow&)>& take, int& error_line,
              std::string& error);
