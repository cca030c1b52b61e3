// The simulated logger as the SDK's device, with every acquisition call and
// every file step counted and failable, and a ledger of the blocks the device
// handed over, so a test can fail the k-th step and prove that nothing leaked.
#ifndef TV_TEST_RELIABILITY_HARNESS_H
#define TV_TEST_RELIABILITY_HARNESS_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TellvarSDK.h"
#include "acquire/dispatch.h"
#include "device/device.h"
#include "platform/platform.h"
#include "sim/logger.h"
#include "sim/scenario.h"
#include "support/ledger.h"

namespace tvrel {

// Counts the steps of one operation; the step numbered failAt fails.
struct StepCounter {
  int steps = 0;
  int failAt = 0;  // 0: nothing fails
  bool Next() { return ++steps == failAt; }
  void Arm(int k) {
    steps = 0;
    failAt = k;
  }
};

// Code of a failing device call, and of the result-keeping call that sets the
// last result code before an operation.
inline constexpr int32_t kInjectedCode = 31;
inline constexpr int32_t kMarkerCode = 4242;

// Blocks the device handed over and not yet released: the fixture's ledger.
inline tvtest::Ledger& Blocks() { return tvtest::Ledger::Current(); }

// Hooks the harness calls around its own bookkeeping, so that an
// allocation-failure test can keep the harness itself out of its count.
struct BookkeepingHooks {
  void (*enter)() = nullptr;
  void (*leave)() = nullptr;
};
inline BookkeepingHooks g_bookkeeping;
class Bookkeeping {
 public:
  Bookkeeping() {
    if (g_bookkeeping.enter) g_bookkeeping.enter();
  }
  ~Bookkeeping() {
    if (g_bookkeeping.leave) g_bookkeeping.leave();
  }
};

inline StepCounter g_steps;
// A failing log decoder that still delivers its stream first (a device that
// misbehaves); the SDK must release what it was given.
inline bool g_deliverBeforeFailing = false;

inline void RegisterStream(LogRecordEntry* entries, int32_t count) {
  Bookkeeping quiet;
  Blocks().Add(entries);
  for (int32_t i = 0; entries && i < count; ++i) {
    if (TellvarIsSpeedEvent(entries[i].type)) continue;
    Blocks().Add(entries[i].payload);
  }
}

inline int32_t GetLogBuffer(int32_t which, void** log, void** a1, void** a2) {
  if (g_steps.Next()) return kInjectedCode;
  const int32_t result = tv::sim::TellvarGetLogBuffer(which, log, a1, a2);
  if (result == 0) {
    Bookkeeping quiet;
    Blocks().Add(*log);
    Blocks().Add(*a1);
    Blocks().Add(*a2);
  }
  return result;
}

inline int32_t GetLogRecords(const void* image, LogRecordEntry** entries, int32_t* count) {
  const bool fail = g_steps.Next();
  if (fail && !g_deliverBeforeFailing) return kInjectedCode;
  const int32_t result = tv::sim::TellvarGetLogRecords(image, entries, count);
  if (result == 0) RegisterStream(*entries, *count);
  return fail ? kInjectedCode : result;
}

inline int32_t GetAccidentLogRecords(const void* image, AccidentLogRecord** records,
                                     int32_t* count) {
  if (g_steps.Next()) return kInjectedCode;
  const int32_t result = tv::sim::TellvarGetAccidentLogRecords(image, records, count);
  if (result == 0) {
    Bookkeeping quiet;
    Blocks().Add(*records);
  }
  return result;
}

inline int32_t EnableLEDFails(intptr_t) { return kMarkerCode; }

inline tv::DeviceApi MakeDevice() {
  tv::DeviceApi api = {
#define TELLVAR_DEVICE_FUNCTION(name) &tv::sim::name,
#include "device/device_functions.inc"
#undef TELLVAR_DEVICE_FUNCTION
  };
  api.TellvarGetLogBuffer = &GetLogBuffer;
  api.TellvarGetLogRecords = &GetLogRecords;
  api.TellvarGetAccidentLogRecords = &GetAccidentLogRecords;
  api.TellvarEnableLED = &EnableLEDFails;
  return api;
}

// The system's files with open, size and read counted as steps; open files
// are counted so a test can see each one closed.
struct CountedFiles {
  static inline int open = 0;
  static tv::platform::FileHandle* Open(const char* path) {
    if (g_steps.Next()) return nullptr;
    tv::platform::FileHandle* file = tv::platform::SystemFiles().open(path);
    if (file) ++open;
    return file;
  }
  static bool Size(tv::platform::FileHandle* file, uint64_t* bytes) {
    if (g_steps.Next()) return false;
    return tv::platform::SystemFiles().size(file, bytes);
  }
  static int64_t Read(tv::platform::FileHandle* file, void* buffer, size_t capacity) {
    if (g_steps.Next()) return -1;
    return tv::platform::SystemFiles().read(file, buffer, capacity);
  }
  static void Close(tv::platform::FileHandle* file) {
    --open;
    tv::platform::SystemFiles().close(file);
  }
};
// No reads by offset: every file of these tests is read in order anyway.
inline const tv::platform::FileOps kCountedFiles = {&CountedFiles::Open, &CountedFiles::Size,
                                                    &CountedFiles::Read, &CountedFiles::Close,
                                                    nullptr};

inline void WriteFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A file name of the running test's own: ctest runs tests side by side.
inline std::string TestFileName(const char* suffix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string("reliability_") + info->test_suite_name() + "_" + info->name() + suffix;
}

// The simulated logger with a scenario's memory, installed as the device, the
// port open and the stores empty; the last result code is kMarkerCode.
class SimulatedLogger : public ::testing::Test {
 protected:
  void SetUp() override {
    tv::sim::ResetLoggerForTesting();
    tv::sim::Memory memory;
    scenario_ = tv::sim::GenerateScenario(Options(), &memory);
    tv::sim::LoadMemoryForTesting(std::move(memory));
    device_ = MakeDevice();
    previousDevice_ = tv::SetDeviceForTesting(&device_);
    previousRelease_ = tv::SetReleaseForTesting(&tvtest::Ledger::Release);
    previousFiles_ = tv::platform::SetFilesForTesting(&kCountedFiles);
    g_steps.Arm(0);
    g_deliverBeforeFailing = false;
    CountedFiles::open = 0;
    ClearAllLogFiles();
    ASSERT_EQ(OpenCommPort(1), 1);
    ASSERT_EQ(EnableLED(1), 0);
  }
  void TearDown() override {
    g_steps.Arm(0);
    CloseCommPort();
    ClearAllLogFiles();
    tv::platform::SetFilesForTesting(previousFiles_);
    tv::SetReleaseForTesting(previousRelease_);
    tv::SetDeviceForTesting(previousDevice_);
    ledger_.FreeAll();
    for (const std::string& path : files_) std::remove(path.c_str());
  }

  virtual tv::sim::ScenarioOptions Options() const {
    tv::sim::ScenarioOptions options;
    options.days = 2;
    return options;
  }

  // The logger's current memory as a file of this test's own.
  std::string MemoryFile() {
    const std::string path = TestFileName(".hex");
    WriteFile(path, tv::sim::MemoryFileText(tv::sim::MemoryForTesting()));
    files_.push_back(path);
    return path;
  }

  tv::sim::Scenario scenario_;
  std::vector<std::string> files_;

 private:
  tvtest::Ledger ledger_;
  tv::DeviceApi device_{};
  const tv::DeviceApi* previousDevice_ = nullptr;
  tv::ReleaseFunction previousRelease_ = nullptr;
  const tv::platform::FileOps* previousFiles_ = nullptr;
};

}  // namespace tvrel

#endif
