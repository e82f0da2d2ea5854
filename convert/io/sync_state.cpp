// The state file as text that a person can read and a line-by-line reader can check. Field bytes
// are code page 437 as the data file holds them, escaped, so that the file is plain ASCII.
#include "convert/io/sync_state.h"

#include <cstring>
#include <sstream>

#include "convert/io/input_file.h"
#include "convert/io/vdir.h"

namespace {

// Version 2 ends in "end COUNT", so that a state cut short anywhere, even at a line's end, is
// refused; version 1, without it, is still read.
constexpr const char kHeader[] = "peoplex-sync 2";
constexpr const char kFirstHeader[] = "peoplex-sync 1";

// Tabs and newlines fall under the first test, so a written field can never contain a separator,
// and escaping "%" itself keeps the text reversible: "A b%" becomes "A%20b%25". The cast to
// unsigned matters where char is signed: a byte such as 0x82 would otherwise be negative and index
// outside kHex.
std::string Escaped(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte >= 0x7F || byte == '%') {
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    } else {
      text += c;
    }
  }
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes Escaped, and also takes lower-case digits and unescaped bytes as they are. False for a
// "%" without two hex digits after it; `bytes` then holds the part decoded so far.
bool Unescaped(const std::string& text, std::string& bytes) {
  bytes.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes += text[i];
      continue;
    }
    // Two more characters must follow: at i = 0, "%41" has size 3 and passes, "%4" has size 2 and
    // is refused.
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// Returns at least one field, so fields[0] exists even for an empty line. Empty fields are kept,
// which lets a card without a UID still count its 7 fields.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == '\t') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace

std::string SyncStatePath(const std::string& data_file) { return FolderOf(data_file) + "/" + kSyncStateName; }

// Goes line by line: the header picks the version, a "vdir" line chooses the section, and "card"
// lines are added to it. When damage is found midway, `state` keeps the sections read before it,
// so it must not be used after a false.
bool ReadSyncState(const std::string& path, SyncState& state, std::string& error) {
  state.clear();
  std::string text;
  int error_number = 0;
  const FileRead read = ReadRegularFile(path, text, error_number);
  if (read == FileRead::Missing) return true;
  if (read != FileRead::Read) {
    error = "cannot read the sync state " + path + ": " + FileReadFailure(read, error_number) +
            "; nothing was written";
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  int cards = 0;
  bool ended = false;
  bool first_version = false;
  // Points into the map's value; std::map leaves its elements in place when others are inserted. A
  // folder named twice goes on filling the same vector.
  std::vector<SyncEntry>* section = nullptr;
  auto damaged = [&] {
    error = path + ":" + std::to_string(number) + ": the sync state is damaged; move it away to pair afresh";
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (number == 1) {
      first_version = line == kFirstHeader;
      if (line != kHeader && !first_version) return damaged();
      continue;
    }
    if (line.empty()) continue;
    const std::vector<std::string> fields = Fields(line);
    // Past the "end" line, blank lines are still skipped above, but a line with content is damage.
    if (ended) return damaged();
    // In a version 1 file an "end" line matches no branch and counts as damage.
    if (fields[0] == "end" && fields.size() == 2 && !first_version) {
      // The count is compared as text, so "03" does not match 3 cards.
      if (fields[1] != std::to_string(cards)) return damaged();
      ended = true;
    } else if (fields[0] == "vdir" && fields.size() == 2) {
      std::string folder;
      if (!Unescaped(fields[1], folder)) return damaged();
      section = &state[folder];
    } else if (fields[0] == "card" && fields.size() == 7 && section != nullptr) {
      SyncEntry entry;
      if (!Unescaped(fields[1], entry.file) || !Unescaped(fields[2], entry.uid) ||
          !Unescaped(fields[3], entry.fields.name) || !Unescaped(fields[4], entry.fields.city) ||
          !Unescaped(fields[5], entry.fields.address) || !Unescaped(fields[6], entry.fields.tel))
        return damaged();
      section->push_back(std::move(entry));
      ++cards;
    } else {
      return damaged();
    }
  }
  // The test for zero lines comes first because text.back() needs a text that is not empty.
  // std::getline also delivers a last line that lacks its newline, so the missing newline has to
  // be looked for in the text itself.
  if (number == 0 || (!first_version && (!ended || text.back() != '\n'))) return damaged();
  return true;
}

std::string SyncStateText(const SyncState& state) {
  std::string text = std::string(kHeader) + "\n";
  size_t cards = 0;
  for (const auto& [folder, entries] : state) {
    cards += entries.size();
    // A folder without cards gets no section, so it is absent from the map when the text is read
    // back; its zero cards leave the count right.
    if (entries.empty()) continue;
    text += "vdir\t" + Escaped(folder) + "\n";
    for (const SyncEntry& entry : entries) {
      text += "card\t" + Escaped(entry.file) + "\t" + Escaped(entry.uid) + "\t" + Escaped(entry.fields.name) +
              "\t" + Escaped(entry.fields.city) + "\t" + Escaped(entry.fields.address) + "\t" +
              Escaped(entry.fields.tel) + "\n";
    }
  }
  return text + "end\t" + std::to_string(cards) + "\n";
}
