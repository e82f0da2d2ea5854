// The program's one rule for input and output failures: a single pending code, IoStatus.
// A failing file, console or printer operation sets it (a later failure overwrites it; success
// leaves it alone). Each call site is one of three kinds:
//   checked   - CheckIo() after the operation: a pending code stops the program with its report;
//   probed    - ProbeIo() after the operation: returns the code and resets it to 0;
//   cleared   - ClearIoStatus() after the operation: the code, whatever it is, is dropped;
//   unchecked - nothing: the code stays pending for the next checked or probed site.
#pragma once

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
using SourceLocation = std::source_location;
#else
// clang 14 over GCC 12's library (the fuzzing build) has no std::source_location; the same two
// built-ins give the file and line the report needs.
struct SourceLocation {
  const char* file = "";
  unsigned line_number = 0;
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) {
    return {file, line};
  }
  constexpr const char* file_name() const { return file; }
  constexpr unsigned line() const { return line_number; }
};
#endif

// A file that may not be opened or replaced: read-only, not a regular file, or another file than
// the one opened.
constexpr int kIoTooManyOpenFiles = 4;
constexpr int kIoAccessDenied = 5;
constexpr int kIoRecordNotRead = 100;
constexpr int kIoRecordNotWritten = 101;
constexpr int kIoFileNotOpen = 103;
constexpr int kIoChannelNotOpen = 105;
constexpr int kIoNotReady = 152;
constexpr int kIoOutOfPaper = 159;
constexpr int kIoWriteFault = 160;
constexpr int kIoGeneralFailure = 162;

// What an operation was doing when errno came back; it decides the code for some errno values.
enum class IoOperation { Open, Create, Read, Write, Close, Seek, DeviceWrite };

// Whether the system refused for lack of permission (code 5 when opening or creating).
bool IsAccessDenied(int error_number);

// Every errno -> code mapping of the program lives here.
int IoCodeFromErrno(int error_number, IoOperation operation);

// Where a code came from, so that the user is told which file or device failed.
enum class IoSource { File, Printer };

int PendingIoStatus();
// Where the pending code came from, so that a caller that must put a code back puts back its source.
IoSource PendingIoSource();
void SetIoStatus(int code, IoSource source = IoSource::File);
// The name the user knows a source by, for the line on standard error that follows a checked
// stop's report (the file name, or the printer's binding). Copied; cut to a line's length.
void NameIoSource(IoSource source, const char* name);
// What a code means, in words ("a record could not be written whole").
const char* IoCodeMeaning(int code);
int ProbeIo();
void ClearIoStatus();
void CheckIo(SourceLocation where = SourceLocation::current());

// Runs once, before the report of a checked stop (the program saves its table there). The code
// reported is the one that caused the stop, whatever the hook does.
using CheckedStopHook = void (*)();
void SetCheckedStopHook(CheckedStopHook hook);

// "Runtime error NNN at SSSS:OOOO." with CR LF; exposed for tests.
int FormatRuntimeError(int code, unsigned segment, unsigned offset, char* out, int out_size);
