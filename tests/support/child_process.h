// Runs a piece of test code in a forked child with its own standard input, output and error, for
// code that ends the process (Ctrl-Break, quit requests, notation errors). It does not judge the run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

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

// Status of a child whose body returned instead of ending the process.
constexpr int kChildBodyReturned = 99;

ChildRun RunInChild(const std::function<void()>& body, std::string_view input,
                    ChildInputEnd input_end = ChildInputEnd::Closed, ChildOutput output = ChildOutput::Pipe);
