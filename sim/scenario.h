// Deterministic driving scenarios for the simulated logger. A scenario is
// generated from its options alone (same options, same bytes on every build)
// and comes back twice: as the encoded memory the logger would hold, and as a
// description complete enough to compute every expected SDK result without
// decoding the memory.
//
// Stream layout. Every record of the log is listed in `recordTypes`, in
// stream order. Around each trip the stream holds: type 0 (connected to
// vehicle), sometimes 22 (emission sensors checked), 7 (trip start), the
// trip's records in time order, then 18 (maximum speed, zero or more) and 8
// (trip end) followed by 1 (disconnected from vehicle) — or, for a trip cut
// off, 2 (disconnected during trip) alone. Within a trip, at each second the
// channels' sample (9) or gap (10) records come first in channel order, then
// speed events (each 11..14 directly followed by its 19), then trouble codes
// (15, its 16 header and 17 items directly after it when it has a freeze
// frame). Activity records between trips: 5 once at the start, and on later
// days 20 (connected to PC) with 6, 3 or 4 after it.
#ifndef TELLVAR_SIM_SCENARIO_H
#define TELLVAR_SIM_SCENARIO_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/TellvarDevice.h"
#include "sim/memory.h"

namespace tv::sim {

struct ScenarioOptions {
  uint32_t days = 3;   // driving days, each with 2 to 4 trips
  uint32_t seed = 1;   // varies trip counts, durations, values and events
  uint32_t scale = 1;  // multiplies trip durations, so samples and events
};

// Options whose memory file comes out near `hexBytes` characters (within a
// few per cent from about 1 MB up; small sizes get at least one day).
ScenarioOptions OptionsForHexSize(uint64_t hexBytes, uint32_t seed = 1);

// 2006-09-05 00:00:00 UTC; day d of a scenario starts at kScenarioBase + d * 86400.
inline constexpr uint32_t kScenarioBase = 1157414400u;

// A logger configuration as the type-3 record's 96-byte blocks hold it.
struct ConfigBlock {
  double speedBandsMph[3];
  double brakeThresholds[2];  // m/s^2
  double accelThresholds[2];  // m/s^2
  uint32_t pids[5];           // OBD-II PIDs of channels 0..4 (0xF9: none)
  uint32_t intervalFlags[5];  // 1, 2, 4, 8, 16 = 5, 10, 20, 30, 60 s; 32 = 1 s
};
std::array<uint8_t, 96> EncodeConfigBlock(const ConfigBlock& block);
// Seconds of an interval flag, 0 for none.
uint32_t IntervalSecondsOfFlag(uint32_t flag);

// A speed event record (11 hard brake, 12 extreme brake, 13 hard
// acceleration, 14 extreme acceleration) and the type-19 record after it.
// Types 11..14 carry a 4-byte payload (the stamp) that the SDK never sees.
struct SpeedEvent {
  uint8_t type;
  uint32_t stamp;
  uint32_t speedKph;               // payload of the type-19 record
  uint32_t channel0SamplesBefore;  // type-9 records of channel 0 earlier in the trip
};

struct FreezeFrameItem {
  uint32_t pid;  // 3..13, in this order
  uint32_t raw;
};

// A trouble code record (15). With a freeze frame it is directly followed by
// a header (16) carrying `number` and one item record (17) per element of
// `freezeFrame`; without one, by neither.
struct TroubleCode {
  uint32_t stamp;
  uint32_t number;  // e.g. 301 for P0301; every number is in the P0010..P0849 table
  bool hasFreezeFrame;
  std::vector<FreezeFrameItem> freezeFrame;
  size_t tripIndex;  // the trip during which it was recorded
};

// One trip: a type-7 record and what follows it up to its closing record.
struct Trip {
  uint32_t startStamp;
  uint32_t endStamp;     // stamp of the closing type-8 or type-2 record
  uint8_t vin[18];       // 17 characters and a NUL
  int32_t mode;          // 0..2
  uint32_t pids[5];
  uint32_t intervalFlags[5];
  uint8_t channelFlags[5];  // 1 for a channel with a PID other than 0xF9
  double speedBandsMph[3];
  double brakeThresholds[2];
  double accelThresholds[2];
  // Raw values of the type-9 records of each channel, in arrival order (every
  // PID is distinct within a configuration, so the channel is the PID's).
  std::vector<uint32_t> samples[5];
  uint32_t gapCounts[5];  // type-10 records per channel
  std::vector<SpeedEvent> speedEvents;  // in stream order
  std::vector<uint32_t> maxSpeedRecords;  // type-18 payloads in order; the last one counts
  bool closedByDisconnect;  // closed by type 2 instead of type 8
  // A trip may have no samples at all (a start and end seconds apart); such a
  // trip is closed by type 8.
};

struct ActivityEvent {
  uint8_t type;  // 0, 1, 2, 3, 4, 5, 6, 20 or 22
  uint32_t stamp;
  ConfigBlock before;  // type 3 only: first block of the payload
  ConfigBlock after;   // type 3 only: second block
};

// Records of types the SDK ignores (21, 40).
struct OtherRecord {
  uint8_t type;
  uint16_t payloadLength;
};

struct Scenario {
  ScenarioOptions options;
  std::vector<Trip> trips;                 // in stream order
  std::vector<ActivityEvent> activities;   // types 0..6, 20, 22 in stream order (2 included)
  std::vector<TroubleCode> troubleCodes;   // in stream order
  std::vector<OtherRecord> otherRecords;
  std::vector<AccidentLogRecord> accidentArea1;
  std::vector<AccidentLogRecord> accidentArea2;
  // The one accident that both areas hold, byte for byte (the first of area 1
  // and the last of area 2).
  AccidentLogRecord sharedAccident;
  std::vector<uint8_t> recordTypes;  // every log record, in stream order
  ConfigBlock finalConfig;           // the configuration in force at the end

  size_t CountOfType(uint8_t type) const;
};

struct EncodedMemory {
  std::vector<uint8_t> logImage;
  std::vector<uint8_t> accidentArea1;
  std::vector<uint8_t> accidentArea2;

  std::vector<uint8_t> Bytes() const;        // the three images back to back
  std::string HexText() const;               // the memory file
};

Scenario GenerateScenario(const ScenarioOptions& options, EncodedMemory* encoded);

// Takes a scenario's log records in stream order as they are generated.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void Record(uint8_t type, const uint8_t* payload, size_t length) = 0;
  // After each day's records, with the days done so far; false stops the
  // generation there.
  virtual bool DayDone(uint32_t days) { (void)days; return true; }
};

// What a streamed scenario held, without its records.
struct StreamedScenario {
  uint32_t days = 0;  // days generated (fewer when the sink stopped it)
  size_t trips = 0;
  size_t activities = 0;
  size_t troubleCodes = 0;
  std::vector<AccidentLogRecord> accidentArea1;
  std::vector<AccidentLogRecord> accidentArea2;
};

// The records of GenerateScenario's log, the same bytes in the same order,
// handed to `sink` instead of kept: at most one day's description is held,
// so a memory file of any size can be written in bounded memory.
StreamedScenario StreamScenario(const ScenarioOptions& options, RecordSink* sink);
// The same scenario as a logger memory (what the built-in demonstration uses).
Scenario GenerateScenario(const ScenarioOptions& options, Memory* memory);

}  // namespace tv::sim

#endif
