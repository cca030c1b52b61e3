/*
 * Generates a repeatable history of logger records along with a description of what they encode.
 * Run walks the days, moving cursor_ forward as the clock, and DriveTrip writes each trip; records
 * go through Emit into a LogBody or, when streaming, to a RecordSink. Accidents bypass Emit and go
 * to the two areas. Random state, clock and configuration carry over between trips, so adding,
 * dropping or reordering one random draw changes what follows it.
 */
#include "sim/scenario.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/bytes.h"
#include "sim/hex.h"

namespace tv::sim {
namespace {

// splitmix64: small, and the same sequence on every compiler and library
// (the standard distributions are not).
class Rng {
 public:
  // The odd multiplier maps different seeds to different starting states modulo 2^64, and the
  // added constant keeps seed 0 from starting at state 0.
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. With n == 0 nothing is drawn, so the sequence does not advance.
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Next() % n); }

 private:
  uint64_t state_;
};

// Marks an unused channel: DriveTrip gives it channel flag 0 and interval 0, so it is never
// sampled.
constexpr uint32_t kPidNone = 0xF9;
constexpr uint32_t kPidVehicleSpeed = 0x0D;
// A type that no logger writes and the SDK skips, to show that it does.
constexpr uint8_t kForeignRecordType = 40;
static_assert(kForeignRecordType >= kRecordFirstUnknown);

constexpr double kBandsLow[3] = {30.0, 50.0, 70.0};
constexpr double kBandsHigh[3] = {35.0, 55.0, 75.0};
constexpr uint32_t kPidSets[3][5] = {
    {kPidVehicleSpeed, 0x0C, 0x05, 0x04, 0x11},  // speed, engine speed, coolant, load, throttle
    {kPidVehicleSpeed, 0x0C, 0x0B, 0x03, kPidNone},  // ..., manifold pressure, fuel system status
    {kPidVehicleSpeed, 0x0C, 0x05, 0xE1, 0x10},  // ..., coolant, battery, air flow
};
// Through IntervalSecondsOfFlag these are 5, 5, 10, 20, 30 seconds and 5, 10, 10, 20, 60 seconds,
// one per channel.
constexpr uint32_t kFlagSets[2][5] = {{1, 1, 2, 4, 8}, {1, 2, 2, 4, 16}};
constexpr uint32_t kTroubleNumbers[] = {301, 171, 420, 301, 128, 442, 300};

// Must agree with the starting values of pidSet_, flagSet_ and highBands_ in Generator, because
// ChangeConfiguration steps on from those.
ConfigBlock InitialConfig() {
  ConfigBlock c{};
  std::copy(std::begin(kBandsLow), std::end(kBandsLow), c.speedBandsMph);
  c.brakeThresholds[0] = 3.5;
  c.brakeThresholds[1] = 6.0;
  c.accelThresholds[0] = 3.0;
  c.accelThresholds[1] = 5.0;
  std::copy(std::begin(kPidSets[0]), std::end(kPidSets[0]), c.pids);
  std::copy(std::begin(kFlagSets[0]), std::end(kFlagSets[0]), c.intervalFlags);
  return c;
}

// Sized up front: appending to an empty vector drew a false overflow warning
// from GCC 12 in optimised builds.
std::vector<uint8_t> U32Payload(uint32_t a) {
  std::vector<uint8_t> p(4);
  StoreU32(p.data(), a);
  return p;
}

std::vector<uint8_t> U32Payload(uint32_t a, uint32_t b) {
  std::vector<uint8_t> p(8);
  StoreU32(p.data(), a);
  StoreU32(p.data() + 4, b);
  return p;
}

// Values are in the encoding of OBD-II, not physical units: engine speed is times 4 and coolant
// temperature is offset by 40. At t = 300 the coolant is 18 + 30 = 48 degrees, raw 88; from t =
// 720 it stays at 130. Some PIDs draw a random number and others do not, so the PID set also
// affects the random sequence.
uint32_t RawValue(uint32_t pid, uint32_t t, uint32_t speed, Rng& rng) {
  switch (pid) {
    case kPidVehicleSpeed: return speed;
    case 0x0C: return 4 * (speed == 0 ? 780 + rng.Below(40) : 900 + speed * 22 + rng.Below(100));
    case 0x05: return 40 + std::min<uint32_t>(90, 18 + t / 10);
    case 0x04: return std::min<uint32_t>(255, 40 + speed + rng.Below(30));
    case 0x11: return std::min<uint32_t>(255, 20 + speed * 3 / 4 + rng.Below(20));
    case 0x0B: return 28 + speed / 2 + rng.Below(10);
    case 0x10: return 250 + speed * 35 + rng.Below(100);
    case 0x03: return t < 90 ? 1 : 2;  // open loop while warming up, then closed loop
    case 0xE1: return 610 + rng.Below(15);
    default: return 0;
  }
}

// Draws nothing at random, so the same number, time and speed give the same frame. At speed 60,
// item 12 is (900 + 60 * 22) * 4 = 8880.
std::vector<FreezeFrameItem> FreezeFrameFor(uint32_t number, uint32_t t, uint32_t speed) {
  const bool lean = number == 171;
  const uint32_t rpm = speed == 0 ? 800 : 900 + speed * 22;
  return {
      {3, lean ? 0x0201u : 0x0002u},
      {4, std::min<uint32_t>(255, 40 + speed)},
      {5, 40 + std::min<uint32_t>(90, 18 + t / 10)},
      {6, lean ? 150u : 129u},
      {7, lean ? 143u : 131u},
      {8, 126},
      {9, 133},
      {10, 95},
      {11, 35 + speed / 3},
      {12, rpm * 4},
      {13, speed},
  };
}

// A speed trace that sets off from 0, moves between cruising speeds and is
// back at 0 at the end.
std::vector<uint32_t> SpeedProfile(uint32_t duration, Rng& rng) {
  static constexpr uint32_t kTargets[] = {0, 30, 50, 60, 80, 100, 120};
  std::vector<uint32_t> v(duration + 1, 0);
  uint32_t cur = 0, target = 50, rate = 2, hold = 0;
  for (uint32_t t = 0; t <= duration; ++t) {
    const uint32_t remaining = duration - t;
    // Starts the final stop in time: at 2 per second, speed 60 needs 30 seconds, and this holds
    // from 32 seconds before the end. It stays true while slowing down and overrides the cruising
    // target.
    if (cur > 0 && remaining * 2 <= cur + 4) {
      target = 0;
      rate = 2;
    } else if (cur == target) {
      if (hold > 0) {
        --hold;
      } else {
        target = kTargets[rng.Below(7)];
        rate = 1 + rng.Below(3);
        hold = 20 + rng.Below(180);
      }
    }
    // Steps are cut off at the target, so cur == target is met exactly. Testing cur > rate keeps
    // the unsigned subtraction from wrapping.
    if (cur < target) cur = std::min(target, cur + rate);
    else if (cur > target) cur = cur > rate ? std::max(target, cur - rate) : target;
    v[t] = cur;
  }
  // A new target may be picked in the very last step and lift the speed off 0 again.
  v[duration] = 0;
  return v;
}

// Samples fall in a straight line to 0: speed 60 gives 60, 56, 53 and so on. The value 255 cannot
// be mistaken for a speed, since SpeedProfile stays at or below 120.
AccidentLogRecord AccidentAt(uint32_t stamp, uint32_t speed, bool missingSample) {
  AccidentLogRecord a{};
  a.timeStamp = stamp;
  // Oldest sample first; the last one is the impact.
  for (uint32_t k = 0; k < 20; ++k) a.speedSamples[k] = static_cast<uint8_t>(speed * (19 - k) / 19);
  if (missingSample) a.speedSamples[7] = 255;
  return a;
}

// Serves one Run per object. Without a sink, body_ and the record type list collect the whole log;
// with one, both stay empty and the trip, activity and trouble code lists are emptied after each
// day, which bounds memory on long runs.
class Generator {
 public:
  explicit Generator(const ScenarioOptions& options, RecordSink* sink = nullptr)
      : rng_(options.seed), sink_(sink) {
    sc_.options = options;
    config_ = InitialConfig();
  }

  void Run();
  Scenario& scenario() { return sc_; }
  const StreamedScenario& streamed() const { return streamed_; }
  LogBody& body() { return body_; }

 private:
  void Emit(uint8_t type, const std::vector<uint8_t>& payload) {
    if (sink_ != nullptr) {
      sink_->Record(type, payload.data(), payload.size());
      return;
    }
    body_.Append(type, payload.data(), payload.size());
    sc_.recordTypes.push_back(type);
  }
  // Streaming: counts what the day described, then lets it go.
  bool EndDay(uint32_t days) {
    if (sink_ == nullptr) return true;
    // Saved before the lists are cleared, because Run may need it for the fallback accident.
    if (!sc_.trips.empty() && streamed_.trips == 0) firstTripStart_ = sc_.trips.front().startStamp;
    streamed_.days = days;
    streamed_.trips += sc_.trips.size();
    streamed_.activities += sc_.activities.size();
    streamed_.troubleCodes += sc_.troubleCodes.size();
    sc_.trips.clear();
    sc_.activities.clear();
    sc_.troubleCodes.clear();
    return sink_->DayDone(days);
  }
  void Activity(uint8_t type, uint32_t stamp) {
    Emit(type, U32Payload(stamp));
    sc_.activities.push_back(ActivityEvent{type, stamp, {}, {}});
  }
  void ChangeConfiguration(uint32_t day, uint32_t stamp);
  void DriveTrip(uint32_t tripNo, bool firstOfDay);

  Rng rng_;
  RecordSink* sink_;
  StreamedScenario streamed_;
  uint32_t firstTripStart_ = 0;
  Scenario sc_;
  LogBody body_;
  ConfigBlock config_;
  uint32_t cursor_ = 0;
  uint32_t pidSet_ = 0;
  uint32_t flagSet_ = 0;
  bool highBands_ = false;
};

// Expects day >= 1 and cycles through four cases: day 1 changes the bands, day 2 the PIDs, day 3
// the flags, day 4 nothing, day 5 the bands again. The payload is the stamp, a zero word and the
// blocks before and after: 8 + 96 + 96 = 200 bytes.
void Generator::ChangeConfiguration(uint32_t day, uint32_t stamp) {
  const ConfigBlock before = config_;
  switch ((day - 1) % 4) {
    case 0:
      highBands_ = !highBands_;
      std::copy_n(highBands_ ? kBandsHigh : kBandsLow, 3, config_.speedBandsMph);
      break;
    case 1:
      pidSet_ = (pidSet_ + 1) % 3;
      std::copy_n(kPidSets[pidSet_], 5, config_.pids);
      break;
    case 2:
      flagSet_ = 1 - flagSet_;
      std::copy_n(kFlagSets[flagSet_], 5, config_.intervalFlags);
      break;
    default:
      break;  // written again unchanged
  }
  std::vector<uint8_t> payload = U32Payload(stamp, 0);
  const auto a = EncodeConfigBlock(before);
  const auto b = EncodeConfigBlock(config_);
  payload.insert(payload.end(), a.begin(), a.end());
  payload.insert(payload.end(), b.begin(), b.end());
  Emit(kRecordConfigurationChanged, payload);
  sc_.activities.push_back(ActivityEvent{kRecordConfigurationChanged, stamp, before, config_});
}

void Generator::DriveTrip(uint32_t tripNo, bool firstOfDay) {
  Activity(kRecordVehicleConnected, cursor_);
  cursor_ += 30;
  if (firstOfDay) {
    Activity(kRecordEmissionsChecked, cursor_);
    cursor_ += 15;
  }
  Trip trip{};
  trip.startStamp = cursor_;
  static constexpr char kVinPrefix[] = "TVSIMLOG";
  std::memcpy(trip.vin, kVinPrefix, 8);
  // The remainder fits the nine digits at positions 8 to 16, and vin[17] stays 0 as terminator.
  // Seed 42 gives TVSIMLOG000000042.
  uint32_t serial = sc_.options.seed % 1000000000u;
  for (int i = 16; i >= 8; --i, serial /= 10) trip.vin[i] = static_cast<uint8_t>('0' + serial % 10);
  trip.mode = static_cast<int32_t>(tripNo % 3);
  for (int c = 0; c < 5; ++c) {
    trip.pids[c] = config_.pids[c];
    trip.intervalFlags[c] = config_.intervalFlags[c];
    trip.channelFlags[c] = config_.pids[c] != kPidNone ? 1 : 0;
  }
  std::copy_n(config_.speedBandsMph, 3, trip.speedBandsMph);
  std::copy_n(config_.brakeThresholds, 2, trip.brakeThresholds);
  std::copy_n(config_.accelThresholds, 2, trip.accelThresholds);

  // Fixed layout: stamp at 0, VIN at 4, mode at 24, PIDs at 28, interval flags at 48, channel
  // flags at 68, doubles from 80 to 136. The two resize calls fill the gaps after the VIN and the
  // channel flags with zeros; without them the later fields would shift.
  std::vector<uint8_t> start = U32Payload(trip.startStamp);
  start.insert(start.end(), trip.vin, trip.vin + 18);
  start.resize(24, 0);
  AppendU32(start, static_cast<uint32_t>(trip.mode));
  for (uint32_t pid : trip.pids) AppendU32(start, pid);
  for (uint32_t flag : trip.intervalFlags) AppendU32(start, flag);
  start.insert(start.end(), trip.channelFlags, trip.channelFlags + 5);
  start.resize(80, 0);
  for (double d : trip.speedBandsMph) AppendF64(start, d);
  for (double d : trip.brakeThresholds) AppendF64(start, d);
  for (double d : trip.accelThresholds) AppendF64(start, d);
  Emit(kRecordTripStart, start);

  // Trips 5, 16, 27 and so on. They return before any random draw and get no samples, events,
  // trouble code or accident.
  const bool empty = tripNo % 11 == 5;
  if (empty) {
    // The engine was started and stopped before the first sample.
    trip.endStamp = trip.startStamp + 3;
    Emit(kRecordTripEnd, U32Payload(trip.endStamp));
    Activity(kRecordVehicleDisconnected, trip.endStamp + 20);
    cursor_ = trip.endStamp + 20;
    sc_.trips.push_back(std::move(trip));
    return;
  }

  // At least 720 seconds, as scale is at least 1; the unsigned subtraction duration - 60 below
  // relies on that.
  const uint32_t duration = (12 + rng_.Below(30)) * 60 * sc_.options.scale;
  const std::vector<uint32_t> speed = SpeedProfile(duration, rng_);
  // The position this trip will take when it is pushed at the end. When streaming it counts within
  // the day.
  const size_t tripIndex = sc_.trips.size();

  // Event times, distinct and sorted.
  const uint32_t eventCount = (1 + rng_.Below(4)) * sc_.options.scale;
  std::vector<uint32_t> eventTimes;
  for (uint32_t i = 0; i < eventCount; ++i) eventTimes.push_back(30 + rng_.Below(duration - 60));
  std::sort(eventTimes.begin(), eventTimes.end());
  // Equal times collapse, so there may be fewer events than eventCount.
  eventTimes.erase(std::unique(eventTimes.begin(), eventTimes.end()), eventTimes.end());
  std::vector<uint8_t> eventTypes;
  for (size_t i = 0; i < eventTimes.size(); ++i) {
    const uint32_t r = rng_.Below(10);
    eventTypes.push_back(r < 5 ? kRecordHardBrake
                         : r < 7 ? kRecordExtremeBrake
                         : r < 9 ? kRecordHardAccel : kRecordExtremeAccel);
  }

  const bool hasTrouble = tripNo % 3 == 1;
  // Drawn whether or not the trip has trouble, and always below duration, so the sample loop is
  // sure to reach it. Trips 1, 4 and 7 take the numbers 301, 171 and 420.
  const uint32_t troubleTime = duration / 2 + rng_.Below(duration / 4);
  const uint32_t troubleNumber = kTroubleNumbers[(tripNo / 3) % std::size(kTroubleNumbers)];
  const bool gapBurst = tripNo % 4 == 1;
  const uint32_t burstStart = duration / 4;

  uint32_t intervals[5];
  for (int c = 0; c < 5; ++c) {
    intervals[c] = trip.pids[c] == kPidNone ? 0 : IntervalSecondsOfFlag(trip.intervalFlags[c]);
  }
  uint32_t channel0Samples = 0;
  size_t nextEvent = 0;
  for (uint32_t t = 0; t < duration; ++t) {
    for (int c = 0; c < 5; ++c) {
      // The zero test must come first, as it also guards the modulo.
      if (intervals[c] == 0 || t % intervals[c] != 0) continue;
      // Within the 60-second burst the condition short-circuits without a draw; elsewhere one
      // sample in 50 is lost on average.
      const bool gap = (gapBurst && t >= burstStart && t < burstStart + 60) || rng_.Below(50) == 0;
      if (gap) {
        Emit(kRecordSampleGap, U32Payload(trip.pids[c]));
        ++trip.gapCounts[c];
      } else {
        const uint32_t raw = RawValue(trip.pids[c], t, speed[t], rng_);
        Emit(kRecordSample, U32Payload(trip.pids[c], raw));
        trip.samples[c].push_back(raw);
        if (c == 0) ++channel0Samples;
      }
    }
    // The times are sorted, so one index is enough. Samples of the same second are written first,
    // so channel0Samples already includes them and places the event within the channel 0 series.
    while (nextEvent < eventTimes.size() && eventTimes[nextEvent] == t) {
      const uint8_t type = eventTypes[nextEvent];
      Emit(type, U32Payload(trip.startStamp + t));
      Emit(kRecordEventSpeed, U32Payload(speed[t]));
      trip.speedEvents.push_back(SpeedEvent{type, trip.startStamp + t, speed[t], channel0Samples});
      ++nextEvent;
    }
    if (hasTrouble && t == troubleTime) {
      TroubleCode code{};
      code.stamp = trip.startStamp + t;
      code.number = troubleNumber;
      code.hasFreezeFrame = troubleNumber != 420;
      code.tripIndex = tripIndex;
      Emit(kRecordTroubleCode, U32Payload(code.stamp, code.number));
      if (code.hasFreezeFrame) {
        code.freezeFrame = FreezeFrameFor(code.number, t, speed[t]);
        Emit(kRecordFreezeFrameHeader, U32Payload(code.number));
        for (const FreezeFrameItem& item : code.freezeFrame) {
          Emit(kRecordFreezeFrameItem, U32Payload(item.pid, item.raw));
        }
      }
      sc_.troubleCodes.push_back(std::move(code));
    }
  }

  // Accidents go to the accident areas only, never into the log.
  const bool accident1 = tripNo % 4 == 2;
  const bool accident2 = tripNo % 5 == 3;
  if (accident1 || accident2) {
    uint32_t ta = duration / 3;
    while (ta + 1 < duration && speed[ta] < 30) ++ta;
    const AccidentLogRecord a = AccidentAt(trip.startStamp + ta, speed[ta], accident2);
    (accident1 ? sc_.accidentArea1 : sc_.accidentArea2).push_back(a);
  }

  trip.endStamp = trip.startStamp + duration;
  // On trips 3, 10, 17 and so on the disconnect record alone closes the trip: no maximum speed,
  // trip end or separate disconnect record follows.
  trip.closedByDisconnect = tripNo % 7 == 3;
  if (trip.closedByDisconnect) {
    Emit(kRecordDisconnectedInTrip, U32Payload(trip.endStamp));
    sc_.activities.push_back(ActivityEvent{kRecordDisconnectedInTrip, trip.endStamp, {}, {}});
    cursor_ = trip.endStamp;
  } else {
    const uint32_t top = *std::max_element(speed.begin(), speed.end());
    // These trips write two maxima, the lower first: a top speed of 100 gives 93, then 100.
    if (tripNo % 5 == 2) trip.maxSpeedRecords.push_back(top > 7 ? top - 7 : 0);
    trip.maxSpeedRecords.push_back(top);
    for (uint32_t s : trip.maxSpeedRecords) Emit(kRecordTripMaxSpeed, U32Payload(s));
    Emit(kRecordTripEnd, U32Payload(trip.endStamp));
    Activity(kRecordVehicleDisconnected, trip.endStamp + 20);
    cursor_ = trip.endStamp + 20;
  }
  sc_.trips.push_back(std::move(trip));
}

void Generator::Run() {
  const uint32_t days = std::max<uint32_t>(1, sc_.options.days);
  // Stored back because DriveTrip multiplies by it, and 0 would make the duration 0.
  sc_.options.scale = std::max<uint32_t>(1, sc_.options.scale);
  cursor_ = kScenarioBase + 7 * 3600;
  Activity(kRecordLoggerCleared, cursor_);
  cursor_ += 60;
  Activity(kRecordPcConnected, cursor_);
  cursor_ += 5;
  Activity(kRecordClockChanged, cursor_);
  cursor_ += 60;
  uint32_t tripNo = 0;
  for (uint32_t d = 0; d < days; ++d) {
    // Between 7 and 8 hours into the day, unless the previous day's trips ran later; the maximum
    // keeps stamps from going backwards.
    cursor_ = std::max(cursor_, kScenarioBase + d * 86400u + 7 * 3600 + rng_.Below(3600));
    if (d >= 1) {
      Activity(kRecordPcConnected, cursor_);
      cursor_ += 10;
      Activity(kRecordLogsDownloaded, cursor_);
      cursor_ += 10;
      ChangeConfiguration(d, cursor_);
      cursor_ += 10;
      if (d % 3 == 2) {
        Activity(kRecordClockChanged, cursor_);
        cursor_ += 30;
      }
    }
    if (d == 1) {
      Emit(kForeignRecordType, std::vector<uint8_t>(6, 0x5A));
      sc_.otherRecords.push_back(OtherRecord{kForeignRecordType, 6});
    }
    const uint32_t trips = 2 + rng_.Below(3);
    // tripNo runs on across days, so the patterns based on its remainders span the whole history.
    for (uint32_t k = 0; k < trips; ++k, ++tripNo) {
      DriveTrip(tripNo, k == 0);
      cursor_ += 20 * 60 + rng_.Below(3 * 3600);
    }
    if (d == 0) {
      Emit(kRecordReserved, {});
      sc_.otherRecords.push_back(OtherRecord{kRecordReserved, 0});
    }
    if (!EndDay(d + 1)) break;
  }
  // Happens when only trips 0 and 1 were driven, since trip 2 is the first to fill area 1. It also
  // makes the front() below valid. When streaming, the trip list is already cleared, hence the
  // saved stamp.
  if (sc_.accidentArea1.empty()) {
    const uint32_t firstStart = sink_ != nullptr ? firstTripStart_ : sc_.trips.front().startStamp;
    sc_.accidentArea1.push_back(AccidentAt(firstStart + 60, 40, false));
  }
  sc_.sharedAccident = sc_.accidentArea1.front();
  sc_.accidentArea2.push_back(sc_.sharedAccident);
  sc_.finalConfig = config_;
  streamed_.accidentArea1 = sc_.accidentArea1;
  streamed_.accidentArea2 = sc_.accidentArea2;
}

}  // namespace

// Seven doubles and ten 32-bit values make 7 * 8 + 10 * 4 = 96 bytes. A further field needs a
// larger array, or the copy would overrun it.
std::array<uint8_t, 96> EncodeConfigBlock(const ConfigBlock& block) {
  std::vector<uint8_t> out;
  for (double d : block.speedBandsMph) AppendF64(out, d);
  for (double d : block.brakeThresholds) AppendF64(out, d);
  for (double d : block.accelThresholds) AppendF64(out, d);
  for (uint32_t v : block.pids) AppendU32(out, v);
  for (uint32_t v : block.intervalFlags) AppendU32(out, v);
  std::array<uint8_t, 96> bytes{};
  std::copy(out.begin(), out.end(), bytes.begin());
  return bytes;
}

// Accepts single flags; a combination such as 3 gives 0, which DriveTrip treats as never sampled.
uint32_t IntervalSecondsOfFlag(uint32_t flag) {
  switch (flag) {
    case 1: return 5;
    case 2: return 10;
    case 4: return 20;
    case 8: return 30;
    case 16: return 60;
    case 32: return 1;
    default: return 0;
  }
}

size_t Scenario::CountOfType(uint8_t type) const {
  return static_cast<size_t>(std::count(recordTypes.begin(), recordTypes.end(), type));
}

std::vector<uint8_t> EncodedMemory::Bytes() const {
  std::vector<uint8_t> bytes = logImage;
  bytes.insert(bytes.end(), accidentArea1.begin(), accidentArea1.end());
  bytes.insert(bytes.end(), accidentArea2.begin(), accidentArea2.end());
  return bytes;
}

std::string EncodedMemory::HexText() const { return WriteHexText(Bytes()); }

Scenario GenerateScenario(const ScenarioOptions& options, Memory* memory) {
  Generator g(options);
  g.Run();
  Scenario& sc = g.scenario();
  memory->log = std::move(g.body());
  memory->areas[0] = sc.accidentArea1;
  memory->areas[1] = sc.accidentArea2;
  // sc is a reference into g, so without the move the whole scenario would be copied.
  return std::move(sc);
}

Scenario GenerateScenario(const ScenarioOptions& options, EncodedMemory* encoded) {
  Memory memory;
  Scenario sc = GenerateScenario(options, &memory);
  encoded->logImage = memory.log.Image();
  encoded->accidentArea1 = EncodeAccidentImage(memory.areas[0]);
  encoded->accidentArea2 = EncodeAccidentImage(memory.areas[1]);
  return sc;
}

StreamedScenario StreamScenario(const ScenarioOptions& options, RecordSink* sink) {
  Generator g(options, sink);
  g.Run();
  return g.streamed();
}

ScenarioOptions OptionsForHexSize(uint64_t hexBytes, uint32_t seed) {
  ScenarioOptions options;
  options.seed = seed;
  // One step per 20 million characters, so larger files get longer trips as well as more days:
  // 45000000 gives 3.
  options.scale = static_cast<uint32_t>(1 + hexBytes / 20000000u);
  auto hexSize = [&](uint32_t days) {
    ScenarioOptions probe = options;
    probe.days = days;
    Memory memory;
    GenerateScenario(probe, &memory);
    return static_cast<double>(HexTextSize(MemoryBytes(memory).size()));
  };
  const double one = hexSize(1);
  // Fits a line through the sizes for one and five days. If one day takes 100000 and each further
  // day 90000, a target of 1000000 gives 10 + 1 = 11 days.
  const double perDay = (hexSize(5) - one) / 4.0;
  const double days = std::round((static_cast<double>(hexBytes) - one) / perDay) + 1.0;
  // Catches small or negative estimates before the conversion to unsigned.
  options.days = days < 1.0 ? 1u : static_cast<uint32_t>(days);
  // Days differ in their trips; one proportional step evens that out.
  if (options.days > 5) {
    // Builds the estimated scenario in full, so this costs about the target size in time and
    // memory. A result 10 percent too small turns 11 days into 12.
    const double ratio = static_cast<double>(hexBytes) / hexSize(options.days);
    options.days = static_cast<uint32_t>(std::max(1.0, std::round(options.days * ratio)));
  }
  return options;
}

}  // namespace tv::sim
