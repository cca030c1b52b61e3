// The two system services the simulated logger needs beyond the C++ library.
// posix/ and win32/ implement them; the build picks one.
#ifndef TELLVAR_SIM_PLATFORM_H
#define TELLVAR_SIM_PLATFORM_H

#include <cstddef>

namespace tv::sim::platform {

// Usable size of a block from the C runtime heap that the SDK shares.
size_t HeapBlockSize(const void* block);

// Huge pages behind a large heap block about to be filled, where the system
// offers them; nothing for blocks the heap may share with others.
void AdviseHugePages(void* block, size_t bytes);

// Sets an environment variable of the process (null or empty value: unsets
// it), as the runtime's getenv sees it. For tests.
void SetEnvironment(const char* name, const char* value);

}  // namespace tv::sim::platform

#endif
