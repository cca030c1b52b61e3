// The decoded log as the SDK's exports give it, read a record at a time while
// a report is written: the stores already hold it, and a copy of millions of
// samples would double the memory of a report for nothing.
#ifndef TELLVAR_TOOL_LOG_H
#define TELLVAR_TOOL_LOG_H

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TellvarSDK.h"

namespace tellvar {

// A failure worth one line to the user; the tool exits non-zero.
class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message, int status = 1)
      : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// How dates and times are rendered: the SDK's GetDateStr order and GetTimeStr clock.
struct DateStyle {
  int32_t order = 4;  // 2 month/day/year, 3 day/month/year, 4 year/month/day
  int32_t clock = 1;  // 0 12-hour, 1 24-hour
};

struct Stamp {
  DateTimeFields fields{};
  std::string date;  // GetDateStr
  std::string time;  // GetTimeStr, leading blank removed
  std::string paddedTime;  // GetTimeStr as it is: " 9:05" lines up with "14:07"
};

struct Sample {
  int32_t code = -1;
  float timeOffset = 0;
  double value = 0;
};

struct Channel {
  int32_t configuredCode = -1;  // from the trip's configuration
  int32_t sampleCode = -1;      // GetParameterCode: the first sample's code
  int32_t interval = -1;
  std::string name;             // GetParameterNameByIndex, "-----" when none
  std::string units;            // GetParameterUnitsByIndex, "-----" when none
  int32_t sampleCount = 0;      // GetNumTripSamples; ReadSample gives each
};

enum class SpeedEventKind { kHardBrake, kExtremeBrake, kHardAccel, kExtremeAccel };
inline constexpr int kSpeedEventKinds = 4;
const char* SpeedEventKindKey(int kind);   // JSON and CSV: "hardBrake", ...
const char* SpeedEventKindLabel(int kind);  // text: "Hard brake", ...

struct SpeedPoint {
  Stamp time;
  double speed = 0;
};

using SpeedEventLists = std::array<std::vector<SpeedPoint>, kSpeedEventKinds>;

struct Trip {
  TripRecord record{};
  Stamp start;
  Stamp end;
  std::string vin;
  std::array<Channel, 5> channels;
  SpeedEventLists speedEvents;
};

struct Activity {
  Stamp time;
  int32_t code = 0;
  std::string description;
};

struct Accident {
  Stamp time;
  double maxSpeed = 0;
  std::array<double, 20> speeds{};  // sample 0 first; TVSDK_NO_DATA_VALUE where missing
};

struct TroubleCode {
  Stamp time;
  uint32_t number = 0;
  std::string code;         // empty when the number has no code text
  std::string description;  // "-----" when none
  bool hasFreezeFrame = false;
  DiagnosticRecord record{};
  std::string fuelSystem1;
  std::string fuelSystem2;
};

struct UnitTexts {
  std::string temperature, velocity, angularVelocity, distance, voltage, acceleration, massFlow,
      pressure, angle;
};

struct Log;
enum class SpeedPoints { kSkip, kRead };

// Where a report's records come from when they are not the SDK's stores (the
// archive rebuilds them from its database). Each reads one record as the
// functions below do.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual Trip ReadTrip(const Log& log, int32_t trip, SpeedPoints events) const = 0;
  virtual std::array<Channel, 5> ReadChannels(int32_t trip) const = 0;
  virtual SpeedEventLists ReadSpeedEvents(const Log& log, int32_t trip) const = 0;
  virtual Sample ReadSample(int32_t trip, int32_t channel, int32_t sample) const = 0;
  virtual Activity ReadActivity(const Log& log, int32_t index) const = 0;
  virtual Accident ReadAccident(const Log& log, int32_t index) const = 0;
  virtual TroubleCode ReadTroubleCode(const Log& log, int32_t index) const = 0;
};

// What a report needs to walk the stores: the counts, the unit texts and how
// stamps are rendered. Records are read when they are written.
struct Log {
  std::string sourceKind;  // "file" or "logger"
  std::string source;      // the path or the port name
  DateStyle style;
  UnitTexts units;
  int32_t trips = 0;
  int32_t activity = 0;
  int32_t accidents = 0;
  int32_t troubleCodes = 0;
  // Null: the SDK's stores. Not owned.
  const RecordSource* records = nullptr;
};

// The counts and units of what the stores hold, with the current unit selection.
Log OpenLog(const DateStyle& style);
// Each reads `log.records`, else the SDK's stores; ToolError when an export
// refuses an index its count allowed.
// Without its samples; without its speed events too unless asked.
Trip ReadTrip(const Log& log, int32_t trip, SpeedPoints events = SpeedPoints::kRead);
// A trip's parts alone, for a pass that needs no more: the channels without
// the trip record's configured code and interval (left -1), the speed events.
std::array<Channel, 5> ReadChannels(const Log& log, int32_t trip);
SpeedEventLists ReadSpeedEvents(const Log& log, int32_t trip);
Sample ReadSample(const Log& log, int32_t trip, int32_t channel, int32_t sample);
// The SDK's stores alone.
std::array<Channel, 5> ReadChannels(int32_t trip);
Sample ReadSample(int32_t trip, int32_t channel, int32_t sample);
Activity ReadActivity(const Log& log, int32_t index);
Accident ReadAccident(const Log& log, int32_t index);
TroubleCode ReadTroubleCode(const Log& log, int32_t index);

// Fuel-system-status samples (parameter code 11) are stored as the status
// bytes plus 1.0, the SDK's interface; the text is GetFuelStatusStr of the
// raw bytes. Empty for a missing value.
inline constexpr int32_t kFuelStatusCode = 11;
std::string FuelStatusText(double storedValue);

Stamp MakeStamp(const DateTimeFields& fields, const DateStyle& style);
UnitTexts CurrentUnitTexts();
// "2006-09-05T14:07:00", or "" for fields that make no date (the SDK's
// fallback for a stamp it could not convert).
std::string IsoText(const DateTimeFields& fields);
// The same local time with the host's UTC offset at that time,
// "2024-03-31T01:59:58+01:00", or "" when the fields make no date or the host
// cannot place it. A time that occurs twice (the hour repeated when summer
// time ends) takes the offset of its first occurrence; a time that does not
// occur (the hour skipped when it starts) the offset in force before the change.
std::string IsoOffsetText(const DateTimeFields& fields);

// Fields read as UTC, in seconds from 1970.
int64_t UtcSeconds(const DateTimeFields& fields);
// The instants (seconds from 1970) at which the host's clock shows local time
// `fields`: 0 for a time skipped when summer time starts, 2 for one repeated
// when it ends (the earlier first), -1 when the host cannot tell.
// `offsetBefore`, when given, is the offset in force a day earlier.
struct LocalReading {
  int64_t instant = 0;
  int64_t offset = 0;  // seconds east of UTC
  bool dst = false;
};
int LocalReadings(const DateTimeFields& fields, LocalReading readings[2], int64_t* offsetBefore);
// "UTC+01:00".
std::string OffsetName(int64_t offset);

// The SDK's placeholder for a missing name or description.
bool IsPlaceholder(const std::string& text);
bool IsNoData(double value);

}  // namespace tellvar

#endif
