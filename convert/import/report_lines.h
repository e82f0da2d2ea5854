// The lines of an import's report, gathered while the inputs are read and printed only once every
// input was read whole. They go to an anonymous temporary file rather than into memory, so that an
// input of millions of contacts past the kMaxContacts-th costs disk for its report, not memory; where no
// temporary file can be made they are held in memory.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class ReportLines {
 public:
  ReportLines();
  ReportLines(ReportLines&& other) noexcept;
  ReportLines& operator=(ReportLines&&) = delete;
  ReportLines(const ReportLines&) = delete;
  ~ReportLines();

  void Add(std::string_view line);
  int Count() const { return count_; }
  // Writes every line, each ended by a line feed, to `out`. False with errno set when the lines
  // could not all be kept (the temporary file's disk filled up) or read back.
  bool WriteTo(std::FILE* out);
  // All lines as one text, for tests.
  std::string Text();

 private:
  std::FILE* spool_ = nullptr;
  std::string held_;
  int count_ = 0;
};
