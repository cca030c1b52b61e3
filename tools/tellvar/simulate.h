// Writing a logger memory or log file from the simulated logger's scenarios.
#ifndef TELLVAR_TOOL_SIMULATE_H
#define TELLVAR_TOOL_SIMULATE_H

#include <cstdint>
#include <string>

namespace tellvar {

struct SimulateOptions {
  std::string out;
  uint32_t days = 3;
  uint32_t seed = 1;
  uint32_t scale = 1;
  bool logOnly = false;  // the log image alone, as a logger's saved log
};

// Writes the file and returns a one-line summary; throws ToolError.
std::string Simulate(const SimulateOptions& options);

}  // namespace tellvar

#endif
