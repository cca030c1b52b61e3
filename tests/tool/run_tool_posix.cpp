/*
 * Runs a program in a forked child whose output streams go to two files in the scratch directory,
 * then waits for it and reads both files back. Environment settings are applied after the fork, so
 * the calling process keeps its own. The file names are fixed, so two runs that share a scratch
 * directory must not overlap.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "run_tool.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void SetEnvironment(const std::string& name, const std::string& value) {
  if (value.empty()) {
    unsetenv(name.c_str());
  } else {
    setenv(name.c_str(), value.c_str(), 1);
  }
}

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env,
                   const std::string& scratchDir) {
  const std::string outPath = scratchDir + "/stdout.txt";
  const std::string errPath = scratchDir + "/stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    for (const auto& [name, value] : env) SetEnvironment(name, value);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Statuses 126 and 127 mean the program was not started; _exit skips the exit handlers and
    // buffers copied from the test process.
    if (out < 0 || err < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ToolRun run;
  int status = 0;
  // A failed fork or wait leaves status at -1 and both texts empty.
  if (child < 0 || waitpid(child, &status, 0) != child) return run;
  // A signal is a crash: report it as a status no normal exit gives.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  return run;
}
