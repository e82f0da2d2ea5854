// End-to-end harness: runs the built program headless in a fresh folder under /tmp with a key
// script on standard input, and hands back what it left behind. It does not judge the run.
//
// Usage:
//   RunOptions options;
//   options.keys = "9y";                              // key notation, see below
//   options.data_file = Record("Novak Ana", "Ljubljana", "Presernova 1", "01 234");
//   RunResult run = RunPeoplex(options);
//   EXPECT_EQ(run.exit_status, 0);
//   EXPECT_EQ(DecodeDataFile(run.data_file).size(), 1u);
//
// The folder holds copies of EGAVGA.BGI, TRIP.CHR and LITT.CHR from the build's dist folder (each
// can be left out or replaced), peoplex.dat when `data_file` is set, printer.txt (PEOPLEX_LPT1, unless
// `printer_path` names another path) and shots/ when `screenshots` is on. The program runs with
// PEOPLEX_VIDEO=headless in that folder as its current directory, a clean environment (PATH, HOME,
// LANG=C, the PEOPLEX_ variables, then `extra_env`).
//
// Key notation (read by the program): every byte is one key, so "\r" is Enter; "{{" is "{"; named
// keys in braces: {Enter} {Esc} {Backspace} {Tab} {F1}..{F12} {Home} {End} {PgUp} {PgDn} {Ins} {Del}
// {Up} {Down} {Left} {Right} {Ctrl-A}..{Ctrl-Z} {Alt-A}..{Alt-Z} {Break}. The end of the input is
// Ctrl-Break (exit status 255), unless `signal` holds the input open (see SignalWhen).
//
// The trace (PEOPLEX_TRACE) goes through a pipe, so a file-size limit set with `file_size_limit_bytes`
// cuts neither the trace nor standard output; it also lands in the folder as trace.txt. A run that
// has not ended after `timeout_s` seconds is killed and reported as a test failure.
//
// PEOPLEX_TEST_PROGRAM, when set, runs another build through a launcher instead (launcher.h); its
// trace then goes through a file of the folder.
//
// The folder is removed when the last RunResult copy goes away, unless the current test has failed:
// then it stays and its path is printed.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/data_records.h"
#include "tests/support/files.h"
#include "tests/support/screen_lines.h"
#include "tests/support/trace_lines.h"

// Sends `signal_number` to the child once the trace holds `occurrences` lines containing
// `trace_contains`. Until then (and after) standard input stays open, so the program waits for keys
// instead of taking the end of the script as Ctrl-Break. While the program runs on, the signal is
// sent again every 500 ms (RunResult::signals_sent says how often it went out): one that arrives just
// before the program blocks on its input is otherwise noticed only at the next key.
// With `end_input`, standard input is closed right after the one signal, so that the signal and the
// end of the script arrive together; the signal is then not sent again.
struct SignalWhen {
  std::string trace_contains;
  int occurrences = 1;
  int signal_number = SIGTERM;
  // Called once with the program's process id when the trace is reached, just before the first
  // signal goes out: to look at the running program, or to change the world around it.
  std::function<void(pid_t)> before_signal = nullptr;
  bool end_input = false;
  // A race the test may lose: a program that ends before the trace is reached is then no failure
  // (RunResult::signals_sent says 0), and the test tries again.
  bool may_miss = false;
};

struct RunOptions {
  std::string keys;
  // Initial peoplex.dat; none when unset.
  std::optional<std::string> data_file;
  // Support files not copied into the folder ("EGAVGA.BGI", "TRIP.CHR", "LITT.CHR").
  std::vector<std::string> missing_files;
  // Support files written with these bytes instead of the built ones: {name, bytes}.
  std::vector<std::pair<std::string, std::string>> replaced_files;
  // PEOPLEX_LPT1; empty means <folder>/printer.txt.
  std::string printer_path;
  // PEOPLEX_SCREENSHOTS=<folder>/shots.
  bool screenshots = false;
  // Added after the harness's own variables: {name, value}. A later entry wins.
  std::vector<std::pair<std::string, std::string>> extra_env;
  // RLIMIT_FSIZE of the child; none when unset.
  std::optional<long> file_size_limit_bytes;
  // Runs the child as uid/gid 65534 (nobody). The folder is then made 0755 and the harness's own
  // files in it writable by all; peoplex.dat stays 0644 root, so the program cannot open it for writing.
  bool run_as_nobody = false;
  std::optional<SignalWhen> signal;
  // Called with the folder path after it is filled and before the program starts.
  std::function<void(const std::string& folder)> prepare;
  int timeout_s = 20;
  // The program to run; empty means the built one in the dist folder.
  std::string program_path;
};

class RunFolder;

struct RunResult {
  // Exit status when the program exited; -1 when it was ended by a signal (see `term_signal`).
  int exit_status = -1;
  int term_signal = 0;
  bool timed_out = false;
  int signals_sent = 0;
  std::string out;
  std::string err;
  std::vector<std::string> trace;
  bool data_file_exists = false;
  std::string data_file;
  std::string printer;
  std::string folder;
  std::string screenshots_dir;
  std::shared_ptr<RunFolder> keeper;
};

RunResult RunPeoplex(const RunOptions& options);

// ---- Runs with contacts ----

// A run with these contacts in peoplex.dat and this key script; everything else as RunOptions gives it.
RunResult RunWith(const std::vector<TestContact>& contacts, const std::string& keys);

// ---- Printouts ----

// The bytes of a printout as the printer receives them: the readiness test's empty line, the
// separator line, then five lines for each contact.
std::string Printout(const std::vector<TestContact>& contacts);
// True when standard output holds the report "Runtime error NNN at SSSS:OOOO." of `code`.
bool ReportsRuntimeError(const std::string& out, int code);
// The report line as a regular expression, its code the first group.
inline const std::string kRuntimeErrorReport = R"(Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)";
// The code of the report that ends `out`; -1 when it does not end with one.
int ReportedRuntimeErrorCode(const std::string& out);
