// The accident log: merging without repeats, minute-resolution order, and the
// four exports with their conversions and no-data values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "TellvarSDK.h"
#include "device/TellvarDevice.h"
#include "stores/accident_store.h"
#include "test_support.h"
#include "units/datetime.h"
#include "units/units.h"

namespace {

using tv_test::kFallbackStamp;
using tv_test::kNoData;
using tv_test::kStamp;

constexpr double kMphPerKph = 0.621371192237;

// An accident with every sample `fill`, then the listed samples overridden.
AccidentLogRecord Accident(uint32_t stamp, uint8_t fill,
                           std::initializer_list<std::pair<int, uint8_t>> samples = {}) {
  // The record starts uninitialised, so every field must be set here; a field left out would bring
  // indeterminate bytes into SameRecord's whole-struct comparison.
  AccidentLogRecord record;
  record.timeStamp = stamp;
  std::memset(record.speedSamples, fill, sizeof record.speedSamples);
  // Indexes are not checked and must lie in 0 to 19. If an index is listed twice, the later value
  // wins.
  for (const auto& s : samples) record.speedSamples[s.first] = s.second;
  return record;
}

bool SameRecord(const AccidentLogRecord& a, const AccidentLogRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Describe(const AccidentLogRecord& r) {
  std::string text = std::to_string(r.timeStamp) + ":";
  for (uint8_t s : r.speedSamples) text += " " + std::to_string(s);
  return text;
}

// Checks content and order together, through both the store and the exported count. An ASSERT
// failing in here returns from this helper only; the calling test goes on.
void ExpectStoreHolds(const std::vector<AccidentLogRecord>& expected) {
  const tv::AccidentStore& store = tv::Accidents();
  ASSERT_EQ(store.Count(), static_cast<int32_t>(expected.size()));
  ASSERT_EQ(GetNumAccidentRecs(), static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const AccidentLogRecord* held = store.RecordAt(static_cast<int32_t>(i));
    ASSERT_NE(held, nullptr) << "position " << i;
    EXPECT_TRUE(SameRecord(*held, expected[i]))
        << "position " << i << ": expected " << Describe(expected[i]) << ", got " << Describe(*held);
  }
  // One past the end and -1 must both give null, so an empty store is probed at 0 and -1.
  EXPECT_EQ(store.RecordAt(static_cast<int32_t>(expected.size())), nullptr);
  EXPECT_EQ(store.RecordAt(-1), nullptr);
}

class AccidentStoreTest : public tv_test::StoreTest {};

// With kStamp at 10:15:00, kA and kSameMinuteLate fall in the same minute and tie in the sort,
// while kNextMinute does not. Expected orders below depend on these offsets.
const AccidentLogRecord kA = Accident(kStamp, 50);
const AccidentLogRecord kB = Accident(kStamp, 50, {{19, 51}});  // kA with one byte changed
const AccidentLogRecord kC = Accident(kStamp + 3600, 70);
const AccidentLogRecord kEarly = Accident(kStamp - 86400, 10);
const AccidentLogRecord kSameMinuteLate = Accident(kStamp + 30, 20);  // 10:15:30
const AccidentLogRecord kNextMinute = Accident(kStamp + 60, 30);      // 10:16:00
const AccidentLogRecord kFallback = Accident(kFallbackStamp, 40);
// The largest stamp that is still positive as a signed 32-bit time, so it is the closest real
// neighbour for the unconvertible stamp to sort after.
const AccidentLogRecord kLastRealStamp = Accident(0x7FFFFFFFu, 45);

struct MergeCase {
  const char* name;
  // Each inner list is one Merge call, in order (a download merges two).
  std::vector<std::vector<AccidentLogRecord>> merges;
  // Listed in final store order, not arrival order.
  std::vector<AccidentLogRecord> expected;
};

TEST_F(AccidentStoreTest, MergesWithoutRepeatsInMinuteOrder) {
  const MergeCase cases[] = {
      {"repeat within one array", {{kA, kC, kA}}, {kA, kC}},
      {"repeat across the two arrays of a download", {{kA, kC}, {kC, kA}}, {kA, kC}},
      {"repeat in a later download", {{kA}, {}, {kC}, {kA, kC}}, {kA, kC}},
      {"same stamp with one byte different is kept", {{kA, kB}}, {kA, kB}},
      // Only the first record with a stamp is compared: B again differs from A.
      {"candidate equal to the second of two same-stamp records", {{kA, kB}, {kB}}, {kA, kB, kB}},
      {"candidate equal to the first of two same-stamp records", {{kA, kB}, {kA}}, {kA, kB}},
      {"time order across days and hours", {{kC, kA, kEarly}}, {kEarly, kA, kC}},
      {"unconvertible stamp sorts after every real one",
       {{kFallback, kLastRealStamp, kC}}, {kC, kLastRealStamp, kFallback}},
      // Seconds do not count, and same-minute records keep their arrival order.
      {"same minute keeps arrival order", {{kSameMinuteLate, kA}}, {kSameMinuteLate, kA}},
      {"same minute across merges keeps arrival order",
       {{kNextMinute, kSameMinuteLate}, {kA}}, {kSameMinuteLate, kA, kNextMinute}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The store is shared by all rows, so records left from one case would change both the
    // duplicate checks and the count of the next.
    tv::ClearAllStores();
    for (const auto& array : c.merges) {
      // An empty inner list arrives here as count 0 with a data pointer that may be null, so the
      // row with {} also covers an empty merge between two real ones.
      tv::Accidents().Merge(array.data(), static_cast<int32_t>(array.size()));
    }
    ExpectStoreHolds(c.expected);
  }
}

TEST_F(AccidentStoreTest, MergeOfNothingChangesNothing) {
  // Two of these share a minute, so their order is arrival's alone; empty
  // merges must neither add nor reorder.
  const std::vector<AccidentLogRecord> held = {kSameMinuteLate, kA, kEarly};
  // kEarly moves to the front because it is a day older; the other two tie on the minute and stay
  // as they arrived, although kSameMinuteLate is 30 seconds later than kA.
  tv::Accidents().Merge(held.data(), 3);
  const std::vector<AccidentLogRecord> expected = {kEarly, kSameMinuteLate, kA};
  ExpectStoreHolds(expected);

  // kC is not in the store, so a merge that read even one element despite a count of 0 or -1 would
  // show up as a fourth record.
  const AccidentLogRecord ignored[] = {kC};
  tv::Accidents().Merge(ignored, 0);
  tv::Accidents().Merge(ignored, -1);
  tv::Accidents().Merge(nullptr, 0);
  ExpectStoreHolds(expected);
}

TEST_F(AccidentStoreTest, ClearEmptiesAndForgetsStamps) {
  tv::Accidents().Merge(&kA, 1);
  tv::ClearAllStores();
  ExpectStoreHolds({});
  // A cleared record is new again, and so is a same-stamp one.
  tv::Accidents().Merge(&kB, 1);
  // kA shares its stamp with the held kB but differs in sample 19, so it is added, and the minute
  // tie leaves it second.
  tv::Accidents().Merge(&kA, 1);
  ExpectStoreHolds({kB, kA});
}

// The documented merge, done the slow way: walk for the first record with the
// stamp, then a stable sort by TimeStampLess.
void ReferenceMerge(std::vector<AccidentLogRecord>* held, const std::vector<AccidentLogRecord>& in) {
  if (in.empty()) return;
  for (const AccidentLogRecord& candidate : in) {
    bool duplicate = false;
    // held grows while the outer loop runs, so a candidate is also compared with records appended
    // earlier from the same input; that is how repeats within one array are dropped.
    for (const AccidentLogRecord& h : *held) {
      if (h.timeStamp == candidate.timeStamp) {
        duplicate = std::memcmp(h.speedSamples, candidate.speedSamples, 20) == 0;
        // The break sits outside the sample comparison: the first record with the stamp settles
        // the matter, even when a later one would have matched.
        break;
      }
    }
    if (!duplicate) held->push_back(candidate);
  }
  // The sort must be stable because TimeStampLess ignores seconds. Keeping ties in arrival order
  // also fixes which same-stamp record the next merge meets first.
  std::stable_sort(held->begin(), held->end(), [](const AccidentLogRecord& a, const AccidentLogRecord& b) {
    return tv::TimeStampLess(&a.timeStamp, &b.timeStamp);
  });
}

TEST_F(AccidentStoreTest, LargeLogsMergeLikeTheWalk) {
  // Thousands of accidents in scrambled order, with stamps shared by records
  // that differ or repeat, seconds apart within a minute, and unconvertible
  // stamps, merged over several downloads.
  uint32_t seed = 12345;
  // Unsigned arithmetic wraps modulo 2^32, so the fixed seed gives the same sequence on every run.
  // Callers shift the result down because the low bits of such a generator repeat quickly.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  std::vector<AccidentLogRecord> pool;
  for (int i = 0; i < 3000; ++i) {
    const uint32_t r = next() >> 8;
    // About one record in 50 gets one of three unconvertible stamps. The others step by 20
    // seconds, giving three stamps to a minute over 1499 * 20 = 29980 seconds, a little more than
    // eight hours.
    const uint32_t stamp = r % 50 == 0 ? kFallbackStamp + r % 3 : kStamp + (r % 1500) * 20;
    // The shift leaves 0 to 7, so two records with the same stamp are sometimes identical and
    // sometimes different.
    pool.push_back(Accident(stamp, static_cast<uint8_t>(next() >> 29)));
  }
  std::vector<AccidentLogRecord> expected;
  for (int download = 0; download < 4; ++download) {
    for (int array = 0; array < 2; ++array) {
      std::vector<AccidentLogRecord> in;
      // Drawing with replacement, 8 arrays of 700 make 5600 picks from 3000 records, so repeats
      // occur within arrays and across them.
      for (int i = 0; i < 700; ++i) in.push_back(pool[(next() >> 8) % pool.size()]);
      tv::Accidents().Merge(in.data(), static_cast<int32_t>(in.size()));
      ReferenceMerge(&expected, in);
    }
  }
  ExpectStoreHolds(expected);
}

// Samples 0, 10, ..., 190 with sample 5 missing.
AccidentLogRecord Ramp() {
  AccidentLogRecord record = Accident(kStamp, 0);
  for (int k = 0; k < 20; ++k) record.speedSamples[k] = static_cast<uint8_t>(k * 10);
  // Has to follow the loop, which would otherwise overwrite the missing marker with 50.
  record.speedSamples[5] = 255;
  return record;
}

TEST_F(AccidentStoreTest, SpeedAtCountsBackFromTheLastSample) {
  const AccidentLogRecord ramp = Ramp();
  tv::Accidents().Merge(&ramp, 1);
  // Position p reads sample 19 - p, so position 14 lands on the missing sample 5. In MPH that must
  // stay no-data; converting the 255 would give about 158.
  const struct {
    int32_t index;
    int32_t position;
    int32_t velocityUnit;
    double expected;
  } cases[] = {
      {0, 0, tv::unit::kKph, 190.0},   // sample 19
      {0, 19, tv::unit::kKph, 0.0},    // sample 0
      {0, 9, tv::unit::kKph, 100.0},   // sample 10
      {0, 14, tv::unit::kKph, kNoData},  // sample 5 is missing
      {0, 20, tv::unit::kKph, kNoData},
      {0, -1, tv::unit::kKph, kNoData},
      {1, 0, tv::unit::kKph, kNoData},
      {-1, 0, tv::unit::kKph, kNoData},
      {0, 9, tv::unit::kMph, 100.0 * kMphPerKph},
      {0, 19, tv::unit::kMph, 0.0 * kMphPerKph},
      {0, 14, tv::unit::kMph, kNoData},  // never converted
      {0, 20, tv::unit::kMph, kNoData},
      {1, 0, tv::unit::kMph, kNoData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("index " + std::to_string(c.index) + " position " + std::to_string(c.position) +
                 " unit " + std::to_string(c.velocityUnit));
    // The selection persists between rows, so it is set every time.
    tv::SetUnitSelection(tv::UnitCategory::kVelocity, c.velocityUnit);
    EXPECT_SAME_DOUBLE(GetAccidentSpeedAt(c.index, c.position), c.expected);
  }
}

TEST_F(AccidentStoreTest, MaxSpeedSkipsMissingSamples) {
  // In the first row 255 is numerically the largest byte but means missing, which leaves 40 as the
  // maximum, or about 24.85 in MPH.
  const struct {
    const char* name;
    AccidentLogRecord record;
    int32_t velocityUnit;
    double expected;
  } cases[] = {
      {"0, 40, 255, 35 then missing", Accident(kStamp, 255, {{0, 0}, {1, 40}, {2, 255}, {3, 35}}),
       tv::unit::kKph, 40.0},
      {"0, 40, 255, 35 then missing, MPH",
       Accident(kStamp, 255, {{0, 0}, {1, 40}, {2, 255}, {3, 35}}), tv::unit::kMph,
       40.0 * kMphPerKph},
      {"all missing is zero, not no-data", Accident(kStamp, 255), tv::unit::kKph, 0.0},
      {"all missing, MPH", Accident(kStamp, 255), tv::unit::kMph, 0.0 * kMphPerKph},
      {"254 is a real sample", Accident(kStamp, 255, {{7, 254}, {8, 3}}), tv::unit::kKph, 254.0},
      {"all zero", Accident(kStamp, 0), tv::unit::kKph, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tv::ClearAllStores();
    tv::Accidents().Merge(&c.record, 1);
    tv::SetUnitSelection(tv::UnitCategory::kVelocity, c.velocityUnit);
    EXPECT_SAME_DOUBLE(GetAccidentMaxSpeed(0), c.expected);
    // The record's maxSpeed must agree with the single-value export, conversion included.
    AccidentRecord out;
    ASSERT_TRUE(GetAccidentRecord(0, &out));
    EXPECT_SAME_DOUBLE(out.maxSpeed, c.expected);
  }
  // The last row's record is still held, so index 1 is exactly one past the end.
  EXPECT_SAME_DOUBLE(GetAccidentMaxSpeed(1), kNoData);
  EXPECT_SAME_DOUBLE(GetAccidentMaxSpeed(-1), kNoData);
}

TEST_F(AccidentStoreTest, RecordHoldsSampleZeroFirst) {
  const AccidentLogRecord ramp = Ramp();
  // 3723 seconds are 1 h 2 min 3 s, so with the extra day every field from day to second differs
  // from the ramp's.
  const AccidentLogRecord later = Accident(kStamp + 86400 + 3723, 1);  // 2006-09-06 11:17:03
  // The later record goes in first, so finding the ramp at index 0 also shows that the exports use
  // sorted positions.
  const AccidentLogRecord both[] = {later, ramp};
  tv::Accidents().Merge(both, 2);
  tv::SetUnitSelection(tv::UnitCategory::kVelocity, tv::unit::kMph);

  AccidentRecord out;
  ASSERT_TRUE(GetAccidentRecord(0, &out));
  EXPECT_EQ(out.dateTime.year, 2006);
  EXPECT_EQ(out.dateTime.month, 9);
  EXPECT_EQ(out.dateTime.day, 5);
  EXPECT_EQ(out.dateTime.hour, 10);
  EXPECT_EQ(out.dateTime.minute, 15);
  EXPECT_EQ(out.dateTime.second, 0);
  EXPECT_SAME_DOUBLE(out.maxSpeed, 190.0 * kMphPerKph);
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE("sample " + std::to_string(k));
    // speeds[k] is sample k itself, the reverse of GetAccidentSpeedAt, where position 0 is sample
    // 19.
    EXPECT_SAME_DOUBLE(out.speeds[k], k == 5 ? kNoData : (k * 10) * kMphPerKph);
  }

  ASSERT_TRUE(GetAccidentRecord(1, &out));
  EXPECT_EQ(out.dateTime.day, 6);
  EXPECT_EQ(out.dateTime.hour, 11);
  EXPECT_EQ(out.dateTime.minute, 17);
  EXPECT_EQ(out.dateTime.second, 3);
}

TEST_F(AccidentStoreTest, BadIndexLeavesTheRecordAlone) {
  tv::Accidents().Merge(&kA, 1);
  for (int32_t index : {-1, 1, 1000}) {
    SCOPED_TRACE(index);
    AccidentRecord out;
    // A known byte pattern makes any write visible, even one that only stored zeros or no-data
    // values before the call failed.
    std::memset(&out, 0xAB, sizeof out);
    AccidentRecord before = out;
    EXPECT_FALSE(GetAccidentRecord(index, &out));
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
  }
}

}  // namespace
