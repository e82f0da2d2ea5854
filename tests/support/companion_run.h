// Runs the build's companion programs (peoplex-convert) as a user would, from the dist folder,
// through RunTool: a clean environment, the given standard input, and what they printed back.
#pragma once

#include <string>
#include <vector>

#include "tests/support/background_process.h"

// The environment starts from PATH, LANG=C.UTF-8 and HOME=/nonexistent-home (so that no user's data
// folder takes part), then `environment` in order: a later entry wins, a new name is added.
xtest::ToolResult RunCompanion(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& input = {}, const xtest::Variables& environment = {});
