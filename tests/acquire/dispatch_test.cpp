#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquire/dispatch.h"
#include "acquire/fakes.h"
#include "frame/state.h"
#include "stores/activity_store.h"

namespace {

using tvtest::BlockLedger;
using tvtest::RecordingReceivers;
using tvtest::StreamRecord;

std::vector<LogRecordEntry> EntriesOfTypes(const std::vector<uint32_t>& types) {
  std::vector<LogRecordEntry> entries;
  for (uint32_t type : types) entries.push_back({type, nullptr});
  return entries;
}

std::vector<std::string> Dispatch(RecordingReceivers& rec, const std::vector<LogRecordEntry>& e) {
  rec.log.clear();
  tv::DispatchLogRecords(e.data(), static_cast<int32_t>(e.size()));
  return rec.log;
}

TEST(Dispatch, EachTypeReachesItsReceivers) {
  struct Case {
    uint32_t type;
    std::vector<std::string> deliveries;
  };
  const std::vector<Case> cases = {
      {0, {"A0"}},   {1, {"A1"}},   {2, {"A2", "C2"}}, {3, {"A3"}},   {4, {"A4"}},
      {5, {"A5"}},   {6, {"A6"}},   {7, {"T7"}},       {8, {"T8"}},   {9, {"T9"}},
      {10, {"T10"}}, {11, {"T11"}}, {12, {"T12"}},     {13, {"T13"}}, {14, {"T14"}},
      {15, {"D15"}}, {16, {"D16"}}, {17, {"D17"}},     {18, {"T18"}}, {19, {"T19"}},
      {20, {"A20"}}, {21, {}},      {22, {"A22"}},     {23, {}},      {30, {}},
      {0xFFFFFFFFu, {}},
  };
  RecordingReceivers rec;
  for (const Case& c : cases) {
    EXPECT_EQ(Dispatch(rec, EntriesOfTypes({c.type})), c.deliveries) << "type " << c.type;
  }
}

TEST(Dispatch, SpeedEventPairsWithTheNextSpeedRecordOfTheSameStream) {
  struct Case {
    std::vector<uint32_t> types;
    std::vector<std::string> deliveries;
    int pointIndex;  // entry that carries the speed point, -1 for none
  };
  const std::vector<Case> cases = {
      {{11, 19}, {"T11", "T19", "S11:19"}, 1},
      {{11, 12, 19}, {"T11", "T12", "T19", "S12:19"}, 2},
      {{19}, {"T19"}, -1},
      {{11, 19, 19}, {"T11", "T19", "S11:19", "T19"}, 1},
      {{13, 8, 7, 19}, {"T13", "T8", "T7", "T19", "S13:19"}, 3},
      {{14, 2, 0, 15, 21, 30, 19}, {"T14", "A2", "C2", "A0", "D15", "T19", "S14:19"}, 6},
      {{12, 19, 13, 19}, {"T12", "T19", "S12:19", "T13", "T19", "S13:19"}, 1},
  };
  RecordingReceivers rec;
  for (const Case& c : cases) {
    const std::vector<LogRecordEntry> entries = EntriesOfTypes(c.types);
    rec.speedPointEntries.clear();
    EXPECT_EQ(Dispatch(rec, entries), c.deliveries);
    if (c.pointIndex >= 0) {
      ASSERT_FALSE(rec.speedPointEntries.empty());
      // The point is the type-19 entry itself, not a copy of it.
      EXPECT_EQ(rec.speedPointEntries.front(), &entries[static_cast<size_t>(c.pointIndex)]);
    }
  }
}

TEST(Dispatch, PendingEventDoesNotSurviveIntoTheNextAcquisition) {
  RecordingReceivers rec;
  EXPECT_EQ(Dispatch(rec, EntriesOfTypes({7, 12})), (std::vector<std::string>{"T7", "T12"}));
  EXPECT_EQ(Dispatch(rec, EntriesOfTypes({19, 8})), (std::vector<std::string>{"T19", "T8"}));
}

TEST(Dispatch, CountOfZeroOrLessReadsNothing) {
  RecordingReceivers rec;
  BlockLedger ledger;
  LogRecordEntry* entries = tvtest::DeliverStream(ledger, {{0, tvtest::StampPayload(1)}});
  const size_t delivered = ledger.Outstanding();
  for (int32_t count : {0, -1, -32768}) {
    tv::DispatchLogRecords(entries, count);
    tv::FreeLogRecordPayloads(entries, count);
    // A null array with such a count is never looked at either.
    tv::DispatchLogRecords(nullptr, count);
    tv::FreeLogRecordPayloads(nullptr, count);
  }
  EXPECT_TRUE(rec.log.empty());
  EXPECT_EQ(ledger.Outstanding(), delivered);
}

TEST(Dispatch, FreeReleasesEveryPayloadButThoseOfSpeedEvents) {
  BlockLedger ledger;
  std::vector<StreamRecord> records;
  for (uint32_t type = 0; type <= 23; ++type) records.push_back({type, {1, 2, 3, 4}});
  records.push_back({30, {5, 6}});
  records.push_back({9, {}});  // null payload: nothing to release
  LogRecordEntry* entries = tvtest::DeliverStream(ledger, records);
  const int32_t count = static_cast<int32_t>(records.size());

  {
    RecordingReceivers rec;
    tv::DispatchLogRecords(entries, count);
  }
  tv::FreeLogRecordPayloads(entries, count);
  // Only the array is left; speed-event payloads are the device's own block,
  // which the ledger never handed out and which is untouched.
  EXPECT_EQ(ledger.Outstanding(), 1u);
  EXPECT_TRUE(ledger.IsLive(entries));
  const uint8_t expected[4] = {0xE1, 0xE2, 0xE3, 0xE4};
  EXPECT_EQ(std::memcmp(tvtest::g_speedEventBlock, expected, 4), 0);
}

TEST(Dispatch, IgnoredTypesLeaveTheStoresAsTheyWere) {
  tv::ClearAllStores();
  BlockLedger ledger;
  LogRecordEntry* entries = tvtest::DeliverStream(
      ledger, {{21, tvtest::StampPayload(100)}, {30, tvtest::StampPayload(100)}});
  tv::DispatchLogRecords(entries, 2);
  tv::FreeLogRecordPayloads(entries, 2);
  EXPECT_EQ(tv::Activities().GetNumRecs(), 0);
  EXPECT_EQ(ledger.Outstanding(), 1u);  // the array alone
}

TEST(Dispatch, ActivityTypesReachTheActivityStore) {
  tv::ClearAllStores();
  BlockLedger ledger;
  std::vector<StreamRecord> records;
  for (uint32_t type : {0u, 1u, 4u, 5u, 6u, 20u, 21u, 22u}) {
    records.push_back({type, tvtest::StampPayload(1000 + type)});
  }
  LogRecordEntry* entries = tvtest::DeliverStream(ledger, records);
  tv::DispatchLogRecords(entries, static_cast<int32_t>(records.size()));
  tv::FreeLogRecordPayloads(entries, static_cast<int32_t>(records.size()));
  ASSERT_EQ(tv::Activities().GetNumRecs(), 7);
  EXPECT_EQ(tv::Activities().RecordAt(6)->activityCode, 8);  // type 22, in stream order
  tv::ClearAllStores();
}

}  // namespace
