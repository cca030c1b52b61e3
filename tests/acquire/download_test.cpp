/*
 * Runs DownloadLogBuffer against a fake logger and checks what reaches the receivers or the
 * stores, the return value and the blocks left in the ledger. Each test declares the ledger before
 * the logger, which holds a reference to it and allocates from it. Where RecordingReceivers is
 * alive the tokens are compared; elsewhere the real stores fill, so those tests clear them before
 * and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "acquire/fakes.h"
#include "frame/state.h"
#include "stores/accident_store.h"
#include "stores/activity_store.h"
#include "stores/diagnostic_store.h"
#include "stores/trip_store.h"

namespace {

using tvtest::BlockLedger;
using tvtest::FakeLogger;
using tvtest::RecordingReceivers;
using tvtest::StampPayload;

// Set as the last result code before a download, to show that neither success nor failure
// overwrites it.
constexpr int32_t kKeptCode = 4321;

AccidentLogRecord Accident(uint32_t stamp, uint8_t speed) {
  AccidentLogRecord record{};
  record.timeStamp = stamp;
  for (uint8_t& s : record.speedSamples) s = speed;
  return record;
}

// The accident stamped 5000 sits in both areas, so merging has a duplicate to drop; the reserved
// record must leave no trace.
void ServeSmallMemory(FakeLogger& logger) {
  logger.stream = {{kRecordVehicleConnected, StampPayload(100)},
                   {kRecordHardAccel, {}},
                   {kRecordEventSpeed, StampPayload(42)},
                   {kRecordReserved, StampPayload(1)},
                   {kRecordTroubleCode, {1, 0, 0, 0, 5, 1, 0, 0}},
                   {kRecordLogsDownloaded, StampPayload(200)}};
  logger.area1 = {Accident(5000, 30), Accident(4000, 20)};
  logger.area2 = {Accident(5000, 30)};
}

TEST(Download, DispatchesTheLogThenMergesAreaOneThenAreaTwo) {
  BlockLedger ledger;
  FakeLogger logger(ledger);
  ServeSmallMemory(logger);
  RecordingReceivers rec;
  tv::SetLastResultCode(kKeptCode);

  EXPECT_EQ(DownloadLogBuffer(), 1);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"A0", "T13", "T19", "S13:19", "D15", "A6", "M2", "M1"}));
  // The receiver is handed both areas unfiltered; the duplicate 5000 is dropped later, in the
  // store.
  EXPECT_EQ(rec.mergedStamps, (std::vector<uint32_t>{5000, 4000, 5000}));
  EXPECT_EQ(tv::LastResultCode(), kKeptCode);
  // Buffers, array, payloads and accident arrays: every block released once.
  EXPECT_EQ(ledger.Outstanding(), 0u);
}

TEST(Download, EmptyMemorySucceedsAndMergesNothing) {
  BlockLedger ledger;
  FakeLogger logger(ledger);
  RecordingReceivers rec;
  EXPECT_EQ(DownloadLogBuffer(), 1);
  // Merging is still called for each area, with a count of zero.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"M0", "M0"}));
  EXPECT_EQ(ledger.Outstanding(), 0u);
}

struct StoreCounts {
  int32_t trips, activities, accidents, diagnostics;
  bool operator==(const StoreCounts& o) const {
    return trips == o.trips && activities == o.activities && accidents == o.accidents &&
           diagnostics == o.diagnostics;
  }
};

StoreCounts Counts() {
  return {tv::Trips().GetNumRecs(), tv::Activities().GetNumRecs(), tv::Accidents().Count(),
          tv::Diagnostics().GetNumRecs()};
}

TEST(Download, EveryFailingStepReleasesWhatItObtainedAndChangesNothing) {
  struct Case {
    const char* name;
    FakeLogger::Step step;
    bool deliverBeforeFailing;
  };
  const Case cases[] = {
      {"log buffer", FakeLogger::kLogBuffer, false},
      {"log records", FakeLogger::kLogRecords, false},
      {"log records, stream delivered anyway", FakeLogger::kLogRecords, true},
      {"accident area 1", FakeLogger::kAccidents1, false},
      {"accident area 2", FakeLogger::kAccidents2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockLedger ledger;
    FakeLogger logger(ledger);
    ServeSmallMemory(logger);
    // Stores that already hold something, to show a failure leaves it alone.
    tv::ClearAllStores();
    // Runs without recording receivers, so the real stores fill and the counts compared later are
    // not all zero.
    ASSERT_EQ(DownloadLogBuffer(), 1);
    const StoreCounts before = Counts();
    ASSERT_GT(before.activities, 0);

    logger.failAt = c.step;
    logger.deliverBeforeFailing = c.deliverBeforeFailing;
    tv::SetLastResultCode(kKeptCode);
    {
      RecordingReceivers rec;
      EXPECT_EQ(DownloadLogBuffer(), 0);
      // Holds even when area 2 fails, the last step: nothing is delivered until every acquisition
      // has succeeded.
      EXPECT_TRUE(rec.log.empty());
    }
    EXPECT_TRUE(Counts() == before);
    EXPECT_EQ(tv::LastResultCode(), kKeptCode);
    EXPECT_EQ(ledger.Outstanding(), 0u);
  }
  tv::ClearAllStores();
}

TEST(Download, RepeatedDownloadsDoubleActivitiesButHoldEachAccidentOnce) {
  tv::ClearAllStores();
  BlockLedger ledger;
  FakeLogger logger(ledger);
  ServeSmallMemory(logger);
  ASSERT_EQ(DownloadLogBuffer(), 1);
  ASSERT_EQ(DownloadLogBuffer(), 1);
  // Each download adds two activities, connected and logs downloaded, giving 4 after two.
  // Accidents stay at the two stamps 4000 and 5000 although three records arrive each time.
  EXPECT_EQ(tv::Activities().GetNumRecs(), 4);
  EXPECT_EQ(tv::Accidents().Count(), 2);
  EXPECT_EQ(ledger.Outstanding(), 0u);

  ClearAllLogFiles();
  EXPECT_TRUE(Counts() == (StoreCounts{0, 0, 0, 0}));
}

}  // namespace
