#include <malloc.h>
#include <stdlib.h>

#include "sim/platform/sim_platform.h"

namespace tv::sim::platform {

size_t HeapBlockSize(const void* block) { return malloc_usable_size(const_cast<void*>(block)); }

void SetEnvironment(const char* name, const char* value) {
  if (value == nullptr || *value == '\0') {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

}  // namespace tv::sim::platform
