/*
 * Feeds typed log entries to the activity store and checks the records it makes of them: a code, a
 * description and broken-down date fields. Payloads are built byte by byte, go in through
 * AddRecord, and are read back either from the store or through the exported C-style functions.
 * The store is shared by the whole process, so the fixture clears it around each test. A
 * configuration change gets special attention, because its code depends on comparing two
 * configurations held in one payload.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "frame/state.h"
#include "stores/activity_store.h"
#include "support/payload.h"

namespace {

constexpr uint32_t kStamp = 1000000000u;  // 2001-09-09 01:46:40 UTC
constexpr char kNoDescription[] = "No description entry found for this activity.";

using tvtest::Put;
using tvtest::StampPayload;

// The defaults differ from the values the cases below assign; giving a field the same value as its
// case would remove the difference that case tests.
struct Config {
  double speedBands[3] = {30, 50, 70};
  double brake[2] = {3.5, 6.0};
  double accel[2] = {2.5, 4.0};
  uint32_t pids[5] = {0x0D, 0x0C, 0x05, 0x0B, 0x10};
  uint32_t intervals[5] = {1, 2, 4, 8, 16};
};

// Writes one 96-byte block field by field, so the layout of Config itself does not matter: 24
// bytes of speed bands, 16 of braking, 16 of acceleration, then 20 each for PIDs and intervals,
// ending at 76 + 20 = 96.
void PutConfig(std::vector<uint8_t>& payload, size_t at, const Config& c) {
  Put(payload, at, c.speedBands);
  Put(payload, at + 24, c.brake);
  Put(payload, at + 40, c.accel);
  Put(payload, at + 56, c.pids);
  Put(payload, at + 76, c.intervals);
}

std::vector<uint8_t> ConfigPayload(const Config& first, const Config& second) {
  // The stamp fills bytes 0 to 3 and the blocks 8 to 199, so only bytes 4 to 7 keep the 0xEE
  // filler.
  std::vector<uint8_t> payload(200, 0xEE);
  Put(payload, 0, kStamp);
  PutConfig(payload, 8, first);
  PutConfig(payload, 104, second);
  return payload;
}

class ActivityStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearAllLogFiles(); }
  void TearDown() override { ClearAllLogFiles(); }

  // Adds one entry, returns the stored record (or null when it was dropped).
  static const ActivityRecord* Add(uint32_t type, std::vector<uint8_t> payload) {
    // The count before the call is also the index a new record gets, since records are appended;
    // an unchanged count means the entry was dropped. The payload is gone once the call is over,
    // so what the tests read must be held by the record itself.
    const int32_t before = tv::Activities().GetNumRecs();
    const LogRecordEntry entry{type, payload.empty() ? nullptr : payload.data()};
    tv::Activities().AddRecord(&entry);
    if (tv::Activities().GetNumRecs() == before) return nullptr;
    return tv::Activities().RecordAt(before);
  }
};

void ExpectFields(const DateTimeFields& f, std::vector<int32_t> expected) {
  EXPECT_EQ((std::vector<int32_t>{f.year, f.month, f.day, f.hour, f.minute, f.second}), expected);
}

TEST_F(ActivityStoreTest, FixedTypesGiveTheirCodeTextAndLocalTime) {
  struct Case {
    uint32_t type;
    int32_t code;
    const char* description;
  };
  // Code 3 is not in this table; a configuration change gives the negative codes tested further
  // down.
  const Case cases[] = {
      {kRecordVehicleConnected, 0, "Connected to vehicle"},
      {kRecordVehicleDisconnected, 1, "Disconnected from vehicle"},
      {kRecordDisconnectedInTrip, 2, "Disconnected during trip"},
      {kRecordClockChanged, 4, "Date/Time altered"},
      {kRecordLoggerCleared, 5, "Cleared"},
      {kRecordLogsDownloaded, 6, "Logs downloaded"},
      {kRecordPcConnected, 7, "Connected to PC"},
      {kRecordEmissionsChecked, 8, "Emission sensors checked."},
  };
  for (const Case& c : cases) {
    const ActivityRecord* record = Add(c.type, StampPayload(kStamp));
    ASSERT_NE(record, nullptr) << c.type;
    EXPECT_EQ(record->activityCode, c.code);
    EXPECT_STREQ(record->description, c.description);
    ExpectFields(record->dateTime, {2001, 9, 9, 1, 46, 40});
  }
}

TEST_F(ActivityStoreTest, OtherTypesAreDropped) {
  for (uint32_t type : {kRecordTripStart, kRecordTripEnd, kRecordSample, kRecordSampleGap,
                        kRecordHardBrake, kRecordExtremeAccel, kRecordTroubleCode,
                        kRecordFreezeFrameItem, kRecordTripMaxSpeed, kRecordEventSpeed,
                        kRecordReserved, kRecordFirstUnknown, kRecordUnassigned}) {
    EXPECT_EQ(Add(type, StampPayload(kStamp)), nullptr) << type;
  }
  tv::Activities().AddRecord(nullptr);
  EXPECT_EQ(GetNumActivityRecs(), 0);
}

TEST_F(ActivityStoreTest, ConfigurationChangeIsNamedByTheFirstGroupThatDiffers) {
  struct Case {
    const char* name;
    void (*change)(Config&);
    int32_t code;
    const char* description;
  };
  // Groups are compared in the order speed bands, braking, acceleration, parameters, intervals,
  // for codes -1 to -5, and -6 means no difference was found. Cases that change two groups pin
  // that order: a speed band and an interval together give -1, not -5.
  const Case cases[] = {
      {"nothing differs", [](Config&) {}, -6, kNoDescription},
      {"last speed band", [](Config& c) { c.speedBands[2] = 71; }, -1, "Speed bands altered"},
      {"speed band and intervals", [](Config& c) { c.speedBands[0] = 31; c.intervals[0] = 2; },
       -1, "Speed bands altered"},
      {"braking", [](Config& c) { c.brake[1] = 6.5; c.pids[0] = 0x0F; }, -2,
       "Braking thresholds altered"},
      {"acceleration", [](Config& c) { c.accel[0] = 2.0; c.intervals[4] = 1; }, -3,
       "Acceleration thresholds altered"},
      {"parameters", [](Config& c) { c.pids[4] = 0xF9; c.intervals[1] = 32; }, -4,
       "Parameters altered"},
      {"high bits of a parameter", [](Config& c) { c.pids[2] |= 0x80000000u; }, -4,
       "Parameters altered"},
      {"last interval", [](Config& c) { c.intervals[4] = 32; }, -5, "Sampling intervals altered"},
      {"a NaN counts as equal", [](Config& c) { c.speedBands[1] = std::numeric_limits<double>::quiet_NaN(); }, -6, kNoDescription},
      {"negative zero equals zero", [](Config& c) { c.brake[0] = -0.0; }, -6, kNoDescription},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config first, second;
    // Zero on both sides lets the negative zero case differ in sign alone; against the default 3.5
    // it would be a real change. The other cases see equal values here.
    first.brake[0] = 0.0;
    second.brake[0] = 0.0;
    c.change(second);
    const ActivityRecord* record = Add(kRecordConfigurationChanged, ConfigPayload(first, second));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->activityCode, c.code);
    EXPECT_STREQ(record->description, c.description);
    ExpectFields(record->dateTime, {2001, 9, 9, 1, 46, 40});
  }
}

TEST_F(ActivityStoreTest, NaNOnEitherSideHidesOnlyItsOwnField) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Config first, second;
  first.accel[1] = nan;
  second.accel[1] = 9.0;
  EXPECT_EQ(Add(kRecordConfigurationChanged, ConfigPayload(first, second))->activityCode, -6);
  // The NaN in accel[1] still counts as equal, but accel[0] is now 2.5 against 1.0, so the group
  // differs and the code is -3.
  second.accel[0] = 1.0;
  EXPECT_EQ(Add(kRecordConfigurationChanged, ConfigPayload(first, second))->activityCode, -3);
}

TEST_F(ActivityStoreTest, UnconvertibleStampKeepsTheRecordWithFallbackFields) {
  // Both stamps have the top bit set and so are negative as signed 32-bit values. The record and
  // its code survive; only the date takes the fallback, whose day is 9, not 99.
  for (uint32_t stamp : {0x80000000u, 0xFFFFFFFFu}) {
    const ActivityRecord* record = Add(kRecordLoggerCleared, StampPayload(stamp));
    ASSERT_NE(record, nullptr);
    ExpectFields(record->dateTime, {9999, 99, 9, 99, 99, 99});
    EXPECT_EQ(record->activityCode, 5);
  }
  // No payload at all: no time to convert either.
  const ActivityRecord* record = Add(kRecordVehicleDisconnected, {});
  ASSERT_NE(record, nullptr);
  ExpectFields(record->dateTime, {9999, 99, 9, 99, 99, 99});
}

TEST_F(ActivityStoreTest, ExportsCopyWholeRecordsInArrivalOrderAndRejectBadIndexes) {
  EXPECT_EQ(GetNumActivityRecs(), 0);
  Add(kRecordPcConnected, StampPayload(kStamp));
  Add(kRecordVehicleConnected, StampPayload(kStamp + 61));
  ASSERT_EQ(GetNumActivityRecs(), 2);

  ActivityRecord untouched;
  // The pattern shows whether a refused call wrote to the caller's record. The indexes tried are
  // one below the range, the first past its end (2 with two records), and one far beyond.
  std::memset(&untouched, 0xAB, sizeof untouched);
  for (int32_t bad : {-1, 2, 1 << 30}) {
    ActivityRecord record = untouched;
    EXPECT_EQ(GetActivityRecord(bad, &record), 0);
    EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
  }
  ActivityRecord record = untouched;
  ASSERT_EQ(GetActivityRecord(1, &record), 1);
  EXPECT_EQ(std::memcmp(&record, tv::Activities().RecordAt(1), sizeof record), 0);
  EXPECT_EQ(record.activityCode, 0);
  ExpectFields(record.dateTime, {2001, 9, 9, 1, 47, 41});

  ClearAllLogFiles();
  EXPECT_EQ(GetNumActivityRecs(), 0);
  EXPECT_EQ(GetActivityRecord(0, &record), 0);
  Add(kRecordLogsDownloaded, StampPayload(kStamp));
  ASSERT_EQ(GetActivityRecord(0, &record), 1);
  EXPECT_EQ(record.activityCode, 6);
}

// Activities are kept as converted records, not as entries of the base list, so queries by type
// find nothing even after a successful add; GetNumRecs and RecordAt are the way to them.
TEST_F(ActivityStoreTest, BaseListStaysEmpty) {
  Add(kRecordClockChanged, StampPayload(kStamp));
  EXPECT_EQ(tv::Activities().GetNumRecsOfType(kRecordClockChanged), 0);
  EXPECT_EQ(tv::Activities().GetRecordOfType(kRecordClockChanged, 1), nullptr);
}

}  // namespace
