// The spool of the report: tmpfile() makes a file that has no name and goes when the process
// ends, however it ends.
#include "convert/import/report_lines.h"

#include <cerrno>

// Keeps lines in a temporary file or, when none could be made, in a string; the constructor
// settles which, and Add, WriteTo and Text test spool_ to follow it. Reading back rewinds the same
// stream that Add writes to.
ReportLines::ReportLines() : spool_(std::tmpfile()) {}

ReportLines::ReportLines(ReportLines&& other) noexcept
    : spool_(other.spool_), held_(std::move(other.held_)), count_(other.count_) {
  // Cleared so that the file is closed once, by the new owner.
  other.spool_ = nullptr;
  other.count_ = 0;
}

ReportLines::~ReportLines() {
  if (spool_ != nullptr) std::fclose(spool_);
}

void ReportLines::Add(std::string_view line) {
  ++count_;
  if (spool_ == nullptr) {
    held_.append(line);
    held_ += '\n';
    return;
  }
  std::fwrite(line.data(), 1, line.size(), spool_);
  std::fputc('\n', spool_);
}

bool ReportLines::WriteTo(std::FILE* out) {
  if (spool_ == nullptr) {
    std::fwrite(held_.data(), 1, held_.size(), out);
    return true;
  }
  // Asked before the rewind, which clears the stream's error flag and would hide a write that
  // failed in Add.
  if (std::fflush(spool_) != 0 || std::ferror(spool_)) return false;
  std::rewind(spool_);
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, spool_)) > 0) std::fwrite(buffer, 1, got, out);
  if (std::ferror(spool_)) return false;
  return true;
}

std::string ReportLines::Text() {
  if (spool_ == nullptr) return held_;
  std::fflush(spool_);
  std::rewind(spool_);
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, spool_)) > 0) text.append(buffer, got);
  // Back to the end, so that a later Add appends; C also wants a reposition when a stream turns
  // from reading to writing.
  std::fseek(spool_, 0, SEEK_END);
  return text;
}
