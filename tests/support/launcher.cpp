// PEOPLEX_TEST_PROGRAM: see launcher.h.
#include "tests/support/launcher.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

// Splits environment variables into launcher command lines, and from whether those are set decides
// if the WINE variables are passed on and the reset command is run. The environment is read anew
// on each call, so a change made during the process takes effect.
std::vector<std::string> WordsOf(const char* variable) {
  const char* value = std::getenv(variable);
  std::vector<std::string> words;
  if (value == nullptr) return words;
  std::istringstream line(value);
  for (std::string word; line >> word;) words.push_back(word);
  return words;
}

}  // namespace

std::vector<std::string> LauncherCommand() { return WordsOf("PEOPLEX_TEST_PROGRAM"); }

std::vector<std::string> CompanionLauncherCommand() { return WordsOf("PEOPLEX_TEST_COMPANION_PROGRAM"); }

std::vector<std::pair<std::string, std::string>> LauncherVariables() {
  std::vector<std::pair<std::string, std::string>> variables;
  if (LauncherCommand().empty() && CompanionLauncherCommand().empty()) return variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const size_t equals = entry.find('=');
    // rfind from position 0 is a prefix test. The split is at the first '=', so "WINEX=a=b" gives
    // the name WINEX and the value "a=b".
    if (entry.rfind("WINE", 0) == 0 && equals != std::string::npos)
      variables.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
  }
  return variables;
}

void ResetLauncher() {
  const char* command = std::getenv("PEOPLEX_TEST_LAUNCHER_RESET");
  // Without a program launcher there is no session to reset, even when the reset command is set.
  if (command == nullptr || *command == '\0' || LauncherCommand().empty()) return;
  if (std::system(command) != 0) {
    // A session already gone needs no reset.
  }
}
