#include <malloc.h>
#include <stdlib.h>

#include <string>

#include "sim/platform/sim_platform.h"

namespace tv::sim::platform {

size_t HeapBlockSize(const void* block) { return _msize(const_cast<void*>(block)); }

// The process heap stays as the host's runtime made it.
void AdviseHugePages(void*, size_t) {}

void SetEnvironment(const char* name, const char* value) {
  // "NAME=" removes the variable from msvcrt's copy of the environment.
  std::string assignment = std::string(name) + "=" + (value != nullptr ? value : "");
  _putenv(assignment.c_str());
}

}  // namespace tv::sim::platform
