// Runs the build's companion programs (peoplex-convert) as a user would, from the dist folder,
// through RunTool: a clean environment, the given standard input, and what they printed back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/background_process.h"
#include "tests/support/child_process.h"

// Runs `call` to its end as RunTool does and hands back what it printed and how it ended.
ChildRun RunToItsEnd(const xtest::ToolCall& call);

// The environment starts from PATH, LANG=C.UTF-8 and HOME=/nonexistent-home (so that no user's data
// folder takes part), then `environment` in order: a later entry wins, a new name is added.
// `before_exec` runs in the child just before the program starts (see ProcessLaunch).
ChildRun RunCompanion(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& input = {}, const xtest::Variables& environment = {},
                      const std::function<void()>& before_exec = {});
