// The built-in demonstration memory, imported from its hex file: the trips,
// samples and speed points the SDK builds against values worked out here
// from the generator's own description of the scenario, not from its bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "TellvarSDK.h"
#include "frame/state.h"
#include "sim/scenario.h"
#include "support/doubles.h"
#include "units/units.h"

namespace {

using tv::sim::Scenario;
using tv::sim::Trip;

using tvtest::Bits;

// Civil date of a stamp in UTC (the tests run with TZ=UTC).
DateTimeFields UtcFields(uint32_t stamp) {
  // The stamp counts seconds from 1 January 1970. For example, 2678400 is 31 whole days; z is then
  // 719499, era 4, doe 135111, yoe 369, doy 337 and mp 11, which gives 1 February 1970.
  const int64_t days = stamp / 86400;
  const int64_t secs = stamp % 86400;
  // Days to civil date, in the proleptic Gregorian calendar.
  const int64_t z = days + 719468;
  // An era is a cycle of 400 years, which has 146097 days. Years are counted from 1 March, so a
  // leap day comes last in its year and does not shift the other months.
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February still belong to the March-based year before, so they need one year added.
  // In the example, 369 + 1600 becomes 1970.
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return DateTimeFields{static_cast<int32_t>(year), static_cast<int32_t>(month),
                        static_cast<int32_t>(day),  static_cast<int32_t>(secs / 3600),
                        static_cast<int32_t>(secs / 60 % 60), static_cast<int32_t>(secs % 60)};
}

// Compares all bytes, so a duration matches only if its year, month and day are zero as well.
bool Same(const DateTimeFields& a, const DateTimeFields& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Written out by hand to be independent of the SDK's own table. A PID not listed gives -1.
int32_t CodeOfPid(uint32_t pid) {
  static const std::map<uint32_t, int32_t> kCodes = {
      {0xF9, 0}, {0x0D, 1}, {0x0C, 2}, {0x11, 3}, {0x05, 4},  {0x04, 5},  {0x0B, 6},
      {0x10, 7}, {0x0F, 8}, {0x0E, 9}, {0x0A, 10}, {0x03, 11}, {0xE1, 24}};
  const auto it = kCodes.find(pid);
  return it == kCodes.end() ? -1 : it->second;
}

// Exactly one bit may be set. Flag 32 breaks the rising order and stands for 1 second; zero or a
// combination of bits gives -1.
int32_t SecondsOfFlag(uint32_t flag) {
  switch (flag) {
    case 1: return 5;
    case 2: return 10;
    case 4: return 20;
    case 8: return 30;
    case 16: return 60;
    case 32: return 1;
    default: return -1;
  }
}

// The discard rule: a trip without samples is kept only if it was closed by a disconnect. A listed
// trip can therefore have empty channels, which the tests below have to allow for.
bool Listed(const Trip& t) {
  size_t samples = 0;
  for (const auto& channel : t.samples) samples += channel.size();
  return t.closedByDisconnect || samples > 0;
}

class TripsScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tv::ClearAllStores();
    tv::ResetUnitSelections();
    tv::sim::EncodedMemory memory;
    scenario_ = tv::sim::GenerateScenario(tv::sim::ScenarioOptions{}, &memory);
    // One file per test: ctest runs the tests of this program side by side.
    const std::string path =
        std::string("trips_scenario_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
        ".hex";
    {
      // The inner block closes the stream, so the text is fully written before ImportLogs opens
      // the file.
      std::ofstream file(path, std::ios::binary);
      file << memory.HexText();
    }
    const bool imported = ImportLogs(path.c_str());
    // Removed before the assertion, so a failed import leaves no file behind.
    std::remove(path.c_str());
    ASSERT_TRUE(imported);
    for (const Trip& t : scenario_.trips) {
      // The pointers refer into scenario_.trips, which must not change afterwards. The position in
      // listed_ is the trip index the SDK is expected to use.
      if (Listed(t)) listed_.push_back(&t);
    }
  }
  void TearDown() override {
    tv::ClearAllStores();
    tv::ResetUnitSelections();
  }

  Scenario scenario_;
  std::vector<const Trip*> listed_;
};

TEST_F(TripsScenarioTest, TripAndSampleCountsMatchTheScenario) {
  // The scenario must exercise the discard rule and both kinds of close.
  ASSERT_LT(listed_.size(), scenario_.trips.size());
  ASSERT_EQ(GetNumTripRecs(), static_cast<int32_t>(listed_.size()));
  size_t total = 0, points = 0;
  for (size_t i = 0; i < listed_.size(); ++i) {
    const Trip& t = *listed_[i];
    const int32_t index = static_cast<int32_t>(i);
    for (int32_t c = 0; c < 5; ++c) {
      EXPECT_EQ(GetNumTripSamples(index, c), static_cast<int32_t>(t.samples[c].size()))
          << "trip " << i << " channel " << c;
      total += t.samples[c].size();
    }
    const struct { uint8_t type; int32_t (TVSDK_CALL* count)(int32_t); } kinds[] = {
        {kRecordHardBrake, GetNumHardBrakeSpeedRecs},
        {kRecordExtremeBrake, GetNumExtremeBrakeSpeedRecs},
        {kRecordHardAccel, GetNumHardAccelSpeedRecs},
        {kRecordExtremeAccel, GetNumExtremeAccelSpeedRecs}};
    for (const auto& k : kinds) {
      int32_t expected = 0;
      for (const auto& e : t.speedEvents) expected += e.type == k.type;
      EXPECT_EQ(k.count(index), expected) << "trip " << i << " type " << int(k.type);
      points += expected;
    }
  }
  // Without these two checks, a scenario with no samples or speed points would pass by comparing
  // zeros.
  EXPECT_GT(total, 0u);
  EXPECT_GT(points, 0u);
  EXPECT_EQ(GetNumTripSamples(GetNumTripRecs(), 0), -1);
}

TEST_F(TripsScenarioTest, TripRecordsMatchTheScenario) {
  // Affects the speeds only. TearDown resets the selection so that it does not leak into another
  // test.
  tv::SetUnitSelection(tv::UnitCategory::kVelocity, tv::unit::kMph);
  for (size_t i = 0; i < listed_.size(); ++i) {
    const Trip& t = *listed_[i];
    SCOPED_TRACE("trip " + std::to_string(i));
    TripRecord r;
    ASSERT_TRUE(GetTripRecord(static_cast<int32_t>(i), &r));
    EXPECT_TRUE(Same(r.startTime, UtcFields(t.startStamp)));
    EXPECT_TRUE(Same(r.endTime, UtcFields(t.endStamp)));
    const uint32_t d = t.endStamp - t.startStamp;
    const DateTimeFields length{0, 0, 0, static_cast<int32_t>(d / 3600), static_cast<int32_t>(d / 60 % 60),
                                static_cast<int32_t>(d % 60)};
    EXPECT_TRUE(Same(r.duration, length));
    // A VIN has 17 characters; comparing 18 bytes covers the one after it too.
    EXPECT_EQ(std::memcmp(r.vin, t.vin, 18), 0);
    EXPECT_EQ(r.mode, t.mode);
    EXPECT_EQ(r.disconnected, t.closedByDisconnect ? 1 : 0);
    uint32_t counts[4] = {};
    // Relies on the four record types being consecutive, in the order hard brake, extreme brake,
    // hard acceleration, extreme acceleration.
    for (const auto& e : t.speedEvents) ++counts[e.type - kRecordHardBrake];
    EXPECT_EQ(r.hardBrakeCount, counts[0]);
    EXPECT_EQ(r.extremeBrakeCount, counts[1]);
    EXPECT_EQ(r.hardAccelCount, counts[2]);
    EXPECT_EQ(r.extremeAccelCount, counts[3]);
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(r.paramCodes[c], CodeOfPid(t.pids[c])) << c;
      EXPECT_EQ(r.intervals[c], SecondsOfFlag(t.intervalFlags[c])) << c;
      EXPECT_EQ(r.channelFlags[c], t.channelFlags[c]) << c;
    }
    for (int k = 0; k < 3; ++k) {
      // Bits are compared, so the sequence of multiplications matters. Going from mph to km/h and
      // back is not exactly the identity, and the plain mph value could differ in the last bits.
      EXPECT_EQ(Bits(r.speedBands[k]), Bits(t.speedBandsMph[k] * 1.609344 * 0.621371192237)) << k;
    }
    for (int k = 0; k < 2; ++k) {
      // The factor is 1 / 9.80665, which turns metres per second squared into multiples of
      // standard gravity.
      EXPECT_EQ(Bits(r.brakeThresholds[k]), Bits(t.brakeThresholds[k] * 0.101971621298)) << k;
      EXPECT_EQ(Bits(r.accelThresholds[k]), Bits(t.accelThresholds[k] * 0.101971621298)) << k;
    }

    // Channel 0 is vehicle speed in every configuration of the scenario.
    ASSERT_EQ(t.pids[0], 0x0Du);
    const std::vector<uint32_t>& speeds = t.samples[0];
    double maximum = 0.0, sum = 0.0;
    for (uint32_t v : speeds) {
      if (v > maximum) maximum = v;
      sum += v;
    }
    const double average = speeds.empty() ? 0.0 : sum / static_cast<double>(speeds.size());
    const uint32_t recorded = t.maxSpeedRecords.empty() ? 0 : t.maxSpeedRecords.back();
    // The last recorded maximum wins over the samples. The highest sample counts only when there
    // is no record or the record is zero.
    const double kph = recorded != 0 ? recorded : maximum;
    EXPECT_EQ(Bits(r.maxSpeed), Bits(kph * 0.621371192237));
    EXPECT_EQ(Bits(r.avgSpeed), Bits(average * 0.621371192237));
    const double k = 0.016666666666666666;
    // Kept in this order, with 1/60 written out, because regrouping could change the last bits. A
    // trip of 1:30:00 gives 90 minutes, then 1.5 hours. The distance uses the average in km/h, so
    // the mph selection does not touch it.
    const double hours = ((length.second * k) + length.hour * 60.0 + length.minute) * k;
    EXPECT_EQ(Bits(r.distance), Bits(hours * average));
  }
}

TEST_F(TripsScenarioTest, SampleTimesAndSpeedPointsMatchTheScenario) {
  for (size_t i = 0; i < listed_.size(); ++i) {
    const Trip& t = *listed_[i];
    SCOPED_TRACE("trip " + std::to_string(i));
    const int32_t index = static_cast<int32_t>(i);
    const double d = static_cast<double>(t.endStamp) - static_cast<double>(t.startStamp);
    for (int32_t c = 0; c < 5; ++c) {
      const size_t n = t.samples[c].size();
      if (n == 0) continue;
      SampleRecord last;
      ASSERT_TRUE(GetSampleRecord(index, c, static_cast<int32_t>(n - 1), &last));
      // Gaps take up time as well, so they count as slots. With 100 seconds, 18 samples and 2 gaps
      // the step is 5, and the last sample lies at 17 * 5 = 85 seconds. The result is narrowed to
      // float only at the end.
      const double step = d / static_cast<double>(t.gapCounts[c] + n);
      EXPECT_EQ(Bits(last.timeOffset), Bits(static_cast<float>((n - 1) * step))) << c;
      EXPECT_EQ(last.code, CodeOfPid(t.pids[c])) << c;
    }
    SampleRecord first;
    if (!t.samples[0].empty()) {
      ASSERT_TRUE(GetSampleRecord(index, 0, 0, &first));
      EXPECT_EQ(Bits(first.value), Bits(static_cast<double>(t.samples[0][0])));
    }

    const size_t slots = t.samples[0].size() + t.gapCounts[0];
    const double slotStep = slots == 0 ? 0.0 : d / static_cast<double>(slots);
    // Counts the events per kind, because each export numbers its own kind from 0 within the trip.
    int32_t seen[4] = {};
    for (const auto& e : t.speedEvents) {
      TvBool (TVSDK_CALL* const read[4])(int32_t, int32_t, SpeedRecord*) = {
          GetHardBrakeSpeedRecord, GetExtremeBrakeSpeedRecord, GetHardAccelSpeedRecord,
          GetExtremeAccelSpeedRecord};
      SpeedRecord r;
      ASSERT_TRUE(read[e.type - kRecordHardBrake](index, seen[e.type - kRecordHardBrake]++, &r));
      // An event is placed by the channel 0 samples before it. With a step of 5 seconds and 3
      // samples before, it falls 15 seconds after the start. The cast below drops any fraction of
      // a second.
      const double at = e.channel0SamplesBefore * slotStep + static_cast<double>(t.startStamp);
      EXPECT_TRUE(Same(r.dateTime, UtcFields(static_cast<uint32_t>(at))));
      EXPECT_EQ(Bits(r.speed), Bits(static_cast<double>(e.speedKph)));
    }
  }
}

}  // namespace
