// One ImportLogs of a log file by a plain host of the shipped library (the
// .so, or the DLL under Wine), timed from inside so that process start-up is
// left out. Prints the seconds; one import per process, as a host makes it.
#include <chrono>
#include <cstdio>

#include "TellvarSDK.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LOG\n", argv[0]);
    return 2;
  }
  // Loads the device library and sets up the stores outside the timing.
  ClearAllLogFiles();
  const auto start = std::chrono::steady_clock::now();
  const bool imported = ImportLogs(argv[1]) != 0;
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  if (!imported) {
    std::fprintf(stderr, "import of %s failed\n", argv[1]);
    return 1;
  }
  std::printf("%.6f\n", seconds.count());
  return 0;
}
