// Runs the built tellvar as a child process and collects what it printed.
#ifndef TV_TEST_TOOL_RUN_TOOL_H
#define TV_TEST_TOOL_RUN_TOOL_H

#include <string>
#include <utility>
#include <vector>

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// `env` holds NAME=VALUE settings added to the child's environment.
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env,
                   const std::string& scratchDir);

// Sets (or with an empty value, removes) a variable of this process.
void SetEnvironment(const std::string& name, const std::string& value);

#endif
