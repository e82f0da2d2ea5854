// The companion programs' runner: their path in the dist folder and their clean environment.
#include "tests/support/companion_run.h"

#include "tests/support/launcher.h"

namespace {

// RunCompanion builds a ToolCall from a program name, its arguments and a fixed base environment,
// and RunToItsEnd hands the call to RunTool and copies the result into the ChildRun that tests
// read.
constexpr int kCompanionTimeoutMs = 60000;

}  // namespace

ChildRun RunCompanion(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& input, const xtest::Variables& environment,
                      const std::function<void()>& before_exec) {
  xtest::ToolCall call;
  const std::vector<std::string> launcher = CompanionLauncherCommand();
  // A launcher's words already name the converter, so no dist path is added: "/usr/bin/wine
  // /path/peoplex-convert.exe" and one argument make an argv of three.
  if (program == "peoplex-convert" && !launcher.empty()) {
    call.argv = launcher;
  } else {
    call.argv = {std::string(PEOPLEX_DIST_DIR) + "/" + program};
  }
  call.argv.insert(call.argv.end(), arguments.begin(), arguments.end());
  xtest::Variables base = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}, {"HOME", "/nonexistent-home"}};
  // Pushed after the base and passed ahead of `environment`, so a test's own entry can still
  // replace a launcher variable.
  for (const auto& variable : LauncherVariables()) base.push_back(variable);
  call.environment = xtest::EnvironmentOf(base, environment);
  call.input = input;
  call.timeout_ms = kCompanionTimeoutMs;
  call.before_exec = before_exec;
  return RunToItsEnd(call);
}

ChildRun RunToItsEnd(const xtest::ToolCall& call) {
  const xtest::ToolResult result = RunTool(call);
  ChildRun run;
  run.exit_status = result.exit_status;
  run.term_signal = result.term_signal;
  run.out = result.output;
  run.err = result.errors;
  return run;
}
