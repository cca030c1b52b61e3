// Resident memory of one import: what the stores hold afterwards per stored
// sample, and the peak during the import against that plus the image buffer.
// One import per process, so the peak is this import's alone.
#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TellvarSDK.h"
#include "acquire/hex_reader.h"
#include "acquire/import.h"
#include "device/TellvarDevice.h"

namespace {

// A /proc/self/status field in KiB.
long StatusKiB(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long value = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
      value = std::strtol(line + n + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return value;
}

// What must be resident at once when the decoder returns, whatever the SDK
// does: the image bytes written, the record array, and one glibc heap chunk
// per payload (8 bytes of header, 16-byte granules, 32 bytes at least).
double InterfaceFloorBytes(const char* path) {
  uint8_t* image = nullptr;
  size_t capacity = 0;
  if (!tv::ReadLogFile(path, &image, &capacity) || capacity < 16) {
    std::free(image);
    return 0;
  }
  uint32_t body = 0;
  std::memcpy(&body, image + 8, sizeof body);
  if (body > capacity - 16) body = 0;
  double bytes = 16.0 + body;
  const uint8_t* p = image + 16;
  for (size_t pos = 0; pos + 3 <= body;) {
    const uint8_t type = p[pos];
    const size_t n = static_cast<size_t>(p[pos + 1] | (p[pos + 2] << 8));
    bytes += 16;  // the entry
    if (n > 0 && !TellvarIsSpeedEvent(type)) bytes += n + 8 <= 32 ? 32 : (n + 8 + 15) & ~size_t{15};
    pos += 3 + n;
  }
  std::free(image);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LOG.hex\n", argv[0]);
    return 2;
  }
  struct stat st;
  if (::stat(argv[1], &st) != 0) return 1;
  // Loads the device library and sets up the stores before the baseline.
  ClearAllLogFiles();
  GetNumTripRecs();
  const long base = StatusKiB("VmRSS");
  if (!ImportLogs(argv[1])) {
    std::fprintf(stderr, "import failed\n");
    return 1;
  }
  const long after = StatusKiB("VmRSS");
  const long peak = StatusKiB("VmHWM");
  malloc_trim(0);
  const long trimmed = StatusKiB("VmRSS");

  long long samples = 0;
  const int32_t trips = GetNumTripRecs();
  for (int32_t t = 0; t < trips; ++t) {
    for (int32_t c = 0; c < 5; ++c) {
      const int32_t n = GetNumTripSamples(t, c);
      if (n > 0) samples += n;
    }
  }
  const double image = static_cast<double>(tv::HexImageCapacity(static_cast<uint64_t>(st.st_size)));
  const double stores = (after - base) * 1024.0;
  const double storesTrimmed = (trimmed - base) * 1024.0;
  const double grown = (peak - base) * 1024.0;
  std::printf("file_bytes %lld\n", static_cast<long long>(st.st_size));
  std::printf("samples %lld\n", samples);
  std::printf("trips %d\n", trips);
  std::printf("baseline_rss_kib %ld\n", base);
  std::printf("stores_rss_bytes %.0f\n", stores);
  std::printf("stores_rss_after_trim_bytes %.0f\n", storesTrimmed);
  std::printf("peak_rss_over_baseline_bytes %.0f\n", grown);
  std::printf("image_bytes %.0f\n", image);
  std::printf("bytes_per_sample %.2f\n", samples ? stores / samples : 0.0);
  std::printf("bytes_per_sample_after_trim %.2f\n", samples ? storesTrimmed / samples : 0.0);
  std::printf("peak_ratio %.3f\n", grown / (stores + image));
  std::printf("interface_floor_bytes %.0f\n", InterfaceFloorBytes(argv[1]));
  return 0;
}
