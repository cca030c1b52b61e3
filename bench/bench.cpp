// Timings of the import path against the floor (reading the file and finding
// its line ends) and against the peers that turn hex text into bytes. Every
// benchmark reads files that bench/run generated into TV_BENCH_DATA; the
// peers run as child processes and are skipped when not installed.
#include <algorithm>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "acquire/dispatch.h"
#include "acquire/hex_reader.h"
#include "acquire/import.h"
#include "device/TellvarDevice.h"

namespace {

struct Log {
  std::string label;  // "1MB", "20MB", "200MB"
  std::string hex;    // the memory file in the line form
  std::string plain;  // the same bytes as plain hex digits
};

std::string g_data;
std::string g_tool;
std::string g_python;
std::string g_timer;      // the import timer against the .so
std::string g_winTimer;   // the same host against the DLL, run under Wine
std::string g_faultTimer; // first touch of fresh memory in a process of its own
std::string g_floorTimer; // the interface's memory work of one import, likewise

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

int64_t Iterations(const std::string& label) {
  if (label == "1MB") return 20;
  if (label == "20MB") return 3;
  return 1;
}

void Floor(benchmark::State& state, const Log& log) {
  std::vector<char> chunk(1 << 20);
  for (auto _ : state) {
    const int fd = ::open(log.hex.c_str(), O_RDONLY);
    size_t lines = 0;
    for (;;) {
      const ssize_t got = ::read(fd, chunk.data(), chunk.size());
      if (got <= 0) break;
      const char* p = chunk.data();
      const char* end = p + got;
      while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr) {
        ++lines;
        ++p;
      }
    }
    ::close(fd);
    benchmark::DoNotOptimize(lines);
  }
}

void Run(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
}

// A peer that times itself, so that an interpreter's start-up is left out.
void RunTimed(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    std::FILE* out = ::popen(command.c_str(), "r");
    double seconds = -1;
    if (!out || std::fscanf(out, "%lf", &seconds) != 1) seconds = -1;
    // Drained to the end, so the child never writes into a closed pipe.
    if (out) {
      while (std::fgetc(out) != EOF) {
      }
      if (::pclose(out) != 0) seconds = -1;
    }
    if (seconds < 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void HexReader(benchmark::State& state, const Log& log) {
  for (auto _ : state) {
    uint8_t* image = nullptr;
    size_t capacity = 0;
    if (!tv::ReadLogFile(log.hex.c_str(), &image, &capacity)) {
      state.SkipWithError("ReadLogFile failed");
      break;
    }
    benchmark::DoNotOptimize(image[0]);
    std::free(image);
  }
}

void ImageDecode(benchmark::State& state, const Log& log) {
  uint8_t* image = nullptr;
  size_t capacity = 0;
  if (!tv::ReadLogFile(log.hex.c_str(), &image, &capacity)) {
    state.SkipWithError("ReadLogFile failed");
    return;
  }
  int64_t records = 0;
  for (auto _ : state) {
    LogRecordEntry* entries = nullptr;
    int32_t count = 0;
    if (TellvarGetLogRecords(image, &entries, &count) != 0) {
      state.SkipWithError("TellvarGetLogRecords failed");
      break;
    }
    tv::FreeLogRecordPayloads(entries, count);
    tv::ReleaseDeviceBlock(entries);
    records += count;
  }
  std::free(image);
  state.counters["records"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kAvgIterations);
}

void Import(benchmark::State& state, const Log& log) {
  for (auto _ : state) {
    state.PauseTiming();
    ClearAllLogFiles();
    state.ResumeTiming();
    if (!ImportLogs(log.hex.c_str())) {
      state.SkipWithError("ImportLogs failed");
      break;
    }
  }
  ClearAllLogFiles();
}

// Every record of every store, through the exports a host calls.
int64_t ReadEverything() {
  int64_t seen = 0;
  TripRecord trip;
  SampleRecord sample;
  SpeedRecord speed;
  const int32_t trips = GetNumTripRecs();
  for (int32_t t = 0; t < trips; ++t) {
    seen += GetTripRecord(t, &trip);
    for (int32_t c = 0; c < 5; ++c) {
      const int32_t n = GetNumTripSamples(t, c);
      for (int32_t i = 0; i < n; ++i) seen += GetSampleRecord(t, c, i, &sample);
    }
    for (int32_t i = 0, n = GetNumHardBrakeSpeedRecs(t); i < n; ++i) seen += GetHardBrakeSpeedRecord(t, i, &speed);
    for (int32_t i = 0, n = GetNumExtremeBrakeSpeedRecs(t); i < n; ++i) seen += GetExtremeBrakeSpeedRecord(t, i, &speed);
    for (int32_t i = 0, n = GetNumHardAccelSpeedRecs(t); i < n; ++i) seen += GetHardAccelSpeedRecord(t, i, &speed);
    for (int32_t i = 0, n = GetNumExtremeAccelSpeedRecs(t); i < n; ++i) seen += GetExtremeAccelSpeedRecord(t, i, &speed);
  }
  ActivityRecord activity;
  for (int32_t i = 0, n = GetNumActivityRecs(); i < n; ++i) seen += GetActivityRecord(i, &activity);
  AccidentRecord accident;
  for (int32_t i = 0, n = GetNumAccidentRecs(); i < n; ++i) seen += GetAccidentRecord(i, &accident);
  DiagnosticRecord diagnostic;
  for (int32_t i = 0, n = GetNumDiagnosticRecs(); i < n; ++i) {
    GetDiagnosticRecord(i, &diagnostic);
    ++seen;
  }
  return seen;
}

void ReadRecords(benchmark::State& state, const Log& log) {
  ClearAllLogFiles();
  if (!ImportLogs(log.hex.c_str())) {
    state.SkipWithError("ImportLogs failed");
    return;
  }
  int64_t records = 0;
  for (auto _ : state) records = ReadEverything();
  ClearAllLogFiles();
  state.counters["records"] = static_cast<double>(records);
}

// ---- Stage floors: what the interface makes each stage touch, without the
// stage's own work, so the breakdown shows how far each stage is from it.

struct StageSizes {
  size_t imageBytes = 0;               // decoded bytes the reader writes
  size_t records = 0;                  // entries of the record array
  std::vector<uint16_t> payloadSizes;  // one heap block each
  size_t samples = 0;                  // sample records the stores keep
};

std::string ImagePath(const Log& log) { return g_data + "/log-" + log.label + ".image"; }

// The decoded bytes beside the log, for the interface floor's process, which
// must not decode them itself.
void WriteImage(const Log& log, const uint8_t* image, size_t bytes) {
  const std::string path = ImagePath(log);
  const std::string temporary = path + ".part";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return;
  const bool written = std::fwrite(image, 1, bytes, f) == bytes;
  if (std::fclose(f) == 0 && written) {
    std::rename(temporary.c_str(), path.c_str());
  } else {
    std::remove(temporary.c_str());
  }
}

StageSizes MeasureStages(const Log& log) {
  StageSizes sizes;
  uint8_t* image = nullptr;
  size_t capacity = 0;
  if (!tv::ReadLogFile(log.hex.c_str(), &image, &capacity) || capacity < 16) {
    std::free(image);
    return sizes;
  }
  uint32_t body = 0;
  std::memcpy(&body, image + 8, sizeof body);
  if (body > capacity - 16) body = 0;
  sizes.imageBytes = 16 + static_cast<size_t>(body);
  if (!g_floorTimer.empty()) WriteImage(log, image, sizes.imageBytes);
  const uint8_t* p = image + 16;
  for (size_t pos = 0; pos + 3 <= body;) {
    const uint8_t type = p[pos];
    const uint16_t n = static_cast<uint16_t>(p[pos + 1] | (p[pos + 2] << 8));
    ++sizes.records;
    if (n > 0 && !TellvarIsSpeedEvent(type)) sizes.payloadSizes.push_back(n);
    if (type == kRecordSample) ++sizes.samples;
    pos += 3 + n;
  }
  std::free(image);
  return sizes;
}

// Fresh anonymous memory touched once per 4 KiB page, optionally advised for
// huge pages: what first touch of a stage's bytes costs at least.
void FaultIn(benchmark::State& state, size_t bytes, bool huge) {
  constexpr size_t kHuge = size_t{2} << 20;
  for (auto _ : state) {
    const size_t mapped = bytes + kHuge;
    void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
      state.SkipWithError("mmap failed");
      break;
    }
    auto* base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(map) + kHuge - 1) & ~(kHuge - 1));
    if (huge) ::madvise(base, bytes & ~(kHuge - 1), MADV_HUGEPAGE);
    for (size_t i = 0; i < bytes; i += 4096) base[i] = 1;
    benchmark::ClobberMemory();
    ::munmap(map, mapped);
  }
}

// The same two kinds of memory at once, repeated in this process.
void FaultInBoth(benchmark::State& state, size_t huge, size_t small) {
  for (auto _ : state) {
    constexpr size_t kHuge = size_t{2} << 20;
    void* a = ::mmap(nullptr, huge + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* b = ::mmap(nullptr, small, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (a == MAP_FAILED || b == MAP_FAILED) {
      state.SkipWithError("mmap failed");
      break;
    }
    auto* base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(a) + kHuge - 1) & ~(kHuge - 1));
    ::madvise(base, huge & ~(kHuge - 1), MADV_HUGEPAGE);
    for (size_t i = 0; i < huge; i += 4096) base[i] = 1;
    for (size_t i = 0; i < small; i += 4096) static_cast<char*>(b)[i] = 1;
    benchmark::ClobberMemory();
    ::munmap(a, huge + kHuge);
    ::munmap(b, small);
  }
}

// One heap block per payload, then all freed in order: the allocator's part
// of a decode and its release.
void PayloadBlocks(benchmark::State& state, const std::vector<uint16_t>& sizes) {
  std::vector<void*> blocks(sizes.size());
  for (auto _ : state) {
    for (size_t i = 0; i < sizes.size(); ++i) blocks[i] = std::malloc(sizes[i]);
    for (void* b : blocks) std::free(b);
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
  }
}

// The hand-back after an acquisition: malloc_trim over the freed blocks.
void TrimAfterPayloads(benchmark::State& state, const std::vector<uint16_t>& sizes) {
  std::vector<void*> blocks(sizes.size());
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < sizes.size(); ++i) blocks[i] = std::malloc(sizes[i]);
    for (void* b : blocks) std::free(b);
    state.ResumeTiming();
    malloc_trim(0);
  }
}

// The stores keep a sample's raw 32-bit value.
constexpr size_t kStoredSampleBytes = sizeof(uint32_t);

void RegisterStageFloors(const Log& log) {
  const StageSizes sizes = MeasureStages(log);
  if (sizes.imageBytes == 0) return;
  const struct {
    const char* stage;
    size_t bytes;
  } stages[] = {
      {"image", sizes.imageBytes},
      {"entries", sizes.records * sizeof(LogRecordEntry)},
      {"stores", sizes.samples * kStoredSampleBytes},
  };
  for (const auto& s : stages) {
    for (bool huge : {false, true}) {
      const std::string name = std::string("fault_") + s.stage + (huge ? "_huge/" : "_4k/") + log.label;
      benchmark::RegisterBenchmark(name.c_str(), FaultIn, s.bytes, huge)
          ->Iterations(Iterations(log.label))->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
  benchmark::RegisterBenchmark(("payload_blocks/" + log.label).c_str(), PayloadBlocks, sizes.payloadSizes)
      ->Iterations(Iterations(log.label))->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(("payload_trim/" + log.label).c_str(), TrimAfterPayloads, sizes.payloadSizes)
      ->Iterations(Iterations(log.label))->Unit(benchmark::kMillisecond)->UseRealTime();
  if (!g_floorTimer.empty() && Exists(ImagePath(log))) {
    // Beside import_so: the same kind of process, doing only what no import
    // can leave out.
    benchmark::RegisterBenchmark(("interface_floor/" + log.label).c_str(), RunTimed,
                                 "'" + g_floorTimer + "' '" + log.hex + "' '" + ImagePath(log) + "'")
        ->Iterations(Iterations(log.label))->Unit(benchmark::kMillisecond)->UseManualTime();
  }
  if (g_faultTimer.empty()) return;
  // Every fresh byte one import holds: the image and the record array on
  // huge pages; the payloads' heap chunks (glibc's size for each block) and
  // the stores' samples on 4 KiB pages. Timed in a new process each time,
  // as the one-import host meets them; the repeated stage floors above see
  // memory the process has used before.
  size_t chunks = 0;
  for (uint16_t n : sizes.payloadSizes) chunks += std::max<size_t>(32, (size_t{n} + 8 + 15) & ~size_t{15});
  const size_t huge = sizes.imageBytes + sizes.records * sizeof(LogRecordEntry);
  const size_t small = chunks + sizes.samples * kStoredSampleBytes;
  benchmark::RegisterBenchmark(("fault_warm/" + log.label).c_str(), FaultInBoth, huge, small)
      ->Iterations(Iterations(log.label))->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(("fault_fresh/" + log.label).c_str(), RunTimed,
                               "'" + g_faultTimer + "' " + std::to_string(huge) + " " + std::to_string(small))
      ->Iterations(Iterations(log.label))->Unit(benchmark::kMillisecond)->UseManualTime();
}

void Register(const std::string& name, const Log& log, void (*fn)(benchmark::State&, const Log&)) {
  benchmark::RegisterBenchmark((name + "/" + log.label).c_str(), fn, log)
      ->Iterations(Iterations(log.label))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* data = std::getenv("TV_BENCH_DATA");
  g_data = data ? data : ".";
  if (const char* tool = std::getenv("TV_BENCH_TOOL")) g_tool = tool;
  if (const char* python = std::getenv("TV_BENCH_PYTHON")) g_python = python;
  if (const char* timer = std::getenv("TV_BENCH_TIMER")) g_timer = timer;
  if (const char* timer = std::getenv("TV_BENCH_FAULT_TIMER")) g_faultTimer = timer;
  if (const char* timer = std::getenv("TV_BENCH_FLOOR_TIMER")) g_floorTimer = timer;
  if (const char* timer = std::getenv("TV_BENCH_WINE_TIMER")) g_winTimer = timer;
  const bool xxd = std::system("command -v xxd >/dev/null 2>&1") == 0;

  for (const char* label : {"1MB", "20MB", "200MB"}) {
    Log log{label, g_data + "/log-" + label + ".hex", g_data + "/plain-" + label + ".hex"};
    if (!Exists(log.hex)) continue;
    Register("floor", log, Floor);
    if (xxd && Exists(log.plain)) {
      benchmark::RegisterBenchmark(("xxd/" + log.label).c_str(), Run,
                                   "xxd -r -p '" + log.plain + "' >/dev/null")
          ->Iterations(Iterations(log.label))->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    if (!g_python.empty() && Exists(log.plain)) {
      const std::string py = g_data + "/fromhex.py";
      benchmark::RegisterBenchmark(("python_plain/" + log.label).c_str(), RunTimed,
                                   g_python + " '" + py + "' plain '" + log.plain + "'")
          ->Iterations(Iterations(log.label))->Unit(benchmark::kMillisecond)->UseManualTime();
      benchmark::RegisterBenchmark(("python_strip/" + log.label).c_str(), RunTimed,
                                   g_python + " '" + py + "' strip '" + log.hex + "'")
          ->Iterations(Iterations(log.label))->Unit(benchmark::kMillisecond)->UseManualTime();
    }
    Register("hex_reader", log, HexReader);
    Register("image_decode", log, ImageDecode);
    Register("import", log, Import);
    Register("read_records", log, ReadRecords);
    if (!g_timer.empty()) {
      benchmark::RegisterBenchmark(("import_so/" + log.label).c_str(), RunTimed,
                                   "'" + g_timer + "' '" + log.hex + "'")
          ->Iterations(Iterations(log.label))->Unit(benchmark::kMillisecond)->UseManualTime();
    }
    if (!g_winTimer.empty()) {
      // TV_BENCH_WINE_TIMER is the command up to the file argument; Wine
      // reaches the Unix file through drive Z:.
      benchmark::RegisterBenchmark(("import_dll/" + log.label).c_str(), RunTimed,
                                   g_winTimer + " 'Z:" + log.hex + "'")
          ->Iterations(Iterations(log.label))->Unit(benchmark::kMillisecond)->UseManualTime();
    }
    RegisterStageFloors(log);
    if (!g_tool.empty()) {
      benchmark::RegisterBenchmark(("tool_json/" + log.label).c_str(), Run,
                                   "'" + g_tool + "' report '" + log.hex + "' --format json >/dev/null")
          ->Iterations(Iterations(log.label))->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
