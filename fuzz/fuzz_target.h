// One fuzz target per source file. Built for libFuzzer, TV_FUZZ_TARGET
// defines LLVMFuzzerTestOneInput; built for the corpus replay, it registers
// the target under its name so that one program replays every corpus.
#ifndef TV_FUZZ_FUZZ_TARGET_H
#define TV_FUZZ_FUZZ_TARGET_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tvfuzz {

using Entry = int (*)(const uint8_t* data, size_t size);
bool Register(const char* name, Entry entry);

// An invariant of the code under test; a broken one is a finding.
[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace tvfuzz

#define TV_FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::tvfuzz::Broken(#condition, __FILE__, __LINE__))

#ifdef TV_LIBFUZZER
#define TV_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
#define TV_FUZZ_TARGET(name)                                                      \
  static int TvFuzz_##name(const uint8_t* data, size_t size);                     \
  static const bool tv_fuzz_registered_##name = ::tvfuzz::Register(#name, &TvFuzz_##name); \
  static int TvFuzz_##name(const uint8_t* data, size_t size)
#endif

#endif
