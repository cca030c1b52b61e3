// The SDK against the simulated logger, called in-process through a device
// table filled from the logger's functions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "device/device.h"
#include "sim/logger.h"
#include "sim/memory.h"
#include "sim/scenario.h"

namespace {

// Compares the two ways log data enters the SDK, a download from the simulated logger and an
// import of a memory file, and checks that they agree, accumulate and fail without side effects.
// The device table is filled by expanding the function list with a macro, so the list's order must
// match the order of DeviceApi's members. The fixture resets the logger, opens the port and saves
// the logger's memory as text to a file of its own; tests then download or import and compare
// snapshots taken with ActivityLog.
const tv::DeviceApi kSimulatedLogger = {
#define TELLVAR_DEVICE_FUNCTION(name) &tv::sim::name,
#include "device/device_functions.inc"
#undef TELLVAR_DEVICE_FUNCTION
};

std::vector<ActivityRecord> ActivityLog() {
  std::vector<ActivityRecord> log(static_cast<size_t>(GetNumActivityRecs()));
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(GetActivityRecord(static_cast<int32_t>(i), &log[i]), 1);
  }
  return log;
}

// Compares whole records byte by byte, including whatever follows the end of a description. The
// size check comes first so that memcmp never reads past the shorter log, and empty logs skip it.
bool SameLog(const std::vector<ActivityRecord>& a, const std::vector<ActivityRecord>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ActivityRecord)) == 0);
}

// The ASSERT here only leaves this helper; the calling test goes on with a recorded failure.
// Binary mode keeps the line ends exactly as they are in the text.
void WriteFile(const char* path, const std::string& text) {
  std::FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

class Acquisition : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("TELLVAR_SIM_MEMORY")) GTEST_SKIP() << "needs the built-in memory";
    tv::sim::ResetLoggerForTesting();
    previous_ = tv::SetDeviceForTesting(&kSimulatedLogger);
    ClearAllLogFiles();
    ASSERT_EQ(OpenCommPort(1), 1);
    // The memory as the logger holds it before any download adds to its log.
    memoryFile_ = tv::sim::MemoryFileText(tv::sim::MemoryForTesting());
    // One file per test: ctest runs the tests side by side in one directory.
    path_ = std::string("integration_") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".hex";
    WriteFile(path(), memoryFile_);
  }
  void TearDown() override {
    CloseCommPort();
    ClearAllLogFiles();
    tv::SetDeviceForTesting(previous_);
    // TearDown also runs when SetUp skipped the test, and then path_ is still empty and there is
    // no file to remove.
    if (!path_.empty()) std::remove(path_.c_str());
  }

  const char* path() const { return path_.c_str(); }

  std::string path_;
  std::string memoryFile_;
  const tv::DeviceApi* previous_ = nullptr;
};

TEST_F(Acquisition, DownloadAndImportOfTheSameMemoryGiveTheSameActivityLog) {
  tv::sim::EncodedMemory encoded;
  // The default scenario serves as the expected content of the logger's built-in memory, so the
  // download can be checked entry by entry against its source.
  const tv::sim::Scenario scenario = tv::sim::GenerateScenario(tv::sim::ScenarioOptions{}, &encoded);

  ASSERT_EQ(DownloadLogBuffer(), 1);
  const std::vector<ActivityRecord> downloaded = ActivityLog();
  ASSERT_EQ(downloaded.size(), scenario.activities.size());
  EXPECT_GT(GetNumAccidentRecs(), 0);
  for (size_t i = 0; i < downloaded.size(); ++i) {
    const uint8_t type = scenario.activities[i].type;
    if (type != kRecordConfigurationChanged) {
      // Two record types are reported under codes of their own, 7 and 8; the others, apart from
      // configuration changes, keep their type number as the code.
      const int32_t code = type == kRecordPcConnected ? 7 : type == kRecordEmissionsChecked ? 8 : type;
      EXPECT_EQ(downloaded[i].activityCode, code) << i;
    } else {
      EXPECT_LT(downloaded[i].activityCode, 0) << i;
    }
  }

  ClearAllLogFiles();
  ASSERT_EQ(ImportLogs(path()), 1);
  EXPECT_TRUE(SameLog(ActivityLog(), downloaded));
  // Only the download fills the accident store. The import restores the activity log but no
  // accidents.
  EXPECT_EQ(GetNumAccidentRecs(), 0);
}

TEST_F(Acquisition, RepeatedAcquisitionsAccumulateUntilCleared) {
  ASSERT_EQ(DownloadLogBuffer(), 1);
  const std::vector<ActivityRecord> first = ActivityLog();
  const int32_t accidents = GetNumAccidentRecs();
  ASSERT_EQ(ImportLogs(path()), 1);
  // The logger noted the first download, so the second one holds one entry more.
  ASSERT_EQ(DownloadLogBuffer(), 1);
  const std::vector<ActivityRecord> all = ActivityLog();
  // With n entries at first, the download gives n, the file saved before it gives n, and the
  // second download n + 1: for n = 10 that is 31.
  ASSERT_EQ(all.size(), 3 * first.size() + 1);
  EXPECT_EQ(all.back().activityCode, 6);
  EXPECT_STREQ(all.back().description, "Logs downloaded");
  // Activities pile up with each acquisition, but downloading again does not add the accidents a
  // second time.
  EXPECT_EQ(GetNumAccidentRecs(), accidents);

  for (int cycle = 0; cycle < 3; ++cycle) {
    ClearAllLogFiles();
    ASSERT_EQ(DownloadLogBuffer(), 1);
    ASSERT_EQ(ImportLogs(path()), 1);
  }
  ClearAllLogFiles();
  EXPECT_EQ(GetNumActivityRecs(), 0);
  EXPECT_EQ(GetNumAccidentRecs(), 0);
}

TEST_F(Acquisition, CorruptOrTruncatedFileIsRefusedWithNoStoreChanged) {
  ASSERT_EQ(DownloadLogBuffer(), 1);
  const std::vector<ActivityRecord> before = ActivityLog();
  const int32_t trips = GetNumTripRecs();
  const int32_t codes = GetNumDiagnosticRecs();

  // The first digit stands two characters after the colon and each byte takes three, so byte 12
  // starts 38 characters after the first colon.
  std::string flipped = memoryFile_;
  // The high digit of the stored CRC's first byte (image offset 12).
  const size_t at = flipped.find(':') + 2 + 3 * 12;
  // Guarantees a different digit whatever was there: 0 becomes 1, and anything else becomes 0.
  flipped[at] = flipped[at] == '0' ? '1' : '0';
  const std::string truncated = memoryFile_.substr(0, memoryFile_.size() / 2);
  for (const std::string& text : {flipped, truncated}) {
    WriteFile(path(), text);
    EXPECT_EQ(ImportLogs(path()), 0);
    // The stores held a full download before the bad import, so this catches both entries added
    // from a partly read file and entries lost by clearing too early.
    EXPECT_TRUE(SameLog(ActivityLog(), before));
    EXPECT_EQ(GetNumTripRecs(), trips);
    EXPECT_EQ(GetNumDiagnosticRecs(), codes);
  }
}

}  // namespace
