// Built when the simulated logger's scenario generator is not part of the tree.
#include "log.h"
#include "simulate.h"

namespace tellvar {

std::string Simulate(const SimulateOptions&) {
  throw ToolError("this build of tellvar has no scenario generator (sim/ was not built)");
}

}  // namespace tellvar
