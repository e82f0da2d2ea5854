// Runs a piece of test code in a forked child, for code that ends the process (Ctrl-Break, quit
// requests, checked stops, notation errors). Both ways start the child through BackgroundProcess.
// Neither judges the run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tests/support/background_process.h"

using xtest::kChildBodyReturned;

enum class ChildOutput {
  Pipe,      // standard output is a pipe: not a terminal
  Terminal,  // standard output is a pseudo-terminal in raw mode, so bytes arrive unchanged
};

enum class ChildInputEnd {
  Closed,    // the input ends after the given bytes
  HeldOpen,  // more input could still come; the child never sees its end
};

struct ChildRun {
  // Exit status when the child exited; -1 when a signal ended it (see `term_signal`).
  int exit_status = -1;
  int term_signal = 0;
  std::string out;
  std::string err;
};

// The child gets `input` on its standard input; what it writes on standard output and error is
// collected until it ends. A body that returns ends the child with kChildBodyReturned.
ChildRun RunInChild(const std::function<void()>& body, std::string_view input,
                    ChildInputEnd input_end = ChildInputEnd::Closed, ChildOutput output = ChildOutput::Pipe);

struct ForkedResult {
  int exit_status = -1;  // -1 when the child did not exit normally
  std::string report;    // what the child's body returned
};
// Runs `body` in a forked child that shares the test's standard files and exits with status 0
// after handing back the body's text. A child that ends some other way (a checked stop, a signal)
// leaves an empty report.
ForkedResult RunForked(const std::function<std::string()>& body);
