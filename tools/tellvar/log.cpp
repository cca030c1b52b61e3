/*
 * Reads a log through the SDK's exported functions into the tool's own types, with texts in UTF-8
 * and times as stamps. OpenLog takes the counts and unit texts; the Read functions that take a Log
 * then fetch by index, from `log.records` when it is set and from the SDK otherwise. Refused and
 * Count end the reading with a ToolError when the SDK's answers do not fit its counts. The time
 * functions build on LocalReadings, which finds the instants a local time can mean on this host,
 * and IsoOffsetText caches their offsets by the hour.
 */
#include "log.h"

#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "civil.h"
#include "os.h"
#include "text.h"

namespace tellvar {
namespace {

using CountFn = int32_t(TVSDK_CALL*)(int32_t);
using PointFn = TvBool(TVSDK_CALL*)(int32_t, int32_t, SpeedRecord*);

struct SpeedEventExports {
  CountFn count;
  PointFn get;
};

// Indexed by event kind. The order must be that of SpeedEventKindKey and SpeedEventKindLabel, or
// events would be reported under another kind's name.
const SpeedEventExports kSpeedEventExports[kSpeedEventKinds] = {
    {GetNumHardBrakeSpeedRecs, GetHardBrakeSpeedRecord},
    {GetNumExtremeBrakeSpeedRecs, GetExtremeBrakeSpeedRecord},
    {GetNumHardAccelSpeedRecs, GetHardAccelSpeedRecord},
    {GetNumExtremeAccelSpeedRecs, GetExtremeAccelSpeedRecord},
};

// Strips spaces only, not tabs or line ends; a text of nothing but spaces becomes empty.
std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// For an index below the SDK's own count. Leaving the record out would make a report that looks
// complete, so the reading stops instead.
[[noreturn]] void Refused(const std::string& what) {
  throw ToolError("the SDK refused to give " + what + " that its count includes; the log was not read");
}

// Zero is a valid count and passes; only a negative one is an error.
int32_t Count(int32_t count, const std::string& what) {
  if (count < 0) throw ToolError("the SDK gave no count of " + what);
  return count;
}

}  // namespace

// `kind` is not checked: it must be from 0 to kSpeedEventKinds - 1.
const char* SpeedEventKindKey(int kind) {
  static const char* const keys[] = {"hardBrake", "extremeBrake", "hardAccel", "extremeAccel"};
  return keys[kind];
}

const char* SpeedEventKindLabel(int kind) {
  static const char* const labels[] = {"Hard brake", "Extreme brake", "Hard acceleration",
                                       "Extreme acceleration"};
  return labels[kind];
}

bool IsPlaceholder(const std::string& text) { return text == "-----"; }
// An exact comparison, so test a value before doing arithmetic on it: the result would no longer
// match.
bool IsNoData(double value) { return value == TVSDK_NO_DATA_VALUE; }

Stamp MakeStamp(const DateTimeFields& fields, const DateStyle& style) {
  // A log's stamps come in runs of one day and often of one minute, and the
  // texts are of the date and of the hour and minute alone: the last of each
  // is kept rather than made again.
  struct Last {
    bool made = false;
    int32_t key[4] = {};
    std::string text;
    std::string padded;
    bool Holds(const int32_t (&k)[4]) const { return made && std::equal(k, k + 4, key); }
  };
  // Each thread has its own pair, so stamps can be made on several threads without a lock.
  thread_local Last lastDate;
  thread_local Last lastTime;
  // GetDateStr and GetTimeStr do no range check: leave room for any field.
  const int32_t dateKey[4] = {fields.year, fields.month, fields.day, style.order};
  // The style is part of the key, since the same day reads differently in another order.
  if (!lastDate.Holds(dateKey)) {
    char date[64] = {};
    GetDateStr(&fields, date, style.order);
    lastDate.text = Trimmed(Utf8FromCp1252(date, sizeof date));
    std::copy(dateKey, dateKey + 4, lastDate.key);
    lastDate.made = true;
  }
  // Seconds are left out because the text does not show them: 10:15:02 and 10:15:58 share one
  // entry. The last 0 only fills the fourth place that Holds compares.
  const int32_t timeKey[4] = {fields.hour, fields.minute, style.clock, 0};
  if (!lastTime.Holds(timeKey)) {
    char time[64] = {};
    GetTimeStr(&fields, time, style.clock);
    // The text is kept as the SDK laid it out, beside the trimmed one, because a stamp offers
    // both.
    lastTime.padded = Utf8FromCp1252(time, sizeof time);
    lastTime.text = Trimmed(lastTime.padded);
    std::copy(timeKey, timeKey + 4, lastTime.key);
    lastTime.made = true;
  }
  Stamp stamp;
  stamp.fields = fields;
  stamp.date = lastDate.text;
  stamp.paddedTime = lastTime.padded;
  stamp.time = lastTime.text;
  return stamp;
}

std::string IsoText(const DateTimeFields& f) {
  // Each field is checked by itself, so a day is held to 31 whatever the month. The checks also
  // keep put() right, as it relies on values that are not negative and fit their digits.
  if (f.year < 0 || f.year > 9999 || f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 ||
      f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 || f.second < 0 || f.second > 60) {
    return "";
  }
  // By hand rather than by printf: a report formats every stamp of a log.
  char text[19];
  // Fills from the last digit backwards: put(5, 9, 2) writes '9' at 6 and then '0' at 5. No
  // terminator is written; the string is built from the array's 19 bytes.
  const auto put = [&text](size_t at, int value, int digits) {
    for (int d = digits - 1; d >= 0; --d, value /= 10) {
      text[at + d] = static_cast<char>('0' + value % 10);
    }
  };
  put(0, f.year, 4);
  text[4] = '-';
  put(5, f.month, 2);
  text[7] = '-';
  put(8, f.day, 2);
  text[10] = 'T';
  put(11, f.hour, 2);
  text[13] = ':';
  put(14, f.minute, 2);
  text[16] = ':';
  put(17, f.second, 2);
  return std::string(text, sizeof text);
}

namespace {

// The host's UTC offset at instant `t`, in seconds, and whether summer time
// is in force; false when the host cannot convert it.
bool OffsetAt(int64_t t, int64_t* offset, bool* dst) {
  std::tm local{};
  if (!LocalTimeOf(t, &local)) return false;
  // Reads the local clock as if it were UTC; its distance from `t` is the offset. At t = 0 in a
  // zone one hour ahead the clock shows 01:00, which gives 3600 - 0 = 3600. tm counts years from
  // 1900 and months from 0, hence the additions.
  const int64_t asUtc =
      DaysFromCivil(local.tm_year + int64_t{1900}, local.tm_mon + 1, local.tm_mday) * 86400 +
      local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  *offset = asUtc - t;
  *dst = local.tm_isdst > 0;
  return true;
}

// "+01:00"; false for an offset no zone has.
bool OffsetText(int64_t offset, char (&text)[8]) {
  // Only whole minutes under a day can be written this way. For example -19800 is 330 minutes with
  // a minus sign, giving "-05:30". `text` is left alone on failure.
  if (offset % 60 != 0 || offset <= -86400 || offset >= 86400) return false;
  const int64_t minutes = (offset < 0 ? -offset : offset) / 60;
  std::snprintf(text, sizeof text, "%c%02d:%02d", offset < 0 ? '-' : '+',
                static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
  return true;
}

// The host's UTC offset at local time `f` as "+01:00"; false when the host
// cannot place it.
bool ComputeOffset(const DateTimeFields& f, char (&text)[8]) {
  // `before` has a value whenever the count is not negative, so the skipped case below can rely on
  // it.
  LocalReading readings[2];
  int64_t before = 0;
  const int count = LocalReadings(f, readings, &before);
  if (count < 0) return false;
  // A skipped time: the offset from before the change; a repeated one: its first.
  return OffsetText(count == 0 ? before : readings[0].offset, text);
}

}  // namespace

// Takes the fields as UTC whatever zone they were recorded in: 1970-01-02 00:01:05 gives 86465.
// Fields are not range-checked.
int64_t UtcSeconds(const DateTimeFields& f) {
  return DaysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

// Returns how many instants the local time stands for: 1 normally, 0 when the clock skipped it, 2
// when the clock showed it twice, and -1 when the host cannot convert the days around it. Only
// that many entries of `readings` are filled. `offsetBefore` may be null.
int LocalReadings(const DateTimeFields& f, LocalReading readings[2], int64_t* offsetBefore) {
  // The offsets a day either side bound what `f` can mean: no zone changes
  // twice within two days.
  const int64_t local = UtcSeconds(f);
  int64_t before = 0, after = 0;
  bool dst = false;
  if (!OffsetAt(local - 86400, &before, &dst) || !OffsetAt(local + 86400, &after, &dst)) return -1;
  if (offsetBefore != nullptr) *offsetBefore = before;
  int count = 0;
  // An offset counts only if the instant it leads to really has that offset. Take a clock going
  // from 02:00 (+01:00) to 03:00 (+02:00), at 01:00 UTC. For 02:30 the first offset gives 01:30
  // UTC, already at +02:00, and the second gives 00:30 UTC, still at +01:00; both fail, so the
  // time was skipped.
  for (const int64_t offset : {before, after}) {
    // On a day without a change both offsets are equal, and the one reading must not be counted
    // twice.
    if (count == 1 && offset == readings[0].offset) continue;
    int64_t check = 0;
    if (OffsetAt(local - offset, &check, &dst) && check == offset) {
      readings[count++] = {local - offset, offset, dst};
    }
  }
  // The earlier instant goes first; ComputeOffset relies on this when it takes readings[0] for a
  // repeated time.
  if (count == 2 && readings[1].instant < readings[0].instant) std::swap(readings[0], readings[1]);
  return count;
}

std::string OffsetName(int64_t offset) {
  char text[8] = "";
  return OffsetText(offset, text) ? std::string("UTC") + text : "UTC?";
}

std::string IsoOffsetText(const DateTimeFields& f) {
  std::string iso = IsoText(f);
  // Second 60 passes IsoText but gets no offset; the hour below is taken to end at second 59.
  if (iso.empty() || f.second > 59) return "";
  // A log has stamps by the hundred thousand and each offset costs four
  // conversions. An offset changes at most once in an hour: when the hour's
  // first and last second agree, so does all of it.
  struct Hour {
    int64_t key = -1;
    bool uniform = false;
    bool known = false;
    char offset[8] = "";
  };
  static Hour cache[256];
  // Months fit below 16, days below 32 and hours below 24, so each hour has its own key.
  // 2006-09-01 14h gives 24656678, which falls in slot 38. Keys are never negative here, so the
  // initial -1 matches none.
  const int64_t key = ((static_cast<int64_t>(f.year) * 16 + f.month) * 32 + f.day) * 24 + f.hour;
  Hour& hour = cache[static_cast<uint64_t>(key) % 256];
  // Two hours that share a slot simply replace each other, which costs a new computation but never
  // gives a wrong offset, since the full key is compared.
  if (hour.key != key) {
    DateTimeFields first = f, last = f;
    first.minute = first.second = 0;
    last.minute = last.second = 59;
    char lastOffset[8] = "";
    hour.key = key;
    hour.known = ComputeOffset(first, hour.offset);
    const bool lastKnown = ComputeOffset(last, lastOffset);
    hour.uniform = hour.known == lastKnown && std::strcmp(hour.offset, lastOffset) == 0;
  }
  // When the ends of the hour differ, the offset changes within it, and the stamp itself has to be
  // converted.
  if (hour.uniform) return hour.known ? iso + hour.offset : "";
  char offset[8] = "";
  return ComputeOffset(f, offset) ? iso + offset : "";
}

UnitTexts CurrentUnitTexts() {
  auto text = [](char* (TVSDK_CALL * getter)(char*)) {
    char buffer[64] = {};
    getter(buffer);
    return Utf8FromCp1252(buffer, sizeof buffer);
  };
  UnitTexts units;
  units.temperature = text(GetTempUnitStr);
  units.velocity = text(GetVelocityUnitStr);
  units.angularVelocity = text(GetAngleVelocityUnitStr);
  units.distance = text(GetDistanceUnitStr);
  units.voltage = text(GetVoltageUnitStr);
  units.acceleration = text(GetAccelerationUnitStr);
  units.massFlow = text(GetMassFlowUnitStr);
  units.pressure = text(GetPressureUnitStr);
  units.angle = text(GetAngleUnitStr);
  return units;
}

// Reads no records, only how many there are; callers loop up to these counts.
Log OpenLog(const DateStyle& style) {
  Log log;
  log.style = style;
  log.units = CurrentUnitTexts();
  log.trips = Count(GetNumTripRecs(), "trips");
  log.activity = Count(GetNumActivityRecs(), "activity entries");
  log.accidents = Count(GetNumAccidentRecs(), "accidents");
  log.troubleCodes = Count(GetNumDiagnosticRecs(), "trouble codes");
  return log;
}

// Leaves configuredCode and interval unset, as they come from the trip's record: ReadTrip fills
// them in.
std::array<Channel, 5> ReadChannels(int32_t t) {
  std::array<Channel, 5> channels;
  for (int32_t c = 0; c < 5; ++c) {
    Channel& channel = channels[c];
    channel.sampleCode = GetParameterCode(t, c);
    char name[128] = {};
    char units[64] = {};
    GetParameterNameByIndex(t, c, name);
    GetParameterUnitsByIndex(t, c, units);
    channel.name = Utf8FromCp1252(name, sizeof name);
    channel.units = Utf8FromCp1252(units, sizeof units);
    channel.sampleCount = Count(GetNumTripSamples(t, c), "samples of trip " + std::to_string(t + 1));
  }
  return channels;
}

std::array<Channel, 5> ReadChannels(const Log& log, int32_t t) {
  return log.records != nullptr ? log.records->ReadChannels(t) : ReadChannels(t);
}

Sample ReadSample(const Log& log, int32_t t, int32_t c, int32_t s) {
  return log.records != nullptr ? log.records->ReadSample(t, c, s) : ReadSample(t, c, s);
}

SpeedEventLists ReadSpeedEvents(const Log& log, int32_t t) {
  if (log.records != nullptr) return log.records->ReadSpeedEvents(log, t);
  SpeedEventLists events;
  for (int k = 0; k < kSpeedEventKinds; ++k) {
    // A trip without a series of a kind has no points of it.
    const int32_t points = kSpeedEventExports[k].count(t);
    // A negative count simply runs no loop here, where Count would throw.
    for (int32_t p = 0; p < points; ++p) {
      SpeedRecord record{};
      if (!kSpeedEventExports[k].get(t, p, &record)) {
        Refused(std::string(SpeedEventKindLabel(k)) + " point " + std::to_string(p) + " of trip " +
                std::to_string(t + 1));
      }
      events[k].push_back({MakeStamp(record.dateTime, log.style), record.speed});
    }
  }
  return events;
}

Trip ReadTrip(const Log& log, int32_t t, SpeedPoints events) {
  if (log.records != nullptr) return log.records->ReadTrip(log, t, events);
  const DateStyle& style = log.style;
  Trip trip;
  // GetTripRecord reads the whole of channel 0 for the speeds and distance:
  // once per trip and pass, not more.
  if (!GetTripRecord(t, &trip.record)) Refused("trip " + std::to_string(t + 1));
  trip.start = MakeStamp(trip.record.startTime, style);
  trip.end = MakeStamp(trip.record.endTime, style);
  // The field is decoded by its size, so a number that fills it without a terminator is not read
  // past its end.
  const auto* vin = reinterpret_cast<const char*>(trip.record.vin);
  trip.vin = Trimmed(Utf8FromCp1252(vin, sizeof trip.record.vin));
  trip.channels = ReadChannels(t);
  // Must follow ReadChannels, whose result replaces the whole array.
  for (int32_t c = 0; c < 5; ++c) {
    trip.channels[c].configuredCode = trip.record.paramCodes[c];
    trip.channels[c].interval = trip.record.intervals[c];
  }
  // Otherwise the lists stay empty, which then does not mean that the trip had no events.
  if (events == SpeedPoints::kRead) trip.speedEvents = ReadSpeedEvents(log, t);
  return trip;
}

Sample ReadSample(int32_t t, int32_t c, int32_t s) {
  SampleRecord record{};
  if (!GetSampleRecord(t, c, s, &record)) {
    Refused("sample " + std::to_string(s) + " of channel " + std::to_string(c) + " of trip " +
            std::to_string(t + 1));
  }
  return {record.code, record.timeOffset, record.value};
}

Activity ReadActivity(const Log& log, int32_t i) {
  if (log.records != nullptr) return log.records->ReadActivity(log, i);
  ActivityRecord record{};
  if (!GetActivityRecord(i, &record)) Refused("activity entry " + std::to_string(i));
  return {MakeStamp(record.dateTime, log.style), record.activityCode,
          Utf8FromCp1252(record.description, sizeof record.description)};
}

Accident ReadAccident(const Log& log, int32_t i) {
  if (log.records != nullptr) return log.records->ReadAccident(log, i);
  AccidentRecord record{};
  if (!GetAccidentRecord(i, &record)) Refused("accident " + std::to_string(i));
  Accident accident;
  accident.time = MakeStamp(record.dateTime, log.style);
  accident.maxSpeed = record.maxSpeed;
  // A byte copy: both arrays must have the same element type and length.
  std::memcpy(accident.speeds.data(), record.speeds, sizeof record.speeds);
  return accident;
}

TroubleCode ReadTroubleCode(const Log& log, int32_t i) {
  if (log.records != nullptr) return log.records->ReadTroubleCode(log, i);
  TroubleCode code;
  if (!GetTroubleCode(i, &code.number)) Refused("trouble code " + std::to_string(i));
  char text[32] = {};
  // A missing code or description does not stop the reading, unlike a missing number; the text
  // just stays empty.
  if (GetTroubleCodeStr(i, text)) code.code = Utf8FromCp1252(text, sizeof text);
  char description[256] = {};
  GetDiagnosticDescription(i, description);
  code.description = Utf8FromCp1252(description, sizeof description);
  // False also means "no freeze frame": the record then holds the time and texts.
  std::memset(&code.record, 0, sizeof code.record);
  // The result is not treated as a refusal. The record was cleared first because its time and fuel
  // system texts are used below whichever way this turns out.
  code.hasFreezeFrame = GetDiagnosticRecord(i, &code.record) != 0;
  code.time = MakeStamp(code.record.dateTime, log.style);
  code.fuelSystem1 =
      Utf8FromCp1252(code.record.fuelSystem1Status, sizeof code.record.fuelSystem1Status);
  code.fuelSystem2 =
      Utf8FromCp1252(code.record.fuelSystem2Status, sizeof code.record.fuelSystem2Status);
  return code;
}

std::string FuelStatusText(double storedValue) {
  // Has to come before the subtraction, after which the no-data value could not be recognized.
  // Stored values are one higher than what the SDK call takes: 3.0 is looked up as 2.0.
  if (IsNoData(storedValue)) return "";
  // GetFuelStatusStr needs 22 bytes; room for any two texts and the joiner.
  char text[64] = {};
  GetFuelStatusStr(storedValue - 1.0, text);
  return Utf8FromCp1252(text, sizeof text);
}

}  // namespace tellvar
