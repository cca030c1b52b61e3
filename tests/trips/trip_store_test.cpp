// Trip building: the state machine, the trip-start fields, sample routing and
// adjustment, time stamping, durations and the store's lifetime rules.
#include <functional>
#include <ostream>
#include <string>

#include "trip_records.h"
#include "units/datetime.h"

namespace tv::test {
namespace {

const TripStore& Store() { return Trips(); }

// Returns the number of entries in the hard-brake series and expects the other three kinds to
// match it, since a trip start adds an entry to all four. The checks are EXPECT because
// GoogleTest's ASSERT needs a function that returns void.
size_t SeriesLength() {
  const size_t n = Store().Series(SpeedEventKind::kHardBrake)->size();
  for (SpeedEventKind kind : {SpeedEventKind::kExtremeBrake, SpeedEventKind::kHardAccel,
                              SpeedEventKind::kExtremeAccel}) {
    EXPECT_EQ(Store().Series(kind)->size(), n);
  }
  return n;
}

struct TransitionCase {
  const char* name;
  std::function<void(RecordStream&)> build;
  size_t trips;
  // An open trip already has its series entry, so this is one more than trips while a trip is
  // open: after one closed trip and a new start it is 2 against 1.
  size_t series;  // per event kind
  bool current;   // a current trip (open or closed) remains
  int disconnected;  // of the last listed trip; -1 when none is listed
};

// By name: GoogleTest would otherwise print the raw bytes, padding included.
void PrintTo(const TransitionCase& c, std::ostream* out) { *out << c.name; }

class TripStateTest : public TripsTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(TripStateTest, FollowsTheTransitionTable) {
  const TransitionCase& c = GetParam();
  RecordStream s;
  c.build(s);
  s.Feed();
  EXPECT_EQ(Store().GetNumRecs(), static_cast<int32_t>(c.trips));
  EXPECT_EQ(Store().Trips().size(), c.trips);
  EXPECT_EQ(Store().ChannelSets().size(), c.trips);
  EXPECT_EQ(SeriesLength(), c.series);
  // CurrentChannels is null only while there is no trip to add to; a closed trip still counts as
  // current, because later samples may be added to it.
  EXPECT_EQ(Store().CurrentChannels() != nullptr, c.current);
  if (c.disconnected >= 0) {
    ASSERT_FALSE(Store().Trips().empty());
    EXPECT_EQ(Store().Trips().back().disconnected, c.disconnected);
  }
  // The base list stays empty: nothing of the stream is kept as an entry.
  EXPECT_EQ(Store().GetNumRecsOfType(kRecordTripStart), 0);
  EXPECT_EQ(Store().GetNumRecsOfType(kRecordSample), 0);
}

// Rows go from no trip through an open to a closed one, then to streams that mix them. Each name
// becomes part of a test name, so it must be unique and hold only letters, digits and underscores.
const TransitionCase kTransitions[] = {
    {"NoneIgnoresEverythingButStart",
     [](RecordStream& s) {
       s.End(kT0).Sample(kPidVehicleSpeed, 1).Gap(kPidVehicleSpeed).Event(kRecordHardBrake)
           .Event(kRecordExtremeBrake).Event(kRecordHardAccel).Event(kRecordExtremeAccel).MaxSpeed(90)
           .Disconnect(kT0).Point(SpeedEventKind::kHardBrake, 5);
     },
     0, 0, false, -1},
    {"NoneToOpen", [](RecordStream& s) { s.Start().Sample(kPidVehicleSpeed, 1); }, 0, 1, true, -1},
    {"OpenStartDiscardsAndStartsAnew",
     [](RecordStream& s) {
       // The second start drops the open trip although it has a sample, and its series entry goes
       // too: the result is one trip and one entry per kind, not two.
       s.Start().Sample(kPidVehicleSpeed, 1).Start(TripStart().At(kT0 + 100))
           .Sample(kPidVehicleSpeed, 2).End(kT0 + 200);
     },
     1, 1, true, 0},
    {"OpenEndWithSamplesLists",
     [](RecordStream& s) { s.Start().Sample(kPidCoolant, 90).End(kT0 + 60); }, 1, 1, true, 0},
    {"OpenEndWithoutSamplesDiscards",
     [](RecordStream& s) {
       // Gaps, events and a maximum speed do not count as samples, so the end record finds an
       // empty trip and removes it, leaving no current trip.
       s.Start().Gap(kPidVehicleSpeed).Event(kRecordHardBrake).MaxSpeed(50).End(kT0 + 60);
     },
     0, 0, false, -1},
    {"OpenDisconnectListsEvenWithoutSamples",
     [](RecordStream& s) { s.Start().Disconnect(kT0 + 60); }, 1, 1, true, 1},
    {"ClosedStartKeepsTheListedTrip",
     [](RecordStream& s) { s.Start().Sample(kPidVehicleSpeed, 1).End(kT0 + 60).Start(TripStart().At(kT0 + 100)); },
     1, 2, true, 0},
    {"ClosedEndChangesNothing",
     [](RecordStream& s) { s.Start().Sample(kPidVehicleSpeed, 1).End(kT0 + 60).End(kT0 + 120); },
     1, 1, true, 0},
    {"ClosedDisconnectChangesNothing",
     [](RecordStream& s) { s.Start().Sample(kPidVehicleSpeed, 1).End(kT0 + 60).Disconnect(kT0 + 120); },
     1, 1, true, 0},
    {"DiscardedTripIgnoresWhatFollows",
     [](RecordStream& s) { s.Start().End(kT0 + 1).Sample(kPidVehicleSpeed, 1).Disconnect(kT0 + 2); },
     0, 0, false, -1},
    {"TwoTripsBothListed",
     [](RecordStream& s) {
       s.Start().Sample(kPidVehicleSpeed, 1).End(kT0 + 60).Start(TripStart().At(kT0 + 100))
           .Disconnect(kT0 + 160);
     },
     2, 2, true, 1},
};

INSTANTIATE_TEST_SUITE_P(Transitions, TripStateTest, ::testing::ValuesIn(kTransitions),
                         [](const auto& info) { return std::string(info.param.name); });

// Channel 4 gets a PID without a code and a flag without an interval; both must come out as -1
// without disturbing the other channels. The end lies 3725 s after the start, which is 1 h, 2 min
// and 5 s.
TEST_F(TripsTest, TripStartFillsTheRecordAsDocumented) {
  TripStart start;
  start.pids[4] = 0x01;   // no parameter code
  start.flags[3] = 32;    // 1 s
  start.flags[4] = 3;     // no such flag
  RecordStream s;
  s.Start(start).Sample(kPidVehicleSpeed, 40).End(kT0 + 3725);
  s.Feed();
  ASSERT_EQ(Store().Trips().size(), 1u);
  const TripRecord& t = Store().Trips()[0];

  const DateTimeFields startFields{2006, 9, 5, 0, 0, 0};
  const DateTimeFields endFields{2006, 9, 5, 1, 2, 5};
  EXPECT_EQ(std::memcmp(&t.startTime, &startFields, sizeof startFields), 0);
  EXPECT_EQ(std::memcmp(&t.endTime, &endFields, sizeof endFields), 0);
  const DateTimeFields length{0, 0, 0, 1, 2, 5};
  EXPECT_EQ(std::memcmp(&t.duration, &length, sizeof length), 0);
  EXPECT_EQ(std::memcmp(t.vin, start.vin, sizeof t.vin), 0);
  EXPECT_EQ(t.mode, 2);
  const int32_t codes[5] = {1, 2, 4, 11, -1};
  const int32_t seconds[5] = {5, 10, 20, 1, -1};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(t.paramCodes[c], codes[c]) << c;
    EXPECT_EQ(t.intervals[c], seconds[c]) << c;
    EXPECT_EQ(t.channelFlags[c], start.channelFlags[c]) << c;
  }
  // Speed bands arrive in mph and are stored in km/h, so 30 becomes 48.28032. Comparing bits
  // demands the very same double, so a factor with fewer digits fails.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Bits(t.speedBands[k]), Bits(start.bandsMph[k] * 1.609344)) << k;
  for (int k = 0; k < 2; ++k) {
    // The factor turns m/s² into g: 2.5 becomes about 0.2549. The record holds two brake values
    // followed by two acceleration values, hence the offset of 2 below.
    EXPECT_EQ(Bits(t.brakeThresholds[k]), Bits(start.thresholds[k] * 0.101971621298)) << k;
    EXPECT_EQ(Bits(t.accelThresholds[k]), Bits(start.thresholds[2 + k] * 0.101971621298)) << k;
  }
  EXPECT_EQ(Bits(t.maxSpeed), Bits(0.0));
  // The stored average and distance stay 0.0 even though the trip has a sample at 40.
  EXPECT_EQ(Bits(t.avgSpeed), Bits(0.0));
  EXPECT_EQ(Bits(t.distance), Bits(0.0));
  EXPECT_EQ(t.hardBrakeCount + t.extremeBrakeCount + t.hardAccelCount + t.extremeAccelCount, 0u);
  EXPECT_EQ(t.disconnected, 0);
  for (SpeedEventKind kind : {SpeedEventKind::kHardBrake, SpeedEventKind::kExtremeBrake,
                              SpeedEventKind::kHardAccel, SpeedEventKind::kExtremeAccel}) {
    EXPECT_EQ(Store().Series(kind)->at(0).tripStartTime, kT0);
  }
}

TEST_F(TripsTest, ModeOutsideZeroToFourIsStoredAsMinusOne) {
  const struct { int32_t given, stored; } cases[] = {{-1, -1}, {0, 0}, {4, 4}, {5, -1}, {INT32_MIN, -1}};
  for (const auto& c : cases) {
    // The fixture clears the stores once per test, not per row; without this the trips would add
    // up and index 0 would stay the first row's trip.
    ClearAllStores();
    TripStart start;
    start.mode = c.given;
    RecordStream s;
    // The trip is closed by a disconnect because an end record would discard it for lack of
    // samples.
    s.Start(start).Disconnect(kT0 + 1);
    s.Feed();
    ASSERT_EQ(Store().Trips().size(), 1u);
    EXPECT_EQ(Store().Trips()[0].mode, c.stored) << c.given;
  }
}

// Covers the adjustment made by parameter code. Fuel status is raised by one, so 0xFFFFFFFF
// becomes 4294967296, which no 32-bit integer holds: the sum has to be made in a wider type.
// Oxygen sensors keep the low byte alone: 0x1234 gives 0x34, which is 52. The other codes listed
// here keep the raw value.
TEST_F(TripsTest, SamplesReadAdjustedByCode) {
  const struct {
    const char* name;
    uint32_t pid;
    uint32_t raw;
    int32_t code;
    double stored;
  } cases[] = {
      {"vehicle speed as delivered", kPidVehicleSpeed, 55, 1, 55.0},
      {"engine speed stays raw", kPidEngineSpeed, 3000, 2, 3000.0},
      {"fuel status one above", kPidFuelStatus, 2, 11, 3.0},
      {"fuel status at the top of the range", kPidFuelStatus, 0xFFFFFFFFu, 11, 4294967296.0},
      {"oxygen sensor B1 S1 low byte", 0x14, 0x1234, 16, 52.0},
      {"oxygen sensor B2 S4 low byte", 0x1B, 0xABCDEF01u, 23, 1.0},
      {"fuel trim B2 untouched", 0x09, 0x1234, 15, 4660.0},
      {"battery voltage untouched", 0xE1, 0x1234, 24, 4660.0},
      {"largest raw value", kPidVehicleSpeed, 0xFFFFFFFFu, 1, 4294967295.0},
  };
  for (const auto& c : cases) {
    ClearAllStores();
    RecordStream s;
    // Channel 0 is set to kPidNone because a sample goes to the first channel with its code: by
    // default channel 0 takes vehicle speed, and those rows would not reach channel 1.
    s.Start(TripStart().Channel(0, kPidNone).Channel(1, c.pid)).Sample(c.pid, c.raw).End(kT0 + 10);
    s.Feed();
    ASSERT_EQ(Store().ChannelSets().size(), 1u) << c.name;
    const auto& channel = Store().ChannelSets()[0].channels[1];
    ASSERT_EQ(channel.raws.size(), 1u) << c.name;
    EXPECT_EQ(channel.Record(0).code, c.code) << c.name;
    EXPECT_EQ(Bits(channel.Record(0).value), Bits(c.stored)) << c.name;
  }
}

// Matching is by code, not by PID. PIDs 0x01 and 0x02 both have code -1, so a sample of 0x02 lands
// in channel 3, which was set up for 0x01. That same override removes fuel status from the trip,
// which is why its sample and gap go nowhere.
TEST_F(TripsTest, SamplesAndGapsGoToTheFirstChannelOfTheirCode) {
  TripStart start;
  start.pids[1] = kPidVehicleSpeed;  // same PID as channel 0
  start.pids[3] = 0x01;              // no code, like the sample PID 0x02 below
  RecordStream s;
  s.Start(start)
      .Samples(kPidVehicleSpeed, {10, 20})
      .Gap(kPidVehicleSpeed)
      .Gap(kPidVehicleSpeed)
      .Sample(0x02, 7)
      .Sample(kPidFuelStatus, 2)  // configured nowhere: dropped
      .Gap(kPidFuelStatus)
      .End(kT0 + 40);
  s.Feed();
  const SampleChannelSet& set = Store().ChannelSets().at(0);
  EXPECT_EQ(TripStore::ChannelSampleCount(set, 0), 2);
  EXPECT_EQ(TripStore::ChannelSampleCount(set, 1), 0);
  EXPECT_EQ(TripStore::ChannelSampleCount(set, 2), 0);
  ASSERT_EQ(TripStore::ChannelSampleCount(set, 3), 1);
  EXPECT_EQ(set.channels[3].Record(0).code, -1);
  EXPECT_EQ(TripStore::ChannelSampleCount(set, 4), 0);
  // An index outside the five channels gives -1, which keeps it distinct from an empty channel's
  // 0.
  EXPECT_EQ(TripStore::ChannelSampleCount(set, 5), -1);
  EXPECT_EQ(TripStore::ChannelSampleCount(set, -1), -1);
  EXPECT_EQ(TripStore::TotalSampleCount(set), 3);
  // Both gaps counted on channel 0: two samples and two gaps over 40 s.
  EXPECT_EQ(Bits(set.channels[0].Record(1).timeOffset), Bits(10.0f));
}

struct StampCase {
  const char* name;
  int64_t length;  // seconds, end minus start
  uint32_t samples;
  uint32_t gaps;
  std::vector<float> offsets;
  double slotStep;
};

// The step is the trip's length divided by samples plus gaps, and sample i gets i times the step.
// 40 s with three samples and one gap gives 10 s, so the offsets are 0, 10 and 20. The last sample
// therefore lies before the end of the trip, not at it.
TEST_F(TripsTest, SampleTimesSpreadSamplesAndGapsOverTheTrip) {
  const StampCase cases[] = {
      {"two samples", 101, 2, 0, {0.0f, 50.5f}, 50.5},
      {"three samples and a gap over 40 s", 40, 3, 1, {0.0f, 10.0f, 20.0f}, 10.0},
      {"offsets rounded to float", 10, 3, 0,
       {0.0f, static_cast<float>(10.0 / 3), static_cast<float>(2 * (10.0 / 3))}, 10.0 / 3},
      // 0 times a negative step is -0.0.
      {"end before start", -10, 2, 0, {-0.0f, -5.0f}, -5.0},
      {"gaps only on channel 0", 30, 0, 3, {}, 10.0},
  };
  for (const StampCase& c : cases) {
    ClearAllStores();
    RecordStream s;
    s.Start(TripStart().At(kT0 + 1000));
    for (uint32_t i = 0; i < c.samples; ++i) s.Sample(kPidVehicleSpeed, 10 * i);
    for (uint32_t i = 0; i < c.gaps; ++i) s.Gap(kPidVehicleSpeed);
    s.Sample(kPidCoolant, 80);  // keeps a gap-only channel 0 trip listed
    // The int64_t length makes the sum signed and 64 bits wide, so a length of -10 yields kT0 +
    // 990 before the cast back to the stamp's width.
    s.End(static_cast<uint32_t>(kT0 + 1000 + c.length));
    s.Feed();
    ASSERT_EQ(Store().ChannelSets().size(), 1u) << c.name;
    const auto& channel = Store().ChannelSets()[0].channels[0];
    ASSERT_EQ(channel.raws.size(), c.offsets.size()) << c.name;
    for (size_t i = 0; i < channel.raws.size(); ++i) {
      EXPECT_EQ(Bits(channel.Record(i).timeOffset), Bits(c.offsets[i])) << c.name << " sample " << i;
    }
    for (SpeedEventKind kind : {SpeedEventKind::kHardBrake, SpeedEventKind::kExtremeBrake,
                                SpeedEventKind::kHardAccel, SpeedEventKind::kExtremeAccel}) {
      EXPECT_EQ(Bits(Store().Series(kind)->at(0).slotStep), Bits(c.slotStep)) << c.name;
    }
  }
}

// Each step uses the channel's own counts: engine speed has 2 samples and 2 gaps, 40 / 4 = 10 s;
// coolant has 4 samples and no gaps, again 10 s, so its last sample is at 30. Counting engine
// speed's gaps for coolant would give 40 / 6 and fail.
TEST_F(TripsTest, EachChannelIsStampedWithItsOwnGaps) {
  RecordStream s;
  s.Start().Samples(kPidEngineSpeed, {1, 2}).Gap(kPidEngineSpeed).Gap(kPidEngineSpeed)
      .Samples(kPidCoolant, {1, 2, 3, 4}).Sample(kPidOxygenB1S1, 9).Gap(kPidOxygenB1S1)
      .End(kT0 + 40);
  s.Feed();
  const SampleChannelSet& set = Store().ChannelSets().at(0);
  EXPECT_EQ(Bits(set.channels[1].Record(1).timeOffset), Bits(10.0f));
  EXPECT_EQ(Bits(set.channels[2].Record(3).timeOffset), Bits(30.0f));
  EXPECT_EQ(Bits(set.channels[4].Record(0).timeOffset), Bits(0.0f));
  // Channel 0 has neither samples nor gaps: the series step is 0.0.
  EXPECT_EQ(Bits(Store().Series(SpeedEventKind::kHardBrake)->at(0).slotStep), Bits(0.0));
}

// Hours run past 23 instead of carrying into days, so 61 h is stored as hour 61 and day 0. A
// negative length or an end stamp that cannot be converted gives all zeros, not negative fields.
TEST_F(TripsTest, DurationCountsHoursBeyondADay) {
  const struct {
    uint32_t start, end;
    int32_t hour, minute, second;
  } cases[] = {
      {kT0, kT0 + 3 * 3600 + 2 * 60 + 5, 3, 2, 5},
      {kT0, kT0 + 61 * 3600, 61, 0, 0},
      {kT0 + 59, kT0 + 59, 0, 0, 0},
      {kT0 + 100, kT0, 0, 0, 0},          // end before start
      {kT0, 0x80000000u, 0, 0, 0},        // end cannot be converted
  };
  for (const auto& c : cases) {
    ClearAllStores();
    RecordStream s;
    s.Start(TripStart().At(c.start)).Sample(kPidVehicleSpeed, 1).End(c.end);
    s.Feed();
    ASSERT_EQ(Store().Trips().size(), 1u);
    const DateTimeFields expected{0, 0, 0, c.hour, c.minute, c.second};
    const DateTimeFields& d = Store().Trips()[0].duration;
    EXPECT_EQ(std::memcmp(&d, &expected, sizeof expected), 0)
        << c.end - c.start << " s gave " << d.year << " " << d.month << " " << d.day << " "
        << d.hour << ":" << d.minute << ":" << d.second;
  }
  EXPECT_EQ(TripStore::TripDuration(FallbackDateTimeFields(), TimeToDateTimeFields(kT0)).hour, 0);
}

// Closing fixes the times but not the contents. Late samples are still adjusted by code, and
// events and the maximum speed still reach the listed record, but a late sample gets no time of
// its own.
TEST_F(TripsTest, ClosedTripStillTakesSamplesEventsAndMaxSpeed) {
  RecordStream s;
  s.Start().Sample(kPidVehicleSpeed, 10).Sample(kPidVehicleSpeed, 20).End(kT0 + 100)
      .Sample(kPidVehicleSpeed, 30).Gap(kPidVehicleSpeed).Event(kRecordHardBrake)
      .Event(kRecordExtremeAccel).Event(kRecordExtremeAccel).MaxSpeed(77)
      .Sample(kPidOxygenB1S1, 0x1234);  // a channel that was empty at the close
  s.Feed();
  ASSERT_EQ(Store().Trips().size(), 1u);
  const auto& channel = Store().ChannelSets()[0].channels[0];
  ASSERT_EQ(channel.raws.size(), 3u);
  EXPECT_EQ(Bits(channel.Record(1).timeOffset), Bits(50.0f));
  EXPECT_EQ(Bits(channel.Record(2).timeOffset), Bits(0.0f));  // stamping is not repeated
  EXPECT_EQ(channel.Record(2).code, 1);
  EXPECT_EQ(Bits(channel.Record(2).value), Bits(30.0));
  const auto& late = Store().ChannelSets()[0].channels[4];
  ASSERT_EQ(late.raws.size(), 1u);
  EXPECT_EQ(late.Record(0).code, 16);
  EXPECT_EQ(Bits(late.Record(0).value), Bits(52.0));  // the voltage byte alone
  EXPECT_EQ(Bits(late.Record(0).timeOffset), Bits(0.0f));
  const TripRecord& t = Store().Trips()[0];
  EXPECT_EQ(t.hardBrakeCount, 1u);
  EXPECT_EQ(t.extremeAccelCount, 2u);
  EXPECT_EQ(Bits(t.maxSpeed), Bits(77.0));
  // The slot step keeps the value it got when the trip closed.
  EXPECT_EQ(Bits(Store().Series(SpeedEventKind::kHardBrake)->at(0).slotStep), Bits(50.0));
}

TEST_F(TripsTest, EventCountsAndTheLastMaxSpeedOfAnOpenTrip) {
  RecordStream s;
  s.Start().Event(kRecordHardBrake).Event(kRecordExtremeBrake).Event(kRecordExtremeBrake)
      .Event(kRecordHardAccel).Event(kRecordHardAccel).Event(kRecordHardAccel)
      .Event(kRecordExtremeAccel).MaxSpeed(120).MaxSpeed(95).Sample(kPidVehicleSpeed, 5).End(kT0 + 10);
  s.Feed();
  const TripRecord& t = Store().Trips().at(0);
  EXPECT_EQ(t.hardBrakeCount, 1u);
  EXPECT_EQ(t.extremeBrakeCount, 2u);
  EXPECT_EQ(t.hardAccelCount, 3u);
  EXPECT_EQ(t.extremeAccelCount, 1u);
  // The last record wins, even if it is lower: 120 followed by 95 leaves 95.
  EXPECT_EQ(Bits(t.maxSpeed), Bits(95.0));
}

// Tries the four pairings of end and disconnect. The first closing fixes the end time, duration,
// disconnected flag and sample times; a second one at 7200 s, if accepted, would show as 2 h 0 min
// instead of 0 h 1 min.
TEST_F(TripsTest, SecondClosingRecordChangesNothing) {
  for (bool firstByDisconnect : {false, true}) {
    for (bool secondByDisconnect : {false, true}) {
      ClearAllStores();
      RecordStream s;
      s.Start().Sample(kPidVehicleSpeed, 10).Sample(kPidVehicleSpeed, 20);
      firstByDisconnect ? s.Disconnect(kT0 + 60) : s.End(kT0 + 60);
      s.Sample(kPidVehicleSpeed, 30);
      secondByDisconnect ? s.Disconnect(kT0 + 7200) : s.End(kT0 + 7200);
      s.Feed();
      ASSERT_EQ(Store().Trips().size(), 1u);
      ASSERT_EQ(Store().ChannelSets().size(), 1u);
      const TripRecord& t = Store().Trips()[0];
      EXPECT_EQ(t.endTime.minute, 1);
      EXPECT_EQ(t.endTime.hour, 0);
      EXPECT_EQ(t.duration.minute, 1);
      EXPECT_EQ(t.duration.hour, 0);
      EXPECT_EQ(t.disconnected, firstByDisconnect ? 1 : 0);
      const auto& channel = Store().ChannelSets()[0].channels[0];
      ASSERT_EQ(channel.raws.size(), 3u);
      EXPECT_EQ(Bits(channel.Record(1).timeOffset), Bits(30.0f));
      EXPECT_EQ(Bits(channel.Record(2).timeOffset), Bits(0.0f));
    }
  }
}

// The store keeps an open trip between dispatch calls, so the second stream needs no start of its
// own. The times are set at the end from all four samples: 80 / 4 = 20 s, which puts the last one
// at 60.
TEST_F(TripsTest, OpenTripContinuesInTheNextStream) {
  RecordStream first, second;
  first.Start().Samples(kPidVehicleSpeed, {10, 20});
  second.Samples(kPidVehicleSpeed, {30, 40}).End(kT0 + 80);
  first.Dispatch();
  EXPECT_EQ(Store().GetNumRecs(), 0);
  second.Dispatch();
  ASSERT_EQ(Store().GetNumRecs(), 1);
  const auto& channel = Store().ChannelSets()[0].channels[0];
  ASSERT_EQ(channel.raws.size(), 4u);
  EXPECT_EQ(Bits(channel.Record(3).timeOffset), Bits(60.0f));
  EXPECT_EQ(Bits(channel.Record(3).value), Bits(40.0));
}

// Trips are not compared with those already listed, so feeding the same log again appends it. The
// order stays that of the stream: ended, disconnected, ended, disconnected.
TEST_F(TripsTest, SameStreamTwiceListsEveryTripTwice) {
  RecordStream s;
  s.Start().Sample(kPidVehicleSpeed, 10).End(kT0 + 10)
      .Start(TripStart().At(kT0 + 20)).Disconnect(kT0 + 30);
  s.Dispatch();
  s.Dispatch();
  ASSERT_EQ(Store().GetNumRecs(), 4);
  EXPECT_EQ(Store().Trips()[2].disconnected, 0);
  EXPECT_EQ(Store().Trips()[3].disconnected, 1);
  EXPECT_EQ(SeriesLength(), 4u);
}

// The stream leaves one listed and one open trip, hence two series entries. Clearing must also
// forget the open trip, or the samples and closing records that follow would be added to it and
// list it.
TEST_F(TripsTest, ClearEmptiesEverythingUntilTheNextStart) {
  RecordStream s;
  s.Start().Sample(kPidVehicleSpeed, 1).End(kT0 + 10).Start(TripStart().At(kT0 + 20))
      .Sample(kPidVehicleSpeed, 2);
  s.Feed();
  ASSERT_EQ(SeriesLength(), 2u);
  ClearAllStores();
  EXPECT_EQ(Store().GetNumRecs(), 0);
  EXPECT_EQ(Store().ChannelSets().size(), 0u);
  EXPECT_EQ(SeriesLength(), 0u);
  EXPECT_EQ(Store().CurrentChannels(), nullptr);

  RecordStream after;
  after.Sample(kPidVehicleSpeed, 3).Gap(kPidVehicleSpeed).End(kT0 + 30).Disconnect(kT0 + 31);
  after.Feed();
  EXPECT_EQ(Store().GetNumRecs(), 0);

  RecordStream next;
  next.Start(TripStart().At(kT0 + 40)).Sample(kPidVehicleSpeed, 4).End(kT0 + 50);
  next.Feed();
  ASSERT_EQ(Store().GetNumRecs(), 1);
  // Nothing of the trip that was open at the clear survives.
  EXPECT_EQ(Store().ChannelSets()[0].channels[0].raws.size(), 1u);
  EXPECT_EQ(Store().Trips()[0].startTime.second, 40);
}

TEST_F(TripsTest, RecordsWithoutPayloadAreIgnored) {
  Trips().AddRecord(nullptr);
  const LogRecordEntry start{kRecordTripStart, nullptr};
  Trips().AddRecord(&start);
  EXPECT_EQ(Store().CurrentChannels(), nullptr);
  RecordStream s;
  s.Start();
  s.Feed();
  for (uint32_t type : {kRecordTripEnd, kRecordSample, kRecordSampleGap, kRecordTripMaxSpeed}) {
    const LogRecordEntry entry{type, nullptr};
    Trips().AddRecord(&entry);
  }
  const LogRecordEntry disconnect{2, nullptr};
  Trips().CloseOnDisconnect(&disconnect);
  Trips().AddSpeedPoint(SpeedEventKind::kHardBrake, &disconnect);
  // The open trip has no samples, so an end record that took effect would have discarded it and
  // made CurrentChannels null; a disconnect that took effect would have listed it.
  EXPECT_EQ(Store().GetNumRecs(), 0);
  ASSERT_NE(Store().CurrentChannels(), nullptr);
  EXPECT_EQ(TripStore::TotalSampleCount(*Store().CurrentChannels()), 0);
  EXPECT_TRUE(Store().Series(SpeedEventKind::kHardBrake)->back().pointSpeeds.empty());
}

// Closing shrinks each channel's list to its size, empty channels included. 1000 samples over 5000
// s give a step of 5 s, so the last engine speed sample is at 999 * 5 = 4995.
TEST_F(TripsTest, ClosedTripsKeepNoGrowthSlack) {
  RecordStream s;
  s.Start();
  for (uint32_t i = 0; i < 1000; ++i) s.Sample(kPidVehicleSpeed, i % 200).Sample(kPidEngineSpeed, i);
  s.End(kT0 + 5000);
  s.Feed();
  const SampleChannelSet& set = Store().ChannelSets().at(0);
  for (const auto& channel : set.channels) EXPECT_EQ(channel.raws.capacity(), channel.raws.size());
  EXPECT_EQ(set.channels[0].raws.size(), 1000u);
  EXPECT_EQ(Bits(set.channels[1].Record(999).timeOffset), Bits(4995.0f));
}

}  // namespace
}  // namespace tv::test

namespace tv::test {
namespace {

// A long log: building it and reading every trip and sample must stay linear
// (a store that regrows its lists by one, or rescans trips per query, would
// run for minutes here).
TEST_F(TripsTest, LongLogBuildsAndReadsInOnePass) {
  // Trips start 100 s apart and last 60 s, so they do not overlap, and the last stamp, about 5
  // million seconds after kT0, is still well below 0x80000000, which cannot be converted.
  constexpr uint32_t kTrips = 50000;
  RecordStream s;
  for (uint32_t i = 0; i < kTrips; ++i) {
    s.Start(TripStart().At(kT0 + 100 * i)).Samples(kPidVehicleSpeed, {i % 100, 20})
        .Point(SpeedEventKind::kHardBrake, i % 90).End(kT0 + 100 * i + 60);
  }
  s.Feed();
  ASSERT_EQ(GetNumTripRecs(), static_cast<int32_t>(kTrips));
  double sum = 0.0;
  // The count functions are called again on every pass, so a query that walked all trips would
  // take 50000 steps 50000 times, 2.5 billion in all.
  for (int32_t t = 0; t < GetNumTripRecs(); ++t) {
    TripRecord r;
    ASSERT_TRUE(GetTripRecord(t, &r));
    sum += r.avgSpeed;
    for (int32_t i = 0; i < GetNumTripSamples(t, 0); ++i) {
      SampleRecord sample;
      ASSERT_TRUE(GetSampleRecord(t, 0, i, &sample));
    }
    ASSERT_EQ(GetNumHardBrakeSpeedRecs(t), 1);
  }
  EXPECT_GT(sum, 0.0);
}

}  // namespace
}  // namespace tv::test
