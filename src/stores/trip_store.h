// Trips built from the stream: trip records, five sample channels per trip and
// the speed points of the four speed-event kinds.
#ifndef TVSDK_STORES_TRIP_STORE_H
#define TVSDK_STORES_TRIP_STORE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TellvarSDK.h"
#include "stores/log_store.h"

namespace tv {

enum class SpeedEventKind : uint32_t {
  kNone = 0,
  kHardBrake = kRecordHardBrake,
  kExtremeBrake = kRecordExtremeBrake,
  kHardAccel = kRecordHardAccel,
  kExtremeAccel = kRecordExtremeAccel,
};

constexpr int32_t kChannelCount = TVSDK_CHANNEL_COUNT;

// Samples of one trip's channel in arrival order. Only the delivered 32-bit
// value is kept per sample: every sample of a channel has the channel's code,
// the adjustment by code and the time offset are recomputed on each read.
struct SampleChannel {
  std::vector<uint32_t> raws;
  // The code the trip configured for the channel, the only one routed to it.
  int32_t code = -1;
  // Samples stamped when the trip closed, each i * step seconds after its
  // start; one that arrives after the close reads as offset 0.
  uint32_t timed = 0;
  double step = 0.0;

  // The sample as a record, its value raw but adjusted by code (every read
  // scales a copy); index below raws.size().
  SampleRecord Record(size_t index) const;
};

struct SampleChannelSet {
  SampleChannel channels[kChannelCount];
};

// Speed points of one trip for one event kind, placed on the trip's channel-0
// sample grid: a point's time is slotIndex * slotStep after the trip start.
struct SpeedEventSeries {
  std::vector<uint32_t> pointSpeeds;  // km/h
  std::vector<int32_t> slotIndexes;   // as long as pointSpeeds
  double slotStep = 0.0;              // 0.0 until the trip closes
  uint32_t tripStartTime = 0;
};

class TripStore : public LogStore {
 public:
  TripStore();
  ~TripStore() override;
  void Clear() override;
  // Types 7 to 14 and 18 change the store; 19 and every other type are ignored.
  void AddRecord(const LogRecordEntry* entry) override;
  // Number of closed trips.
  int32_t GetNumRecs() const override;

  // A type-2 record: closes the current trip as disconnected.
  void CloseOnDisconnect(const LogRecordEntry* entry);
  // A type-19 record paired with the event kind that preceded it.
  void AddSpeedPoint(SpeedEventKind kind, const LogRecordEntry* entry);

  // -1 for a channel outside 0 to 4, else its number of samples.
  static int32_t ChannelSampleCount(const SampleChannelSet& set, int32_t channel);
  static int32_t TotalSampleCount(const SampleChannelSet& set);
  // Length of a trip as hour, minute and second; all zero when either time
  // cannot be converted or the end lies before the start.
  static DateTimeFields TripDuration(const DateTimeFields& start, const DateTimeFields& end);

  // Closed trips, in closing order; a trip index is a position here.
  const std::vector<TripRecord>& Trips() const { return trips_; }
  const std::vector<SampleChannelSet>& ChannelSets() const { return channelSets_; }
  // One series per trip started and not discarded, the open trip's included;
  // null for kNone.
  const std::vector<SpeedEventSeries>* Series(SpeedEventKind kind) const;
  // Channels of the current (open or closed) trip, or null when there is none.
  const SampleChannelSet* CurrentChannels() const;

 private:
  enum class State { kNone, kOpen, kClosed };

  TripRecord* CurrentTrip();
  SampleChannelSet* CurrentChannelsMutable();
  std::vector<SpeedEventSeries>* SeriesMutable(SpeedEventKind kind);

  void StartTrip(const uint8_t* payload);
  void EndTrip(const uint8_t* payload);
  void AddSample(const uint8_t* payload);
  void AddGap(const uint8_t* payload);
  void CountEvent(SpeedEventKind kind);
  void SetMaxSpeed(const uint8_t* payload);
  void CloseCurrentTrip();
  void DiscardCurrentTrip();
  // First channel of the current trip configured for `code`, or -1.
  int32_t ChannelOfCode(int32_t code) const;
  void MapChannels(const TripRecord& trip);

  // Codes -1 (a PID the catalogue does not know) to 24, offset by one.
  static constexpr uint32_t kCodeSlots = 26;

  State state_ = State::kNone;
  // The open trip lives here; closing moves it to the back of the lists below.
  TripRecord openTrip_{};
  SampleChannelSet openChannels_;
  std::vector<TripRecord> trips_;
  std::vector<SampleChannelSet> channelSets_;
  std::vector<SpeedEventSeries> series_[4];  // hard brake, extreme brake, hard accel, extreme accel
  uint32_t gapCounts_[kChannelCount] = {};
  // Channel of each code for the current trip, set when the trip starts (a
  // closed current trip keeps the codes it was started with).
  int8_t channelOfCode_[kCodeSlots] = {};
};

}  // namespace tv

#endif
