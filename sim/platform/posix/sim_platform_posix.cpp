/*
 * Asks glibc and the Linux kernel for heap block sizes and huge pages, and edits the process
 * environment.
 */
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "sim/platform/sim_platform.h"

namespace tv::sim::platform {

size_t HeapBlockSize(const void* block) { return malloc_usable_size(const_cast<void*>(block)); }

void AdviseHugePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Above 32 MiB glibc maps each block on its own, so the advice stays
  // within the block.
  constexpr size_t kOwnMapping = size_t{32} << 20;
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  if (block == nullptr || bytes < kOwnMapping) return;
  // The start rounds up and the end down, so only whole 2 MiB pages inside the block are advised:
  // 33 MiB starting at 3 MiB gives 4 to 36 MiB. The advice is a hint, so its result is ignored.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

void SetEnvironment(const char* name, const char* value) {
  if (value == nullptr || *value == '\0') {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

}  // namespace tv::sim::platform
