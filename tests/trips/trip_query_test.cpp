// The trip, channel and sample queries: statistics from channel 0, scaling
// and conversion on every read, channel names and units, and bad indexes.
#include <cstddef>
#include <cstring>
#include <string>

#include "trip_records.h"
#include "units/units.h"

namespace tv::test {
namespace {

// Expected values are compared through Bits and not with a tolerance, so this factor needs the
// same digits as the one used in the conversion.
constexpr double kKphToMph = 0.621371192237;

// Gives the record a known byte pattern before a query, so that a field left unwritten, or written
// when the call should fail, can be told apart.
TripRecord Filled(uint8_t byte) {
  TripRecord r;
  std::memset(&r, byte, sizeof r);
  return r;
}

// Looks at raw bytes, so padding counts as well as fields. A length of 0 gives true.
bool AllBytes(const void* p, size_t n, uint8_t byte) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != byte) return false;
  }
  return true;
}

// Gives the unit text under the current selection, so the result depends on when it is called.
// Returning a std::string copies the characters before the local buffer goes away.
std::string UnitsOf(int32_t code) {
  char text[32] = "untouched";
  return GetParameterUnits(code, text);
}

// Speeds go in as km/h whatever velocityUnit says; the unit applies only to the two expected
// results.
struct SpeedCase {
  const char* name;
  std::vector<uint32_t> speeds;     // channel-0 vehicle speed samples, km/h
  std::vector<uint32_t> maxRecords; // type-18 records
  int32_t velocityUnit;
  double maxSpeed, avgSpeed;
};

// The average comes from the samples alone, while the maximum is taken from the last maximum
// record unless that is missing or 0. With samples 10, 30, 20 and a record of 88, the maximum is
// 88 and the average stays 60 / 3 = 20.
TEST_F(TripsTest, TripRecordTakesSpeedsFromChannelZero) {
  const SpeedCase cases[] = {
      {"from the samples", {10, 30, 20}, {}, unit::kKph, 30.0, 20.0},
      {"in MPH", {10, 30, 20}, {}, unit::kMph, 30 * kKphToMph, 20 * kKphToMph},
      {"a recorded maximum wins", {10, 30, 20}, {88}, unit::kKph, 88.0, 20.0},
      {"a recorded maximum in MPH", {10, 30, 20}, {88}, unit::kMph, 88 * kKphToMph, 20 * kKphToMph},
      {"a maximum of 0 counts as none", {10, 30, 20}, {0}, unit::kKph, 30.0, 20.0},
      {"the last maximum record counts", {10, 30, 20}, {88, 0}, unit::kKph, 30.0, 20.0},
      {"the first of equal maxima", {30, 30}, {}, unit::kKph, 30.0, 30.0},
      {"empty channel 0", {}, {}, unit::kMph, 0.0, 0.0},
      {"all zero", {0, 0}, {}, unit::kKph, 0.0, 0.0},
      {"average not exact", {1, 1, 2}, {}, unit::kKph, 2.0, 4.0 / 3},
  };
  for (const SpeedCase& c : cases) {
    ClearAllStores();
    SetUnitSelection(UnitCategory::kVelocity, c.velocityUnit);
    RecordStream s;
    s.Start();
    for (uint32_t v : c.speeds) s.Sample(kPidVehicleSpeed, v);
    for (uint32_t v : c.maxRecords) s.MaxSpeed(v);
    // The coolant sample belongs to another channel. It keeps the trip from being discarded in the
    // case where channel 0 is empty, without touching the speed statistics.
    s.Sample(kPidCoolant, 100).End(kT0 + 3600);
    s.Feed();
    // Some cases expect 0.0, which a cleared record would hold anyway. With this fill they pass
    // only if the query writes the fields.
    TripRecord r = Filled(0xCD);
    ASSERT_TRUE(GetTripRecord(0, &r)) << c.name;
    EXPECT_EQ(Bits(r.maxSpeed), Bits(c.maxSpeed)) << c.name << ": " << r.maxSpeed;
    EXPECT_EQ(Bits(r.avgSpeed), Bits(c.avgSpeed)) << c.name << ": " << r.avgSpeed;
  }
}

// Channel 0 is used whatever parameter it carries. The raw engine speeds 400 and 800 scale by a
// quarter to 100 and 200, so the maximum is 200, the average 150 and the distance over two hours
// 300. The vehicle speed of 250 in channel 1 must play no part.
TEST_F(TripsTest, TripRecordStatisticsUseScaledValuesWhateverChannelZeroHolds) {
  RecordStream s;
  s.Start(TripStart().Channel(0, kPidEngineSpeed).Channel(1, kPidVehicleSpeed))
      .Samples(kPidEngineSpeed, {400, 800})
      .Sample(kPidVehicleSpeed, 250)
      .End(kT0 + 7200);
  s.Feed();
  TripRecord r;
  ASSERT_TRUE(GetTripRecord(0, &r));
  EXPECT_EQ(Bits(r.maxSpeed), Bits(200.0));
  EXPECT_EQ(Bits(r.avgSpeed), Bits(150.0));
  EXPECT_EQ(Bits(r.distance), Bits(300.0));
}

TEST_F(TripsTest, DistanceIsDurationTimesAverageSpeed) {
  // One sixtieth as a double. The duration is brought to hours by multiplying with it twice, first
  // for the seconds and then for the minutes, and dividing by 60 instead could change the last
  // bit. For 1:25:07 that is (7 * k + 60 + 25) * k, times 40 km/h, or about 56.74 km.
  constexpr double k = 0.016666666666666666;
  const struct {
    const char* name;
    uint32_t length;  // seconds
    int32_t distanceUnit;
    double distance;
  } cases[] = {
      {"90 min at 40 km/h", 5400, unit::kKilometres, 60.0},
      {"in miles", 5400, unit::kMiles, 60 * kKphToMph},
      {"in metres", 5400, unit::kMetres, 60000.0},
      {"seconds count too", 3600 + 25 * 60 + 7, unit::kKilometres, ((7 * k) + 60.0 + 25) * k * 40.0},
      {"zero length", 0, unit::kKilometres, 0.0},
  };
  for (const auto& c : cases) {
    ClearAllStores();
    SetUnitSelection(UnitCategory::kDistance, c.distanceUnit);
    RecordStream s;
    // The samples average 40 km/h, so 5400 s, or 1.5 hours, give 60 km before any unit conversion.
    s.Start().Samples(kPidVehicleSpeed, {30, 50}).End(kT0 + c.length);
    s.Feed();
    TripRecord r;
    ASSERT_TRUE(GetTripRecord(0, &r)) << c.name;
    EXPECT_EQ(Bits(r.distance), Bits(c.distance)) << c.name << ": " << r.distance;
  }

  // No channel-0 samples: no distance.
  ClearAllStores();
  RecordStream s;
  // The coolant sample keeps the trip listed, so the record can be read and its distance checked.
  s.Start().Sample(kPidCoolant, 90).End(kT0 + 5400);
  s.Feed();
  TripRecord r;
  ASSERT_TRUE(GetTripRecord(0, &r));
  EXPECT_EQ(Bits(r.distance), Bits(0.0));
}

// Bands and thresholds are converted once on arrival into native units and again on each read into
// the selected ones. The second conversion works on the caller's copy.
TEST_F(TripsTest, TripRecordConvertsBandsAndThresholdsAndCopiesTheRest) {
  TripStart start;
  RecordStream s;
  s.Start(start).Sample(kPidVehicleSpeed, 10).Event(kRecordExtremeBrake).End(kT0 + 600);
  s.Feed();
  const TripRecord& stored = Trips().Trips().at(0);

  TripRecord atLoad = Filled(0x11);
  ASSERT_TRUE(GetTripRecord(0, &atLoad));
  // With the load-time selections only the three statistics differ from the store.
  const size_t statsBegin = offsetof(TripRecord, maxSpeed), statsEnd = offsetof(TripRecord, hardBrakeCount);
  // The two comparisons skip the bytes from maxSpeed up to hardBrakeCount, so they rely on the
  // three statistics lying together there. A field added between them would go unchecked.
  EXPECT_EQ(std::memcmp(&atLoad, &stored, statsBegin), 0);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&atLoad) + statsEnd,
                        reinterpret_cast<const uint8_t*>(&stored) + statsEnd, sizeof stored - statsEnd),
            0);
  EXPECT_EQ(atLoad.extremeBrakeCount, 1u);

  SetUnitSelection(UnitCategory::kVelocity, unit::kMph);
  SetUnitSelection(UnitCategory::kAcceleration, unit::kMetresPerSecondSquared);
  TripRecord r;
  ASSERT_TRUE(GetTripRecord(0, &r));
  for (int k = 0; k < 3; ++k) {
    // The bands arrive in MPH and are stored in km/h, so the expected value goes through both
    // factors. Their product is not exactly 1, and the plain starting value would not match bit
    // for bit.
    EXPECT_EQ(Bits(r.speedBands[k]), Bits(start.bandsMph[k] * 1.609344 * kKphToMph)) << k;
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(Bits(r.brakeThresholds[k]), Bits(start.thresholds[k] * 0.101971621298 * 9.80665)) << k;
    // The start record holds four thresholds in a row: 0 and 1 are for braking, 2 and 3 for
    // acceleration, hence the offset of 2.
    EXPECT_EQ(Bits(r.accelThresholds[k]), Bits(start.thresholds[2 + k] * 0.101971621298 * 9.80665)) << k;
  }
  // The store keeps native units.
  EXPECT_EQ(Bits(Trips().Trips()[0].speedBands[0]), Bits(start.bandsMph[0] * 1.609344));
}

// The expected value is what remains after scaling the raw number by its PID and then converting
// it to the unit selected for the category.
struct SampleCase {
  const char* name;
  uint32_t pid;
  uint32_t raw;
  UnitCategory category;
  int32_t unit;
  double value;
};

// Selecting a unit affects only parameters that use its category. Throttle and engine load stay in
// percent with radians selected, while timing advance does change: raw 0 is -64 degrees, or about
// -1.117 radians.
TEST_F(TripsTest, SampleIsScaledThenConvertedByItsCode) {
  // Some raws need more than a factor. Coolant has an offset of -40, so 140 gives 100 Celsius. The
  // oxygen sensor uses the low byte only, so 0x1234 gives 0x34 = 52, times 0.005 = 0.26 V. Fuel
  // trim is centred on 128, so 0 gives -100. Fuel status is stored one higher than it arrives, so
  // 2 reads as 3.
  const SampleCase cases[] = {
      {"engine speed in RPM", kPidEngineSpeed, 3000, UnitCategory::kAngleVelocity, unit::kRpm, 750.0},
      {"engine speed in Hz", kPidEngineSpeed, 3000, UnitCategory::kAngleVelocity, unit::kHz,
       750 * 0.016666666667},
      {"vehicle speed in MPH", kPidVehicleSpeed, 100, UnitCategory::kVelocity, unit::kMph, 100 * kKphToMph},
      {"coolant in Celsius", kPidCoolant, 0, UnitCategory::kTemperature, unit::kCelsius, -40.0},
      {"coolant in Kelvin", kPidCoolant, 140, UnitCategory::kTemperature, unit::kKelvin, 100 + 273.15},
      {"intake air in Fahrenheit", 0x0F, 140, UnitCategory::kTemperature, unit::kFahrenheit,
       ((100.0 * 9.0) * 0.2) + 32.0},
      {"fuel status is never scaled or converted", kPidFuelStatus, 2, UnitCategory::kVelocity,
       unit::kMph, 3.0},
      {"oxygen sensor low byte in volts", kPidOxygenB1S1, 0x1234, UnitCategory::kVoltage, unit::kVolts,
       52 * 0.005},
      {"oxygen sensor in millivolts", kPidOxygenB1S1, 0x1234, UnitCategory::kVoltage,
       unit::kMillivolts, 52 * 0.005 * 1000.0},
      {"battery in millivolts", 0xE1, 600, UnitCategory::kVoltage, unit::kMillivolts,
       600 * 0.02266 * 1000.0},
      {"throttle in percent", 0x11, 255, UnitCategory::kAngle, unit::kRadians, 100.0},
      {"engine load in percent", 0x04, 51, UnitCategory::kAngle, unit::kRadians,
       51 * 0.39215686274509803},
      {"timing advance in radians", 0x0E, 0, UnitCategory::kAngle, unit::kRadians,
       -64.0 * 0.017453292519943295},
      {"manifold pressure in psi", 0x0B, 100, UnitCategory::kPressure, unit::kPsi, 100 * 0.14503773773},
      {"fuel pressure in kPa", 0x0A, 100, UnitCategory::kPressure, unit::kKilopascal, 300.0},
      {"air flow in lbm/s", 0x10, 1000, UnitCategory::kMassFlow, unit::kPoundsPerSecond,
       (1000 * 0.01) * 0.00220462262185},
      {"fuel trim at the midpoint", 0x06, 128, UnitCategory::kVelocity, unit::kMph, 0.0},
      {"fuel trim at zero", 0x07, 0, UnitCategory::kVelocity, unit::kMph, -100.0},
  };
  for (const SampleCase& c : cases) {
    ClearAllStores();
    // Clearing the stores leaves the unit selections alone, so the unit chosen by the case before
    // has to be undone separately.
    ResetUnitSelections();
    RecordStream s;
    // Channel 0 holds nothing sampled here, so channel 1 is the first of the PID.
    s.Start(TripStart().Channel(0, kPidNone).Channel(1, c.pid)).Samples(c.pid, {c.raw, c.raw})
        .End(kT0 + 20);
    s.Feed();
    // The unit is chosen after the feed, so the value can come out converted only if that happens
    // on reading.
    SetUnitSelection(c.category, c.unit);
    SampleRecord r;
    std::memset(&r, 0xAA, sizeof r);
    ASSERT_TRUE(GetSampleRecord(0, 1, 1, &r)) << c.name;
    EXPECT_EQ(Bits(r.value), Bits(c.value)) << c.name << ": " << r.value;
    // Two samples share 20 s, so the step is 10 s and sample 1 starts at 10. Offsets count from
    // the start of the trip.
    EXPECT_EQ(Bits(r.timeOffset), Bits(10.0f)) << c.name;
    EXPECT_EQ(r.code, Trips().ChannelSets()[0].channels[1].Record(1).code) << c.name;
  }
}

TEST_F(TripsTest, ReadingASampleLeavesTheStoreRaw) {
  RecordStream s;
  s.Start().Sample(kPidEngineSpeed, 3000).End(kT0 + 20);
  s.Feed();
  SampleRecord first, second, third;
  ASSERT_TRUE(GetSampleRecord(0, 1, 0, &first));
  ASSERT_TRUE(GetSampleRecord(0, 1, 0, &second));
  EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  SetUnitSelection(UnitCategory::kAngleVelocity, unit::kHz);
  ASSERT_TRUE(GetSampleRecord(0, 1, 0, &third));
  EXPECT_EQ(Bits(first.value), Bits(750.0));
  // The factor from RPM to Hz is a rounded sixtieth, 0.016666666667, so 750 RPM gives slightly
  // more than 12.5.
  EXPECT_EQ(Bits(third.value), Bits(12.500000000250001));
  EXPECT_EQ(third.code, first.code);
  EXPECT_EQ(Bits(third.timeOffset), Bits(first.timeOffset));
  EXPECT_EQ(Bits(Trips().ChannelSets()[0].channels[1].Record(0).value), Bits(3000.0));
}

// One listed trip (two channel-0 samples, channel 1 configured but empty) and
// an open trip that no query may reach.
class TripIndexTest : public TripsTest {
 protected:
  // The base set-up runs first, so that whatever it prepares is in place before the stream is fed.
  void SetUp() override {
    TripsTest::SetUp();
    // The second trip has samples but no end, so it stays open through every test of this fixture,
    // at the index one past the only listed trip.
    stream_.Start().Samples(kPidVehicleSpeed, {10, 20}).End(kT0 + 60)
        .Start(TripStart().At(kT0 + 100)).Samples(kPidVehicleSpeed, {30, 40, 50});
    stream_.Feed();
  }
  RecordStream stream_;
};

// These queries treat index 1 as out of range, although the speed point exports do accept the open
// trip at that index. The two limits must not be merged.
TEST_F(TripIndexTest, OnlyClosedTripsAreVisible) {
  EXPECT_EQ(GetNumTripRecs(), 1);
  TripRecord r = Filled(0x5A);
  EXPECT_FALSE(GetTripRecord(1, &r));
  EXPECT_TRUE(AllBytes(&r, sizeof r, 0x5A));
  EXPECT_EQ(GetNumTripSamples(1, 0), -1);
  EXPECT_EQ(GetParameterCode(1, 0), -1);
}

TEST_F(TripIndexTest, BadIndexesFailWithoutTouchingTheHostRecord) {
  for (int32_t trip : {-1, 1, INT32_MIN, INT32_MAX}) {
    TripRecord r = Filled(0x5A);
    EXPECT_FALSE(GetTripRecord(trip, &r)) << trip;
    EXPECT_TRUE(AllBytes(&r, sizeof r, 0x5A)) << trip;
  }
  // A trip has channels 0 to 4. An empty channel in that range gives 0, and -1 is kept for a trip
  // or channel that does not exist.
  const struct { int32_t trip, channel, count; } counts[] = {
      {0, 0, 2}, {0, 1, 0}, {0, 4, 0}, {0, 5, -1}, {0, -1, -1}, {-1, 0, -1}, {1, 0, -1}};
  for (const auto& c : counts) {
    EXPECT_EQ(GetNumTripSamples(c.trip, c.channel), c.count) << c.trip << "/" << c.channel;
  }
  // The last two entries have a valid trip and channel: one asks for the sample just past the two
  // in channel 0, the other for the first sample of an empty channel.
  const struct { int32_t trip, channel, sample; } bad[] = {
      {-1, 0, 0}, {1, 0, 0}, {0, 5, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 2}, {0, 1, 0}};
  for (const auto& c : bad) {
    SampleRecord r;
    std::memset(&r, 0x5A, sizeof r);
    EXPECT_FALSE(GetSampleRecord(c.trip, c.channel, c.sample, &r))
        << c.trip << "/" << c.channel << "/" << c.sample;
    EXPECT_TRUE(AllBytes(&r, sizeof r, 0x5A));
  }
  SampleRecord last;
  ASSERT_TRUE(GetSampleRecord(0, 0, 1, &last));
  EXPECT_EQ(Bits(last.value), Bits(20.0));
  // Two samples over 60 s give a step of 30, so the last one sits at 30 and not at the end of the
  // trip.
  EXPECT_EQ(Bits(last.timeOffset), Bits(30.0f));
}

// Unlike the record queries, the text queries do write on failure: the caller's buffer receives
// the placeholder, and its own address is returned as on success.
TEST_F(TripIndexTest, ChannelQueriesWithBadIndexesGiveThePlaceholder) {
  const struct { int32_t trip, channel; } bad[] = {{0, 5}, {0, -1}, {1, 0}, {-1, 0}};
  for (const auto& c : bad) {
    char name[100] = "untouched";
    char units[20] = "untouched";
    EXPECT_EQ(GetParameterCode(c.trip, c.channel), -1);
    EXPECT_EQ(GetParameterNameByIndex(c.trip, c.channel, name), name);
    EXPECT_STREQ(name, "-----");
    EXPECT_EQ(GetParameterUnitsByIndex(c.trip, c.channel, units), units);
    EXPECT_STREQ(units, "-----");
  }
  // A configured channel without samples: a unit but no name or code.
  char name[100], units[20];
  EXPECT_EQ(GetParameterCode(0, 1), -1);
  EXPECT_STREQ(GetParameterNameByIndex(0, 1, name), "-----");
  EXPECT_EQ(GetParameterUnitsByIndex(0, 1, units), units);
  // The unit follows the PID configured for the channel, so it is known before any sample arrives.
  // The code and name come from the first sample, and this channel has none.
  EXPECT_EQ(std::string(units), UnitsOf(2));
  EXPECT_EQ(GetParameterCode(0, 0), 1);
  EXPECT_STREQ(GetParameterNameByIndex(0, 0, name), "Vehicle Speed");
}

// The vectors samplePids and raws run in parallel and must have the same length, because the
// feeding loop takes one index for both.
struct ChannelCase {
  const char* name;
  uint32_t configuredPid;
  std::vector<uint32_t> samplePids;  // raws follow in `raws`
  std::vector<uint32_t> raws;
  int32_t code;
  const char* paramName;
  std::string units;
};

TEST_F(TripsTest, ChannelsAreNamedByTheirFirstSampleAndUnitedByTheirConfiguration) {
  // Must come before the table, since UnitsOf fills in its expected texts at the moment the cases
  // are built.
  SetUnitSelection(UnitCategory::kVelocity, unit::kMph);
  // For fuel status the first stored value picks the name, and one with a second byte names two
  // systems. 0x0201 does so, and so does 255 once it is stored as 256, while 2 followed by 0x0201
  // keeps the single name.
  const ChannelCase cases[] = {
      {"fuel status, one system", kPidFuelStatus, {kPidFuelStatus}, {2}, 11, "Fuel System Status", ""},
      {"fuel status, two systems", kPidFuelStatus, {kPidFuelStatus, kPidFuelStatus}, {0x0201, 2}, 11,
       "Fuel System Status 1 / 2", ""},
      {"fuel status 255 becomes 256 on arrival", kPidFuelStatus, {kPidFuelStatus}, {0xFF}, 11,
       "Fuel System Status 1 / 2", ""},
      {"fuel status, later sample ignored", kPidFuelStatus, {kPidFuelStatus, kPidFuelStatus},
       {2, 0x0201}, 11, "Fuel System Status", ""},
      {"fuel status above the 32-bit range", kPidFuelStatus, {kPidFuelStatus}, {0xFFFFFFFFu}, 11,
       "Fuel System Status", ""},
      {"vehicle speed", kPidVehicleSpeed, {kPidVehicleSpeed}, {50}, 1, "Vehicle Speed", UnitsOf(1)},
      {"oxygen sensor", kPidOxygenB1S1, {kPidOxygenB1S1}, {1}, 16, "O2 Sensor Voltage (B1, S1)",
       UnitsOf(16)},
      {"battery", 0xE1, {0xE1}, {500}, 24, "Battery Voltage", UnitsOf(24)},
      {"throttle", 0x11, {0x11}, {10}, 3, "Throttle Position", "%"},
      {"fuel trim", 0x06, {0x06}, {10}, 12, "Short Term Fuel Trim (B1)", ""},
      {"no parameter", kPidNone, {kPidNone}, {10}, 0, "-----", "-----"},
      {"unknown PID", 0x01, {0x02}, {10}, -1, "-----", "-----"},
      {"no samples", 0x11, {}, {}, -1, "-----", "%"},
  };
  // Confirms that the expected text for vehicle speed really is the MPH one. Otherwise the case
  // could pass by comparing two texts that are wrong in the same way.
  EXPECT_EQ(UnitsOf(1), "MPH");
  for (const ChannelCase& c : cases) {
    ClearAllStores();
    RecordStream s;
    // Channel 2 is the first channel of every PID here; a disconnect lists
    // the trip even without samples.
    s.Start(TripStart().Channel(0, 0x0B).Channel(2, c.configuredPid));
    for (size_t i = 0; i < c.samplePids.size(); ++i) s.Sample(c.samplePids[i], c.raws[i]);
    s.Disconnect(kT0 + 20);
    s.Feed();
    char name[100], units[20];
    // The fill leaves no terminating zero in either buffer, so the comparisons hold only if the
    // query writes the terminator itself, also for an empty unit text.
    std::memset(name, 'x', sizeof name);
    std::memset(units, 'x', sizeof units);
    EXPECT_EQ(GetParameterCode(0, 2), c.code) << c.name;
    EXPECT_STREQ(GetParameterNameByIndex(0, 2, name), c.paramName) << c.name;
    EXPECT_EQ(std::string(GetParameterUnitsByIndex(0, 2, units)), c.units) << c.name;
  }
}

}  // namespace
}  // namespace tv::test
