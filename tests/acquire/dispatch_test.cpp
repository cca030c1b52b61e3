/*
 * Checks how a stream of log records is routed to receivers, how a speed event is joined to the
 * speed record after it, and when payloads are released. Most tests swap in recording receivers
 * and compare tokens; those on the activity store let the real receivers run, so they clear the
 * stores first. LongStream replaces both the receivers and the release function to watch the two
 * side by side. The doubles install themselves when built and restore the previous hooks when
 * destroyed, so their scope decides which receivers a dispatch meets.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "acquire/dispatch.h"
#include "acquire/fakes.h"
#include "frame/state.h"
#include "stores/activity_store.h"

namespace {

using tvtest::BlockLedger;
using tvtest::RecordingReceivers;
using tvtest::StreamRecord;

// Payloads are null, which is enough for RecordingReceivers: it reads just the type and address of
// an entry. Receivers that decode payloads need DeliverStream instead.
std::vector<LogRecordEntry> EntriesOfTypes(const std::vector<uint32_t>& types) {
  std::vector<LogRecordEntry> entries;
  for (uint32_t type : types) entries.push_back({type, nullptr});
  return entries;
}

// Clears just the token log, so each call returns its own deliveries. The list of speed-point
// entries keeps growing and must be cleared by the caller that inspects it.
std::vector<std::string> Dispatch(RecordingReceivers& rec, const std::vector<LogRecordEntry>& e) {
  rec.log.clear();
  tv::DispatchLogRecords(e.data(), static_cast<int32_t>(e.size()));
  return rec.log;
}

// One entry is sent at a time, so a speed event yields its T token alone, and kRecordEventSpeed
// yields T19 without an S token because no event is pending. kRecordDisconnectedInTrip goes to two
// receivers, activity first and then close. Types with an empty list must be passed over in
// silence.
TEST(Dispatch, EachTypeReachesItsReceivers) {
  struct Case {
    uint32_t type;
    std::vector<std::string> deliveries;
  };
  const std::vector<Case> cases = {
      {kRecordVehicleConnected, {"A0"}},
      {kRecordVehicleDisconnected, {"A1"}},
      {kRecordDisconnectedInTrip, {"A2", "C2"}},
      {kRecordConfigurationChanged, {"A3"}},
      {kRecordClockChanged, {"A4"}},
      {kRecordLoggerCleared, {"A5"}},
      {kRecordLogsDownloaded, {"A6"}},
      {kRecordTripStart, {"T7"}},
      {kRecordTripEnd, {"T8"}},
      {kRecordSample, {"T9"}},
      {kRecordSampleGap, {"T10"}},
      {kRecordHardBrake, {"T11"}},
      {kRecordExtremeBrake, {"T12"}},
      {kRecordHardAccel, {"T13"}},
      {kRecordExtremeAccel, {"T14"}},
      {kRecordTroubleCode, {"D15"}},
      {kRecordFreezeFrameHeader, {"D16"}},
      {kRecordFreezeFrameItem, {"D17"}},
      {kRecordTripMaxSpeed, {"T18"}},
      {kRecordEventSpeed, {"T19"}},
      {kRecordPcConnected, {"A20"}},
      {kRecordReserved, {}},
      {kRecordEmissionsChecked, {"A22"}},
      {kRecordFirstUnknown, {}},
      {kRecordUnassigned, {}},
      {0xFFFFFFFFu, {}},
  };
  RecordingReceivers rec;
  for (const Case& c : cases) {
    EXPECT_EQ(Dispatch(rec, EntriesOfTypes({c.type})), c.deliveries) << "type " << c.type;
  }
}

// The latest speed event stays pending until a speed record arrives: hard brake, extreme brake,
// speed gives S12:19, as 12 replaced 11. Other records in between, even a trip end and start,
// leave it pending. The speed record uses it up, so a second one gives T19 alone.
TEST(Dispatch, SpeedEventPairsWithTheNextSpeedRecordOfTheSameStream) {
  struct Case {
    std::vector<uint32_t> types;
    std::vector<std::string> deliveries;
    int pointIndex;  // entry that carries the speed point, -1 for none
  };
  const std::vector<Case> cases = {
      {{kRecordHardBrake, kRecordEventSpeed}, {"T11", "T19", "S11:19"}, 1},
      {{kRecordHardBrake, kRecordExtremeBrake, kRecordEventSpeed},
       {"T11", "T12", "T19", "S12:19"}, 2},
      {{kRecordEventSpeed}, {"T19"}, -1},
      {{kRecordHardBrake, kRecordEventSpeed, kRecordEventSpeed},
       {"T11", "T19", "S11:19", "T19"}, 1},
      {{kRecordHardAccel, kRecordTripEnd, kRecordTripStart, kRecordEventSpeed},
       {"T13", "T8", "T7", "T19", "S13:19"}, 3},
      {{kRecordExtremeAccel, kRecordDisconnectedInTrip, kRecordVehicleConnected, kRecordTroubleCode,
        kRecordReserved, kRecordUnassigned, kRecordEventSpeed},
       {"T14", "A2", "C2", "A0", "D15", "T19", "S14:19"}, 6},
      {{kRecordExtremeBrake, kRecordEventSpeed, kRecordHardAccel, kRecordEventSpeed},
       {"T12", "T19", "S12:19", "T13", "T19", "S13:19"}, 1},
  };
  RecordingReceivers rec;
  for (const Case& c : cases) {
    const std::vector<LogRecordEntry> entries = EntriesOfTypes(c.types);
    // Dispatch leaves this list alone, and the entries of the previous case are gone by now;
    // without the clear, front() would be a stale address from an earlier case.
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
  // Type 12 is left pending at the end of this stream; were it kept, the next call would add
  // S12:19 after T19.
  EXPECT_EQ(Dispatch(rec, EntriesOfTypes({kRecordTripStart, kRecordExtremeBrake})),
            (std::vector<std::string>{"T7", "T12"}));
  EXPECT_EQ(Dispatch(rec, EntriesOfTypes({kRecordEventSpeed, kRecordTripEnd})),
            (std::vector<std::string>{"T19", "T8"}));
}

TEST(Dispatch, CountOfZeroOrLessReadsNothing) {
  RecordingReceivers rec;
  BlockLedger ledger;
  LogRecordEntry* entries =
      tvtest::DeliverStream(ledger, {{kRecordVehicleConnected, tvtest::StampPayload(1)}});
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
  for (uint32_t type = 0; type <= kRecordFirstUnknown; ++type) {
    records.push_back({type, {1, 2, 3, 4}});
  }
  records.push_back({kRecordUnassigned, {5, 6}});
  records.push_back({kRecordSample, {}});  // null payload: nothing to release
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
      ledger, {{kRecordReserved, tvtest::StampPayload(100)},
               {kRecordUnassigned, tvtest::StampPayload(100)}});
  tv::DispatchLogRecords(entries, 2);
  tv::FreeLogRecordPayloads(entries, 2);
  EXPECT_EQ(tv::Activities().GetNumRecs(), 0);
  EXPECT_EQ(ledger.Outstanding(), 1u);  // the array alone
}

TEST(Dispatch, ActivityTypesReachTheActivityStore) {
  tv::ClearAllStores();
  BlockLedger ledger;
  std::vector<StreamRecord> records;
  for (uint32_t type : {kRecordVehicleConnected, kRecordVehicleDisconnected, kRecordClockChanged,
                        kRecordLoggerCleared, kRecordLogsDownloaded, kRecordPcConnected,
                        kRecordReserved, kRecordEmissionsChecked}) {
    records.push_back({type, tvtest::StampPayload(1000 + type)});
  }
  LogRecordEntry* entries = tvtest::DeliverStream(ledger, records);
  tv::DispatchLogRecords(entries, static_cast<int32_t>(records.size()));
  tv::FreeLogRecordPayloads(entries, static_cast<int32_t>(records.size()));
  // Eight records go in and the reserved one is dropped, leaving seven; the emissions record comes
  // last, at index 6. Its stored activity code, 8, is not its record type, which the routing test
  // shows as 22.
  ASSERT_EQ(tv::Activities().GetNumRecs(), 7);
  EXPECT_EQ(tv::Activities().RecordAt(6)->activityCode, 8);  // kRecordEmissionsChecked, in stream order
  tv::ClearAllStores();
}

// A stream long enough for the release to run beside the dispatch: payloads
// are bytes of one array, so that the release can say which entry it got.
class LongStream {
 public:
  static constexpr int32_t kCount = 5 * 65536 + 123;

  LongStream() : payloads_(kCount), released_(new std::atomic<int>[kCount]) {
    current_ = this;
    previousRelease_ = tv::SetReleaseForTesting(&Release);
    previousReceivers_ = tv::SetReceiversForTesting(&kTable);
    for (int32_t i = 0; i < kCount; ++i) {
      released_[i] = 0;
      // Speed events on both sides of every batch edge, each followed by its
      // speed record, so a pairing that crosses an edge is seen.
      uint32_t type = i % 1000 == 7 ? kRecordVehicleConnected : kRecordSample;
      // For the edge at 65,536, entry 65,535 is a brake and 65,536 its speed record; 65,537 and
      // 65,538 form a second pair just past it. Entry 0 is a speed record with nothing pending, so
      // it gives no point.
      if (i % 65536 == 65535 || i % 65536 == 1) type = kRecordHardBrake;
      if (i % 65536 == 0 || i % 65536 == 2) type = kRecordEventSpeed;
      entries_.push_back({type, TellvarIsSpeedEvent(type) ? nullptr : &payloads_[i]});
    }
  }
  // Hooks go back first, because Release and Receive follow current_ without a null check.
  ~LongStream() {
    tv::SetReleaseForTesting(previousRelease_);
    tv::SetReceiversForTesting(previousReceivers_);
    current_ = nullptr;
  }

  const LogRecordEntry* entries() const { return entries_.data(); }
  int released(int32_t i) const { return released_[i].load(); }
  int32_t dispatched = 0;
  int32_t releasedEarly = 0;  // payloads already gone when their entry came
  int32_t speedPoints = 0;
  int32_t throwAt = -1;

 private:
  static inline LongStream* current_ = nullptr;
  static void Release(void* block) {
    // The distance from the start of payloads_ is the entry index. Counting rather than flagging
    // makes a second release show as 2.
    const auto i = static_cast<int32_t>(static_cast<uint8_t*>(block) - current_->payloads_.data());
    ++current_->released_[i];
  }
  static void Receive(const LogRecordEntry* e) {
    LongStream& s = *current_;
    const auto i = static_cast<int32_t>(e - s.entries_.data());
    if (i == s.throwAt) throw std::bad_alloc();
    if (i > 0 && i % 65536 == 0) {
      // Lets the release catch up with the batch before, so that one that
      // runs ahead of the dispatch shows below.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      // Entry i - 1 is a hard brake without a payload, so i - 2 is the last entry before the edge
      // whose release can be seen. The wait ends after two seconds in any case, so a release that
      // comes later does not hang the test.
      while (s.released_[i - 2].load() == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // dispatched is also the index expected next, which holds as long as each entry reaches
    // Receive exactly once. Adding kRecordDisconnectedInTrip, delivered twice, or kRecordReserved,
    // not delivered, to the stream would break it.
    if (i != s.dispatched) ADD_FAILURE() << "entry " << i << " out of order";
    if (e->payload && s.released_[i].load() != 0) ++s.releasedEarly;
    ++s.dispatched;
  }
  static void SpeedPoint(tv::SpeedEventKind, const LogRecordEntry*) { ++current_->speedPoints; }
  static constexpr tv::RecordReceivers kTable = {
      &Receive, &Receive, &Receive,
      &SpeedPoint,
      &Receive,
      [](const AccidentLogRecord*, int32_t) {},
  };
  // Must keep its size after construction: entries_ holds addresses into it.
  std::vector<uint8_t> payloads_;
  std::unique_ptr<std::atomic<int>[]> released_;
  std::vector<LogRecordEntry> entries_;
  tv::ReleaseFunction previousRelease_;
  const tv::RecordReceivers* previousReceivers_;
};

TEST(Dispatch, ReleaseBesideALongDispatchFreesEachPayloadOnceAfterItsEntry) {
  for (int32_t throwAt : {-1, 3 * 65536 + 17}) {
    SCOPED_TRACE(throwAt);
    LongStream stream;
    stream.throwAt = throwAt;
    if (throwAt < 0) {
      tv::DispatchAndReleasePayloads(stream.entries(), LongStream::kCount);
      EXPECT_EQ(stream.dispatched, LongStream::kCount);
      // Brakes at offset 65,535 occur five times and those at offset 1 six times, the last at
      // 327,681, giving 11 points.
      EXPECT_EQ(stream.speedPoints, 2 * 5 + 1);  // every event has its speed record
    } else {
      // A store that fails half-way: everything is still released, once.
      EXPECT_THROW(tv::DispatchAndReleasePayloads(stream.entries(), LongStream::kCount),
                   std::bad_alloc);
      // The throw comes before the counter moves, so entries 0 to 196,624 are counted, which is
      // 196,625.
      EXPECT_EQ(stream.dispatched, throwAt);
    }
    EXPECT_EQ(stream.releasedEarly, 0);
    for (int32_t i = 0; i < LongStream::kCount; ++i) {
      const int expected = stream.entries()[i].payload ? 1 : 0;
      if (stream.released(i) != expected) FAIL() << "entry " << i << " released " << stream.released(i);
    }
  }
}

}  // namespace
