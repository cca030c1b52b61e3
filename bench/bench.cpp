// Timings of the import path against the floor (reading the file and finding
// its line ends) and against the peers that turn hex text into bytes. Every
// benchmark reads files that bench/run generated into TV_BENCH_DATA; the
// peers run as child processes and are skipped when not installed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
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
