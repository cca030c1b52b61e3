// Speed points: pairing through the dispatch, placement on the channel-0
// grid, the open trip's visibility and the lifetime of a trip's series.
#include <cstring>
#include <functional>
#include <string>

#include "trip_records.h"
#include "units/datetime.h"

namespace tv::test {
namespace {

// Ties one kind to its record type and to the pair of exports that read it, so a test can run the
// same checks over every kind. The count export gives -1 for a trip it cannot reach and 0 for a
// reachable trip without points.
struct KindExports {
  SpeedEventKind kind;
  uint32_t type;
  int32_t (TVSDK_CALL* count)(int32_t);
  TvBool (TVSDK_CALL* record)(int32_t, int32_t, SpeedRecord*);
};

// The order is part of the contract: the pairing test uses one index k for this table, for the
// points and counts arrays of its cases and for the four counters it takes from the trip record.
// Moving a row here means moving the columns there.
const KindExports kKinds[] = {
    {SpeedEventKind::kHardBrake, kRecordHardBrake, GetNumHardBrakeSpeedRecs, GetHardBrakeSpeedRecord},
    {SpeedEventKind::kExtremeBrake, kRecordExtremeBrake, GetNumExtremeBrakeSpeedRecs,
     GetExtremeBrakeSpeedRecord},
    {SpeedEventKind::kHardAccel, kRecordHardAccel, GetNumHardAccelSpeedRecs, GetHardAccelSpeedRecord},
    {SpeedEventKind::kExtremeAccel, kRecordExtremeAccel, GetNumExtremeAccelSpeedRecs,
     GetExtremeAccelSpeedRecord},
};

// Compares every byte of the structs, so a difference in a field that Text does not print still
// fails the test.
bool SameFields(const DateTimeFields& a, const DateTimeFields& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Text(const DateTimeFields& f) {
  return std::to_string(f.year) + "-" + std::to_string(f.month) + "-" + std::to_string(f.day) + " " +
         std::to_string(f.hour) + ":" + std::to_string(f.minute) + ":" + std::to_string(f.second);
}

// A point remembers how many channel-0 samples came before it, and its time is worked out from
// that index on reading. Four of five samples precede the point, so the step is D / 5 and the
// offset 4 * D / 5: 800 s for D = 1000, and 5.6 s cut to 5 for D = 7.
TEST_F(TripsTest, PointSitsAfterTheChannelZeroSamplesBeforeIt) {
  const struct {
    uint32_t length;     // D
    uint32_t offset;     // expected seconds after the start, truncated
  } cases[] = {{1000, 800}, {7, 5}, {5, 4}};
  for (const auto& c : cases) {
    for (int32_t velocityUnit : {unit::kKph, unit::kMph}) {
      // Each round reads trip 0 and point 0, so a trip left from the round before would be checked
      // in place of the new one.
      ClearAllStores();
      SetUnitSelection(UnitCategory::kVelocity, velocityUnit);
      RecordStream s;
      // The fifth sample follows the point on purpose: it adds to the number of slots, and so
      // shortens the step, but leaves the point's index at 4.
      s.Start(TripStart().At(kT0 + 3600)).Samples(kPidVehicleSpeed, {1, 2, 3, 4}).Event(kRecordHardBrake)
          .Speed(50).Sample(kPidVehicleSpeed, 5).End(kT0 + 3600 + c.length);
      s.Dispatch();
      const auto& series = Trips().Series(SpeedEventKind::kHardBrake)->at(0);
      EXPECT_EQ(Bits(series.slotStep), Bits(c.length / 5.0));
      ASSERT_EQ(series.slotIndexes.size(), 1u);
      EXPECT_EQ(series.slotIndexes[0], 4);
      ASSERT_EQ(GetNumHardBrakeSpeedRecs(0), 1);
      SpeedRecord r;
      ASSERT_TRUE(GetHardBrakeSpeedRecord(0, 0, &r));
      const DateTimeFields expected = TimeToDateTimeFields(kT0 + 3600 + c.offset);
      EXPECT_TRUE(SameFields(r.dateTime, expected)) << Text(r.dateTime) << " for D " << c.length;
      // The speed is held in km/h and converted when read, so the same 50 reads as 50.0 or as
      // about 31.07 in MPH.
      EXPECT_EQ(Bits(r.speed), Bits(velocityUnit == unit::kMph ? 50 * 0.621371192237 : 50.0));
    }
  }
}

// Points and event counts are kept apart because they can differ: an event that never gets a speed
// still counts for the trip but leaves no point. Two hard brakes and one speed give 2 events and 1
// point.
struct PairingCase {
  const char* name;
  std::function<void(RecordStream&)> build;  // inside an open trip
  uint32_t points[4];                        // per kind
  uint32_t counts[4];                        // event counts of the trip record
};

// Checks each case twice, while the trip is open and after it has closed, since closing must
// neither lose nor add points.
TEST_F(TripsTest, DispatchPairsEachSpeedRecordWithTheLatestEvent) {
  const PairingCase cases[] = {
      {"event then speed", [](RecordStream& s) { s.Event(kRecordHardBrake).Speed(40); },
       {1, 0, 0, 0}, {1, 0, 0, 0}},
      {"two events, one speed",
       [](RecordStream& s) { s.Event(kRecordHardBrake).Event(kRecordHardBrake).Speed(40); },
       {1, 0, 0, 0}, {2, 0, 0, 0}},
      {"a newer event replaces an unpaired one",
       [](RecordStream& s) { s.Event(kRecordHardBrake).Event(kRecordExtremeBrake).Speed(40); },
       {0, 1, 0, 0}, {1, 1, 0, 0}},
      {"a speed without an event", [](RecordStream& s) { s.Speed(40); }, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"a second speed finds nothing pending",
       [](RecordStream& s) { s.Event(kRecordHardAccel).Speed(40).Speed(41); },
       {0, 0, 1, 0}, {0, 0, 1, 0}},
      {"records in between change nothing",
       [](RecordStream& s) {
         // Samples, gaps and maximum-speed records must leave the pending event alone, so the
         // speed of 40 still finds the acceleration event from before them.
         s.Event(kRecordExtremeAccel).Sample(kPidVehicleSpeed, 3).Gap(kPidVehicleSpeed).MaxSpeed(9)
             .Speed(40);
       },
       {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"every kind to its own series",
       [](RecordStream& s) {
         s.Event(kRecordHardBrake).Speed(1).Event(kRecordExtremeBrake).Speed(2)
             .Event(kRecordHardAccel).Speed(3).Event(kRecordExtremeAccel).Speed(4)
             .Event(kRecordExtremeAccel).Speed(5);
       },
       {1, 1, 1, 2}, {1, 1, 1, 2}},
  };
  for (const PairingCase& c : cases) {
    ClearAllStores();
    RecordStream s;
    // The sample keeps the trip alive: a trip that ends without any sample is discarded, and the
    // checks after the close would then find no trip 0.
    s.Start().Sample(kPidVehicleSpeed, 1);
    c.build(s);
    s.Dispatch();
    // The open trip is reachable at the index one past the listed trips.
    ASSERT_EQ(GetNumTripRecs(), 0) << c.name;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(kKinds[k].count(0), static_cast<int32_t>(c.points[k])) << c.name << " kind " << k;
    }
    // The end comes in a stream of its own, which shows that the open trip itself carries over
    // from one dispatch to the next.
    RecordStream end;
    end.End(kT0 + 100);
    end.Dispatch();
    const TripRecord& t = Trips().Trips().at(0);
    const uint32_t counts[4] = {t.hardBrakeCount, t.extremeBrakeCount, t.hardAccelCount, t.extremeAccelCount};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(counts[k], c.counts[k]) << c.name << " kind " << k;
      EXPECT_EQ(kKinds[k].count(0), static_cast<int32_t>(c.points[k])) << c.name << " kind " << k;
    }
  }
}

// A pending event lasts for one dispatch only. The hard brake at the end of the first stream is
// counted for the trip, but the speed that opens the second stream finds nothing to pair with.
TEST_F(TripsTest, NothingIsPendingFromOneStreamToTheNext) {
  RecordStream first, second;
  first.Start().Sample(kPidVehicleSpeed, 1).Event(kRecordHardBrake);
  second.Speed(40).End(kT0 + 10);
  first.Dispatch();
  second.Dispatch();
  EXPECT_EQ(GetNumHardBrakeSpeedRecs(0), 0);
  EXPECT_EQ(Trips().Trips().at(0).hardBrakeCount, 1u);
}

// Without an end there is no length to divide into slots, so a point of an open trip reads at the
// start time although its stored index is already 3.
TEST_F(TripsTest, OpenTripPointsReadAtTheStartTime) {
  RecordStream s;
  s.Start().Sample(kPidVehicleSpeed, 1).End(kT0 + 50)
      .Start(TripStart().At(kT0 + 1000)).Samples(kPidVehicleSpeed, {1, 2, 3})
      .Point(SpeedEventKind::kExtremeAccel, 70);
  s.Feed();
  ASSERT_EQ(GetNumTripRecs(), 1);
  // With one trip listed, index 1 is the open trip. Index 0 is a valid trip without such points
  // and gives 0, while index 2 is past the open trip and gives -1.
  EXPECT_EQ(GetNumExtremeAccelSpeedRecs(GetNumTripRecs()), 1);
  EXPECT_EQ(GetNumExtremeAccelSpeedRecs(0), 0);
  EXPECT_EQ(GetNumExtremeAccelSpeedRecs(2), -1);
  SpeedRecord r;
  ASSERT_TRUE(GetExtremeAccelSpeedRecord(1, 0, &r));
  EXPECT_TRUE(SameFields(r.dateTime, TimeToDateTimeFields(kT0 + 1000))) << Text(r.dateTime);
  EXPECT_EQ(Trips().Series(SpeedEventKind::kExtremeAccel)->at(1).slotIndexes.at(0), 3);

  // Once no trip is open, one past the last listed trip is out of range again;
  // the point, after all three samples, now reads at the trip's end.
  RecordStream end;
  // The trip is now 40 s long with three slots, so index 3 lands at 3 * 40 / 3 = 40 s, the end.
  // Only the reading changes, as the point was stored before the length was known.
  end.End(kT0 + 1040);
  end.Feed();
  EXPECT_EQ(GetNumExtremeAccelSpeedRecs(GetNumTripRecs()), -1);
  ASSERT_TRUE(GetExtremeAccelSpeedRecord(1, 0, &r));
  EXPECT_TRUE(SameFields(r.dateTime, TimeToDateTimeFields(kT0 + 1040))) << Text(r.dateTime);
}

// The size of pointsPerTrip doubles as the expected number of listed trips.
struct LifecycleCase {
  const char* name;
  std::function<void(RecordStream&)> build;
  std::vector<int32_t> pointsPerTrip;  // count export for trips 0..n-1; trip n gives -1
  uint32_t firstSpeed;                 // of trip 0's first point, when it has one
};

TEST_F(TripsTest, PointsLiveAndDieWithTheirTrip) {
  const LifecycleCase cases[] = {
      {"before any trip", [](RecordStream& s) { s.Point(SpeedEventKind::kHardBrake, 30); }, {}, 0},
      {"after a close, before the next start",
       [](RecordStream& s) {
         // Between trips a point still goes to the trip that closed last, so trip 0 gains it after
         // its end.
         s.Start().Sample(kPidVehicleSpeed, 1).End(kT0 + 60).Point(SpeedEventKind::kHardBrake, 30);
       },
       {1}, 30},
      {"after a discard",
       [](RecordStream& s) {
         // The second trip has no samples and is discarded at its end. The point after it must not
         // fall back to trip 0, unlike in the case above.
         s.Start().Sample(kPidVehicleSpeed, 1).End(kT0 + 60).Start(TripStart().At(kT0 + 100))
             .End(kT0 + 110).Point(SpeedEventKind::kHardBrake, 30);
       },
       {0}, 0},
      {"with the discarded trip",
       [](RecordStream& s) {
         // A new start discards the open trip that has no samples, and its points 30 and 31 go
         // with it. The next trip takes index 0 and must hold only 32.
         s.Start().Point(SpeedEventKind::kHardBrake, 30).Point(SpeedEventKind::kHardBrake, 31)
             .Start(TripStart().At(kT0 + 100)).Sample(kPidVehicleSpeed, 1)
             .Point(SpeedEventKind::kHardBrake, 32).End(kT0 + 110);
       },
       {1}, 32},
      {"a second trip gets its own series",
       [](RecordStream& s) {
         // The disconnect lists the second trip even though it has no samples. Its series exists
         // but is empty, so the count is 0 and not -1.
         s.Start().Sample(kPidVehicleSpeed, 1).Point(SpeedEventKind::kHardBrake, 30).End(kT0 + 60)
             .Start(TripStart().At(kT0 + 100)).Disconnect(kT0 + 110);
       },
       {1, 0}, 30},
  };
  for (const LifecycleCase& c : cases) {
    ClearAllStores();
    RecordStream s;
    c.build(s);
    s.Feed();
    const int32_t n = static_cast<int32_t>(c.pointsPerTrip.size());
    EXPECT_EQ(GetNumTripRecs(), n) << c.name;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(GetNumHardBrakeSpeedRecs(i), c.pointsPerTrip[i]) << c.name << " trip " << i;
    }
    // For the case without trips this asks for index 0, which shows that the early point did not
    // create a series.
    EXPECT_EQ(GetNumHardBrakeSpeedRecs(n), -1) << c.name;
    SpeedRecord r;
    // The size test has to come first, because the case without trips has no element 0 to look at.
    if (n > 0 && c.pointsPerTrip[0] > 0) {
      ASSERT_TRUE(GetHardBrakeSpeedRecord(0, 0, &r)) << c.name;
      EXPECT_EQ(Bits(r.speed), Bits(static_cast<double>(c.firstSpeed))) << c.name;
    }
  }
}

// The engine speed sample keeps the trip but fills no channel-0 slot. There is nothing to divide
// the 400 s by, so the step stays 0 and the point falls on the start.
TEST_F(TripsTest, TripWithoutChannelZeroSlotsPlacesPointsAtItsStart) {
  RecordStream s;
  s.Start(TripStart().At(kT0 + 500)).Sample(kPidEngineSpeed, 1).Point(SpeedEventKind::kHardAccel, 25)
      .End(kT0 + 900);
  s.Feed();
  ASSERT_EQ(GetNumTripRecs(), 1);
  EXPECT_EQ(Bits(Trips().Series(SpeedEventKind::kHardAccel)->at(0).slotStep), Bits(0.0));
  SpeedRecord r;
  ASSERT_TRUE(GetHardAccelSpeedRecord(0, 0, &r));
  EXPECT_TRUE(SameFields(r.dateTime, TimeToDateTimeFields(kT0 + 500))) << Text(r.dateTime);
  EXPECT_EQ(Bits(r.speed), Bits(25.0));
}

TEST_F(TripsTest, PointTimesOutsideTheStampRangeGiveTheFallbackFields) {
  // An end stamp that cannot be converted makes the trip's length absurd
  // (the stamping has no guard), and the point's time is then no stamp at all.
  RecordStream s;
  // The one sample before the point gives it index 1 of one slot, so its time is the start plus
  // the trip's whole length. The read still succeeds, and only the time fields fall back.
  s.Start(TripStart().At(0x7FFFFF00u)).Sample(kPidVehicleSpeed, 1)
      .Point(SpeedEventKind::kHardBrake, 1).End(0x80000000u);
  s.Feed();
  SpeedRecord r;
  ASSERT_TRUE(GetHardBrakeSpeedRecord(0, 0, &r));
  EXPECT_TRUE(SameFields(r.dateTime, FallbackDateTimeFields())) << Text(r.dateTime);
}

TEST_F(TripsTest, SpeedRecordsWithBadIndexesFailWithoutWriting) {
  RecordStream s;
  s.Start().Sample(kPidVehicleSpeed, 1);
  // Adding the record type gives each kind its own speed, so an export that reads another kind's
  // series shows up in the speed check below.
  for (const KindExports& k : kKinds) s.Point(k.kind, 10 + k.type);
  s.End(kT0 + 20);
  s.Feed();
  for (const KindExports& k : kKinds) {
    EXPECT_EQ(k.count(-1), -1) << k.type;
    EXPECT_EQ(k.count(1), -1) << k.type;
    EXPECT_EQ(k.count(INT32_MIN), -1) << k.type;
    ASSERT_EQ(k.count(0), 1) << k.type;
    // Covers a trip index below and above the range and, for the valid trip, a point index just
    // below and just past its single point.
    const struct { int32_t trip, index; } bad[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {INT32_MAX, 0}};
    for (const auto& b : bad) {
      SpeedRecord r;
      // The fill pattern makes a stray write visible: a failed call must leave every byte of the
      // caller's record as it was.
      std::memset(&r, 0x77, sizeof r);
      EXPECT_FALSE(k.record(b.trip, b.index, &r)) << k.type << " " << b.trip << "/" << b.index;
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&r);
      for (size_t i = 0; i < sizeof r; ++i) ASSERT_EQ(bytes[i], 0x77);
    }
    SpeedRecord r;
    ASSERT_TRUE(k.record(0, 0, &r));
    EXPECT_EQ(Bits(r.speed), Bits(static_cast<double>(10 + k.type))) << k.type;
    // One sample in 20 s gives a step of 20, and the point after it has index 1, which is the
    // trip's end.
    EXPECT_TRUE(SameFields(r.dateTime, TimeToDateTimeFields(kT0 + 20))) << Text(r.dateTime);
  }
}

}  // namespace
}  // namespace tv::test
