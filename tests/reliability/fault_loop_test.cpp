// Fails the k-th step of an acquisition for k = 1, 2, ... until the operation
// succeeds. Every failed attempt must leave the stores, the last result code
// and the heap exactly as they were.
#include <gtest/gtest.h>

#include <string>

#include "TellvarSDK.h"
#include "reliability/harness.h"
#include "reliability/store_snapshot.h"

namespace {

using tvrel::CountedFiles;
using tvrel::g_steps;
using tvrel::Blocks;

struct LoopResult {
  int failedAttempts = 0;
  int stepsOfSuccess = 0;
};

// Runs `operation` with step k failing until it succeeds; checks every
// failed attempt against the state before it.
template <class Operation>
LoopResult FailEachStep(Operation operation) {
  LoopResult loop;
  const std::string before = tvrel::SnapshotStores();
  const int32_t code = tvrel::LastCode();
  for (int k = 1; k < 1000; ++k) {
    SCOPED_TRACE("step " + std::to_string(k) + " fails");
    g_steps.Arm(k);
    const TvBool ok = operation();
    const int steps = g_steps.steps;
    g_steps.Arm(0);
    EXPECT_EQ(Blocks().Outstanding(), 0u);
    EXPECT_EQ(CountedFiles::open, 0);
    EXPECT_EQ(tvrel::LastCode(), code);
    if (ok) {
      // The operation succeeded because it took fewer steps than k.
      EXPECT_EQ(steps, k - 1);
      loop.stepsOfSuccess = steps;
      EXPECT_NE(tvrel::SnapshotStores(), before);
      return loop;
    }
    EXPECT_EQ(ok, 0);
    EXPECT_GE(steps, k) << "failed without reaching the failing step";
    EXPECT_TRUE(tvrel::SnapshotStores() == before) << "a failed attempt changed the stores";
    ++loop.failedAttempts;
    if (::testing::Test::HasFailure()) break;
  }
  ADD_FAILURE() << "never succeeded";
  return loop;
}

class FaultLoop : public tvrel::SimulatedLogger {
 protected:
  void SetUp() override {
    SimulatedLogger::SetUp();
    // Something in every store, so that "unchanged" means something.
    ASSERT_EQ(DownloadLogBuffer(), 1);
    ASSERT_GT(GetNumTripRecs(), 0);
    ASSERT_GT(GetNumActivityRecs(), 0);
    ASSERT_GT(GetNumAccidentRecs(), 0);
    ASSERT_GT(GetNumDiagnosticRecs(), 0);
    ASSERT_EQ(tvrel::LastCode(), tvrel::kMarkerCode);
  }
};

// Large enough that the file takes several reads.
class LargeFaultLoop : public FaultLoop {
 protected:
  tv::sim::ScenarioOptions Options() const override {
    return tv::sim::OptionsForHexSize(700 * 1024, 3);
  }
};

TEST_F(FaultLoop, EveryDeviceCallOfADownload) {
  const LoopResult loop = FailEachStep([] { return DownloadLogBuffer(); });
  // Log buffer, log records, accident area 1, accident area 2.
  EXPECT_EQ(loop.stepsOfSuccess, 4);
  EXPECT_EQ(loop.failedAttempts, 4);
}

TEST_F(FaultLoop, ADecoderThatDeliversAndThenFails) {
  tvrel::g_deliverBeforeFailing = true;
  const LoopResult loop = FailEachStep([] { return DownloadLogBuffer(); });
  EXPECT_EQ(loop.stepsOfSuccess, 4);
}

TEST_F(LargeFaultLoop, EveryStepOfAnImport) {
  const std::string path = MemoryFile();
  tvrel::g_deliverBeforeFailing = true;
  const LoopResult loop = FailEachStep([&path] { return ImportLogs(path.c_str()); });
  // Open, size, at least two reads with data, the read at the end, decode.
  EXPECT_GE(loop.stepsOfSuccess, 6);
  EXPECT_EQ(loop.failedAttempts, loop.stepsOfSuccess);
}

TEST_F(FaultLoop, EveryStepOfAnImportOfASmallFile) {
  const std::string path = MemoryFile();
  const LoopResult loop = FailEachStep([&path] { return ImportLogs(path.c_str()); });
  EXPECT_EQ(loop.stepsOfSuccess, 5);  // open, size, read, read at the end, decode
}

}  // namespace
