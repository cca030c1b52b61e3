#include "stores/trip_store.h"

#include <cstring>
#include <utility>

#include "stores/catalogue.h"
#include "units/convert.h"
#include "units/datetime.h"
#include "units/units.h"

namespace tv {
namespace {

// Trip-start payload offsets.
constexpr size_t kStartVin = 4;
constexpr size_t kStartMode = 24;
constexpr size_t kStartPids = 28;
constexpr size_t kStartFlags = 48;
constexpr size_t kStartChannelFlags = 68;
constexpr size_t kStartSpeedBands = 80;
constexpr size_t kStartThresholds = 104;

constexpr int32_t kFirstOxygenSensorCode = 16;
constexpr int32_t kLastOxygenSensorCode = 23;

// Payloads are byte blocks of the device library, not aligned for us.
uint32_t ReadU32(const uint8_t* p, size_t offset) {
  uint32_t v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

int32_t ReadI32(const uint8_t* p, size_t offset) {
  int32_t v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

double ReadF64(const uint8_t* p, size_t offset) {
  double v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

const uint8_t* PayloadOf(const LogRecordEntry* entry) {
  return static_cast<const uint8_t*>(entry->payload);
}

int SeriesSlot(SpeedEventKind kind) {
  switch (kind) {
    case SpeedEventKind::kHardBrake: return 0;
    case SpeedEventKind::kExtremeBrake: return 1;
    case SpeedEventKind::kHardAccel: return 2;
    case SpeedEventKind::kExtremeAccel: return 3;
    default: return -1;
  }
}

// Signed length of the trip in seconds. Unlike TripDuration it has no guard:
// a failed conversion or an end before the start goes into the arithmetic.
double SignedTripSeconds(const TripRecord& trip) {
  return static_cast<double>(DateTimeFieldsToTime(trip.endTime) -
                             DateTimeFieldsToTime(trip.startTime));
}

// Room for one more element with geometric growth, so that a later push_back
// cannot fail; reserve(size() + 1) alone would reallocate on every trip.
template <class T>
void ReserveOneMore(std::vector<T>& list) {
  if (list.size() == list.capacity()) list.reserve(list.size() < 4 ? 8 : list.size() * 2);
}

}  // namespace

SampleRecord SampleChannel::Record(size_t index) const {
  const uint32_t raw = raws[index];
  SampleRecord sample{};
  sample.code = code;
  sample.value = static_cast<double>(raw);
  if (code == kFuelSystemStatusCode) {
    // Stored one above the logger's value.
    sample.value += 1.0;
  } else if (code >= kFirstOxygenSensorCode && code <= kLastOxygenSensorCode) {
    // Only the voltage byte counts; the upper bytes carry the sensor's trim.
    sample.value = static_cast<double>(raw & 0xFFu);
  }
  sample.timeOffset = index < timed ? static_cast<float>(static_cast<double>(index) * step) : 0.0f;
  return sample;
}

TripStore::TripStore() = default;

TripStore::~TripStore() { TripStore::Clear(); }

void TripStore::Clear() {
  LogStore::Clear();
  openTrip_ = TripRecord{};
  for (auto& channel : openChannels_.channels) channel = SampleChannel{};
  std::vector<TripRecord>().swap(trips_);
  std::vector<SampleChannelSet>().swap(channelSets_);
  for (auto& list : series_) std::vector<SpeedEventSeries>().swap(list);
  for (auto& gaps : gapCounts_) gaps = 0;
  state_ = State::kNone;
}

int32_t TripStore::GetNumRecs() const { return static_cast<int32_t>(trips_.size()); }

void TripStore::AddRecord(const LogRecordEntry* entry) {
  if (!entry) return;
  const uint8_t* payload = PayloadOf(entry);
  switch (entry->type) {
    case kRecordTripStart:
      if (payload) StartTrip(payload);
      break;
    case kRecordTripEnd:
      if (payload) EndTrip(payload);
      break;
    case kRecordSample:
      if (payload) AddSample(payload);
      break;
    case kRecordSampleGap:
      if (payload) AddGap(payload);
      break;
    case kRecordHardBrake:
    case kRecordExtremeBrake:
    case kRecordHardAccel:
    case kRecordExtremeAccel:
      // The event payload carries nothing this store reads.
      CountEvent(static_cast<SpeedEventKind>(entry->type));
      break;
    case kRecordTripMaxSpeed:
      if (payload) SetMaxSpeed(payload);
      break;
    default:
      break;
  }
}

void TripStore::CloseOnDisconnect(const LogRecordEntry* entry) {
  // A trip that is already closed keeps the end it was closed with.
  if (state_ != State::kOpen || !entry || !entry->payload) return;
  openTrip_.disconnected = 1;
  openTrip_.endTime = TimeToDateTimeFields(ReadU32(PayloadOf(entry), 0));
  openTrip_.duration = TripDuration(openTrip_.startTime, openTrip_.endTime);
  // Listed even without samples: the disconnect itself is worth showing.
  CloseCurrentTrip();
}

void TripStore::AddSpeedPoint(SpeedEventKind kind, const LogRecordEntry* entry) {
  std::vector<SpeedEventSeries>* list = SeriesMutable(kind);
  const SampleChannelSet* channels = CurrentChannels();
  if (!list || list->empty() || !channels || !entry || !entry->payload) return;
  SpeedEventSeries& series = list->back();
  const int32_t slot = ChannelSampleCount(*channels, 0);
  series.pointSpeeds.push_back(ReadU32(PayloadOf(entry), 0));
  try {
    series.slotIndexes.push_back(slot);
  } catch (...) {
    series.pointSpeeds.pop_back();  // the two lists stay the same length
    throw;
  }
}

int32_t TripStore::ChannelSampleCount(const SampleChannelSet& set, int32_t channel) {
  if (channel < 0 || channel >= kChannelCount) return -1;
  return static_cast<int32_t>(set.channels[channel].raws.size());
}

int32_t TripStore::TotalSampleCount(const SampleChannelSet& set) {
  int32_t total = 0;
  for (int32_t c = 0; c < kChannelCount; ++c) total += ChannelSampleCount(set, c);
  return total;
}

DateTimeFields TripStore::TripDuration(const DateTimeFields& start, const DateTimeFields& end) {
  DateTimeFields duration{};
  const int64_t t0 = DateTimeFieldsToTime(start);
  const int64_t t1 = DateTimeFieldsToTime(end);
  if (t0 == -1 || t1 == -1 || t1 < t0) return duration;
  const int64_t d = t1 - t0;
  duration.second = static_cast<int32_t>(d % 60);
  duration.minute = static_cast<int32_t>((d / 60) % 60);
  duration.hour = static_cast<int32_t>(d / 3600);
  return duration;
}

const std::vector<SpeedEventSeries>* TripStore::Series(SpeedEventKind kind) const {
  const int slot = SeriesSlot(kind);
  return slot < 0 ? nullptr : &series_[slot];
}

std::vector<SpeedEventSeries>* TripStore::SeriesMutable(SpeedEventKind kind) {
  const int slot = SeriesSlot(kind);
  return slot < 0 ? nullptr : &series_[slot];
}

const SampleChannelSet* TripStore::CurrentChannels() const {
  switch (state_) {
    case State::kOpen: return &openChannels_;
    case State::kClosed: return &channelSets_.back();
    default: return nullptr;
  }
}

SampleChannelSet* TripStore::CurrentChannelsMutable() {
  return const_cast<SampleChannelSet*>(CurrentChannels());
}

TripRecord* TripStore::CurrentTrip() {
  switch (state_) {
    case State::kOpen: return &openTrip_;
    case State::kClosed: return &trips_.back();
    default: return nullptr;
  }
}

int32_t TripStore::ChannelOfCode(int32_t code) const {
  const uint32_t slot = static_cast<uint32_t>(code + 1);
  return slot < kCodeSlots ? channelOfCode_[slot] : -1;
}

void TripStore::MapChannels(const TripRecord& trip) {
  for (int8_t& channel : channelOfCode_) channel = -1;
  // Backwards, so that the first channel configured for a code wins.
  for (int32_t c = kChannelCount; c-- > 0;) {
    const uint32_t slot = static_cast<uint32_t>(trip.paramCodes[c] + 1);
    if (slot < kCodeSlots) channelOfCode_[slot] = static_cast<int8_t>(c);
  }
}

void TripStore::StartTrip(const uint8_t* payload) {
  // Reserve first so that a failed allocation leaves the store as it was.
  for (auto& list : series_) ReserveOneMore(list);

  if (state_ == State::kOpen) DiscardCurrentTrip();

  TripRecord trip{};
  const uint32_t startStamp = ReadU32(payload, 0);
  trip.startTime = TimeToDateTimeFields(startStamp);
  std::memcpy(trip.vin, payload + kStartVin, sizeof trip.vin);
  const int32_t mode = ReadI32(payload, kStartMode);
  trip.mode = (mode >= 0 && mode <= 4) ? mode : -1;
  for (int32_t c = 0; c < kChannelCount; ++c) {
    trip.paramCodes[c] = ParameterCodeFromPid(ReadU32(payload, kStartPids + 4 * c));
    trip.intervals[c] = IntervalSecondsFromFlag(ReadU32(payload, kStartFlags + 4 * c));
  }
  std::memcpy(trip.channelFlags, payload + kStartChannelFlags, sizeof trip.channelFlags);
  // The logger reports its bands in MPH and its thresholds in m/s².
  for (int k = 0; k < 3; ++k) {
    trip.speedBands[k] = VelocityToKph(ReadF64(payload, kStartSpeedBands + 8 * k), unit::kMph);
  }
  for (int k = 0; k < 2; ++k) {
    trip.brakeThresholds[k] =
        AccelerationToG(ReadF64(payload, kStartThresholds + 8 * k), unit::kMetresPerSecondSquared);
    trip.accelThresholds[k] = AccelerationToG(ReadF64(payload, kStartThresholds + 16 + 8 * k),
                                              unit::kMetresPerSecondSquared);
  }

  openTrip_ = trip;
  MapChannels(openTrip_);
  for (int32_t c = 0; c < kChannelCount; ++c) {
    // A code reaches channel c only when it is the channel's own (the first
    // channel configured for it), so one code per channel covers every sample.
    SampleChannel& channel = openChannels_.channels[c];
    channel.raws.clear();
    channel.code = openTrip_.paramCodes[c];
  }
  for (auto& list : series_) {
    list.emplace_back();
    list.back().tripStartTime = startStamp;
  }
  for (auto& gaps : gapCounts_) gaps = 0;
  state_ = State::kOpen;
}

void TripStore::EndTrip(const uint8_t* payload) {
  // A second end for a trip that is already closed changes nothing.
  if (state_ != State::kOpen) return;
  openTrip_.endTime = TimeToDateTimeFields(ReadU32(payload, 0));
  openTrip_.duration = TripDuration(openTrip_.startTime, openTrip_.endTime);
  if (TotalSampleCount(openChannels_) > 0) {
    CloseCurrentTrip();
  } else {
    DiscardCurrentTrip();
  }
}

void TripStore::AddSample(const uint8_t* payload) {
  if (state_ == State::kNone) return;
  const int32_t channel = ChannelOfCode(ParameterCodeFromPid(ReadU32(payload, 0)));
  if (channel < 0) return;
  CurrentChannelsMutable()->channels[channel].raws.push_back(ReadU32(payload, 4));
}

void TripStore::AddGap(const uint8_t* payload) {
  if (state_ == State::kNone) return;
  const int32_t channel = ChannelOfCode(ParameterCodeFromPid(ReadU32(payload, 0)));
  if (channel >= 0) ++gapCounts_[channel];
}

void TripStore::CountEvent(SpeedEventKind kind) {
  TripRecord* trip = CurrentTrip();
  if (!trip) return;
  switch (kind) {
    case SpeedEventKind::kHardBrake: ++trip->hardBrakeCount; break;
    case SpeedEventKind::kExtremeBrake: ++trip->extremeBrakeCount; break;
    case SpeedEventKind::kHardAccel: ++trip->hardAccelCount; break;
    case SpeedEventKind::kExtremeAccel: ++trip->extremeAccelCount; break;
    default: break;
  }
}

void TripStore::SetMaxSpeed(const uint8_t* payload) {
  TripRecord* trip = CurrentTrip();
  if (trip) trip->maxSpeed = static_cast<double>(ReadU32(payload, 0));
}

void TripStore::CloseCurrentTrip() {
  // Everything that can fail comes before the first change.
  ReserveOneMore(trips_);
  ReserveOneMore(channelSets_);
  const double d = SignedTripSeconds(openTrip_);
  SampleChannelSet closed;
  for (int32_t c = 0; c < kChannelCount; ++c) {
    // An exact-size copy: a closed trip keeps no growth slack, and the open
    // trip's buffers are reused by the next trip.
    const SampleChannel& open = openChannels_.channels[c];
    SampleChannel& samples = closed.channels[c];
    samples.code = open.code;
    if (open.raws.empty()) continue;
    samples.raws.assign(open.raws.begin(), open.raws.end());
    samples.timed = static_cast<uint32_t>(open.raws.size());
    samples.step =
        d / static_cast<double>(static_cast<uint64_t>(gapCounts_[c]) + open.raws.size());
  }
  // Without a single channel-0 slot the step is 0.0, so the trip's speed
  // points read at its start time.
  const uint64_t slots0 = static_cast<uint64_t>(gapCounts_[0]) + closed.channels[0].raws.size();
  const double slotStep = slots0 == 0 ? 0.0 : d / static_cast<double>(slots0);
  for (auto& list : series_) {
    if (!list.empty()) list.back().slotStep = slotStep;
  }

  trips_.push_back(openTrip_);
  channelSets_.push_back(std::move(closed));
  for (auto& channel : openChannels_.channels) channel.raws.clear();
  state_ = State::kClosed;
}

void TripStore::DiscardCurrentTrip() {
  openTrip_ = TripRecord{};
  for (auto& channel : openChannels_.channels) channel.raws.clear();
  for (auto& list : series_) {
    if (!list.empty()) list.pop_back();
  }
  state_ = State::kNone;
}

}  // namespace tv
