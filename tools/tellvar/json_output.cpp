/*
 * Renders a whole log as one JSON document. JsonDocument drives a JsonWriter for the structure,
 * while the samples, by far the largest part, go as runs through a SampleOutput that calls
 * SampleObjects. Both write to the same stream, so the order of calls is the order of the text.
 * Trips and the other records are read one at a time as their turn comes. Values the SDK marks as
 * missing become null on the way.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "json_writer.h"
#include "output.h"
#include "parallel_output.h"

namespace tellvar {
namespace {

// For measured values, where the no-data value must not pass for a reading. NaN and infinities are
// not missing: they go on to Double, which writes them as strings.
void Number(JsonWriter& w, double value) {
  if (IsNoData(value)) {
    w.Null();
  } else {
    w.Double(value);
  }
}

// The SDK's "-----" and an empty text both mean there is nothing to tell, so readers of the JSON
// have just null to test for.
void Text(JsonWriter& w, const std::string& text) {
  if (IsPlaceholder(text) || text.empty()) {
    w.Null();
  } else {
    w.String(text);
  }
}

// "iso" is null when a field is out of range. "isoOffset" is also null when the host cannot place
// the local time, or when the second is 60. The raw fields are written regardless, so an odd stamp
// can still be examined.
void Time(JsonWriter& w, const Stamp& s) {
  w.BeginObject();
  const std::string iso = IsoText(s.fields);
  if (iso.empty()) {
    w.Key("iso").Null();
  } else {
    w.Key("iso").String(iso);
  }
  const std::string zoned = IsoOffsetText(s.fields);
  if (zoned.empty()) {
    w.Key("isoOffset").Null();
  } else {
    w.Key("isoOffset").String(zoned);
  }
  w.Key("date").String(s.date);
  w.Key("time").String(s.time);
  w.Key("fields").BeginObject();
  w.Key("year").Integer(s.fields.year);
  w.Key("month").Integer(s.fields.month);
  w.Key("day").Integer(s.fields.day);
  w.Key("hour").Integer(s.fields.hour);
  w.Key("minute").Integer(s.fields.minute);
  w.Key("second").Integer(s.fields.second);
  w.EndObject();
  w.EndObject();
}

void Units(JsonWriter& w, const UnitTexts& u) {
  w.BeginObject();
  w.Key("temperature").String(u.temperature);
  w.Key("velocity").String(u.velocity);
  w.Key("angularVelocity").String(u.angularVelocity);
  w.Key("distance").String(u.distance);
  w.Key("voltage").String(u.voltage);
  w.Key("acceleration").String(u.acceleration);
  w.Key("massFlow").String(u.massFlow);
  w.Key("pressure").String(u.pressure);
  w.Key("angle").String(u.angle);
  w.EndObject();
}

// Unlike Number, this does not turn the no-data value into null.
void Doubles(JsonWriter& w, const double* values, size_t count) {
  w.BeginArray();
  for (size_t i = 0; i < count; ++i) w.Double(values[i]);
  w.EndArray();
}

// One run of a channel's sample objects, millions of them alike: their fixed
// text is made once per run from the run's indentations (lead: the members',
// middle: the objects') and each object is written into one claimed stretch.
void SampleObjects(const SampleRun& run, const Sample* samples, size_t count,
                   const std::string* statuses, OutputBuffer* out) {
  // One cache per thread, kept from run to run, so the cache needs no lock. The reference finds
  // the thread's instance once rather than for each number.
  static thread_local NumberTextCache cache;
  NumberTextCache& numbers = cache;
  const std::string& inner = run.lead;
  const std::string& outer = run.middle;
  const Piece separator(",\n" + outer);
  const Piece code("{\n" + inner + "\"code\": ");
  const Piece timeOffset(",\n" + inner + "\"timeOffset\": ");
  const Piece value(",\n" + inner + "\"value\": ");
  const Piece status(",\n" + inner + "\"status\": ");
  const Piece close("\n" + outer + "}");
  // The most one object can take before its first commit: the fixed texts, 24 bytes for the code
  // and two numbers. Either the close or the status key comes last, never both, hence the larger
  // of the two. A new piece in the object must be added here too, or writing would run past the
  // claimed bytes.
  const size_t room = separator.size() + code.size() + timeOffset.size() + value.size() +
                      std::max(close.size(), status.size()) + 24 + 2 * JsonWriter::kDoubleRoom +
                      Piece::kRoom;
  auto put = [](char* at, const Piece& piece) { return piece.Put(at); };
  // Counts from the run's first index, not from 0: a run that starts at sample 5000 needs a
  // separator before its first object, and the run that starts at 0 does not.
  int32_t i = run.first;
  for (const Sample* s = samples; s != samples + count; ++s, ++i) {
    char* at = out->Claim(room);
    // The writer placed the first element; the others follow a separator.
    if (i > 0) at = put(at, separator);
    at = put(at, code);
    at = std::to_chars(at, at + 24, s->code).ptr;
    at = put(at, timeOffset);
    // Written as a floating-point number, so an offset of 20 appears as 20.0.
    at = JsonWriter::FormatDouble(at, static_cast<double>(s->timeOffset), numbers);
    at = put(at, value);
    if (IsNoData(s->value)) {
      std::memcpy(at, "null", 4);
      at += 4;
    } else {
      at = JsonWriter::FormatDouble(at, s->value, numbers);
    }
    // Only fuel status samples carry a "status" member; the others are closed within the same
    // claim.
    if (s->code != kFuelStatusCode) {
      out->Commit(put(at, close));
      continue;
    }
    // The status text has no fixed length and so is not counted in `room`. What is written so far
    // is committed, the text is appended by itself, and the close gets a claim of its own.
    out->Commit(put(at, status));
    // Moves on once per fuel status sample, so the caller must supply one text for each of them in
    // sample order, even when it is empty.
    const std::string& text = *statuses++;
    if (text.empty() || IsPlaceholder(text)) {
      out->Append("null", 4);
    } else {
      JsonWriter::StringValue(text, out);
    }
    at = out->Claim(close.size() + Piece::kRoom);
    out->Commit(put(at, close));
  }
}

// `t` and `index` count from 0 and are also what the sample output reads by. `flags` comes from
// the trip's record, as Channel does not supply it here.
void ChannelJson(JsonWriter& w, SampleOutput& samples, const Log& log, int32_t t, const Channel& ch,
                 int index, uint8_t flags) {
  w.BeginObject();
  w.Key("channel").Integer(index);
  w.Key("configuredCode").Integer(ch.configuredCode);
  w.Key("parameterCode").Integer(ch.sampleCode);
  Text(w.Key("parameter"), ch.name);
  Text(w.Key("units"), ch.units);
  w.Key("interval").Integer(ch.interval);
  w.Key("flags").Unsigned(flags);
  w.Key("sampleCount").Unsigned(static_cast<uint32_t>(ch.sampleCount));
  w.Key("samples").BeginArray();
  if (ch.sampleCount > 0) {
    // The writer places the first object (and counts one element, so that
    // the array closes on a line of its own); the run writes them all.
    w.BeginRawValue();
    // Here the depth is 6 (document, trips, trip, channels, channel, samples), so objects are
    // indented by 12 spaces and their members by 14. These must match the writer's own
    // indentation, which precedes the first object.
    samples.AddChannel(log, t, index, ch.sampleCount, std::string(2 * (w.depth() + 1), ' '),
                       std::string(2 * w.depth(), ' '));
  }
  w.EndArray();
  w.EndObject();
}

// The "trip" member counts from 1 for people, while the index passed to ChannelJson stays the one
// the log is read by.
void TripJson(JsonWriter& w, SampleOutput& samples, const Log& log, const Trip& trip, int32_t index) {
  const TripRecord& r = trip.record;
  w.BeginObject();
  w.Key("trip").Integer(index + 1);
  Time(w.Key("start"), trip.start);
  Time(w.Key("end"), trip.end);
  w.Key("duration").BeginObject();
  w.Key("hours").Integer(r.duration.hour);
  w.Key("minutes").Integer(r.duration.minute);
  w.Key("seconds").Integer(r.duration.second);
  // A duration of 1 h 2 min 3 s gives 3600 + 120 + 3 = 3723.
  w.Key("totalSeconds").Integer(r.duration.hour * 3600 + r.duration.minute * 60 + r.duration.second);
  w.EndObject();
  Text(w.Key("vin"), trip.vin);
  w.Key("mode").Integer(r.mode);
  Number(w.Key("distance"), r.distance);
  Number(w.Key("maxSpeed"), r.maxSpeed);
  Number(w.Key("avgSpeed"), r.avgSpeed);
  w.Key("eventCounts").BeginObject();
  w.Key("hardBrake").Unsigned(r.hardBrakeCount);
  w.Key("extremeBrake").Unsigned(r.extremeBrakeCount);
  w.Key("hardAccel").Unsigned(r.hardAccelCount);
  w.Key("extremeAccel").Unsigned(r.extremeAccelCount);
  w.EndObject();
  w.Key("disconnected").Bool(r.disconnected != 0);
  Doubles(w.Key("speedBands"), r.speedBands, 3);
  Doubles(w.Key("brakeThresholds"), r.brakeThresholds, 2);
  Doubles(w.Key("accelThresholds"), r.accelThresholds, 2);
  w.Key("channels").BeginArray();
  for (int c = 0; c < 5; ++c) ChannelJson(w, samples, log, index, trip.channels[c], c, r.channelFlags[c]);
  w.EndArray();
  w.Key("speedEvents").BeginObject();
  // Each kind gets its key even without points, as an empty array, so the shape of a trip does not
  // vary.
  for (int k = 0; k < kSpeedEventKinds; ++k) {
    w.Key(SpeedEventKindKey(k)).BeginArray();
    for (const SpeedPoint& p : trip.speedEvents[k]) {
      w.BeginObject();
      Time(w.Key("time"), p.time);
      Number(w.Key("speed"), p.speed);
      w.EndObject();
    }
    w.EndArray();
  }
  w.EndObject();
  w.EndObject();
}

void TroubleCodeJson(JsonWriter& w, const TroubleCode& tc) {
  const DiagnosticRecord& r = tc.record;
  w.BeginObject();
  Time(w.Key("time"), tc.time);
  w.Key("number").Unsigned(tc.number);
  Text(w.Key("code"), tc.code);
  Text(w.Key("description"), tc.description);
  w.Key("freezeFrame");
  // Without a freeze frame the record's readings mean nothing. ReadTroubleCode clears the record
  // beforehand, and its zeros would look like real pressures and speeds, so the whole member is
  // null.
  if (!tc.hasFreezeFrame) {
    w.Null();
  } else {
    w.BeginObject();
    Number(w.Key("fuelPressure"), r.fuelPressure);
    Number(w.Key("intakeManifoldPressure"), r.intakeManifoldPressure);
    Number(w.Key("coolantTemperature"), r.coolantTemperature);
    Number(w.Key("engineLoad"), r.engineLoad);
    Number(w.Key("engineSpeed"), r.engineSpeed);
    Number(w.Key("vehicleSpeed"), r.vehicleSpeed);
    Number(w.Key("shortTermFuelTrimBank1"), r.shortTermFuelTrimBank1);
    Number(w.Key("shortTermFuelTrimBank2"), r.shortTermFuelTrimBank2);
    Number(w.Key("longTermFuelTrimBank1"), r.longTermFuelTrimBank1);
    Number(w.Key("longTermFuelTrimBank2"), r.longTermFuelTrimBank2);
    Text(w.Key("fuelSystem1Status"), tc.fuelSystem1);
    Text(w.Key("fuelSystem2Status"), tc.fuelSystem2);
    w.EndObject();
  }
  w.EndObject();
}

}  // namespace

void JsonDocument(const Log& log, OutputBuffer* out) {
  // Everything goes through the samples' stream, to keep its order.
  SampleOutput samples(out, SampleObjects);
  JsonWriter w(samples.text());
  w.BeginObject();
  w.Key("schema").String("tellvar-log");
  w.Key("schemaVersion").Integer(kJsonSchemaVersion);
  w.Key("source").BeginObject();
  w.Key("kind").String(log.sourceKind);
  w.Key("name").String(log.source);
  w.EndObject();
  Units(w.Key("units"), log.units);
  w.Key("trips").BeginArray();
  // The trip lives only until TripJson returns. The sample output is given the log and indices
  // rather than the trip, so it holds no reference to it.
  for (int32_t t = 0; t < log.trips; ++t) TripJson(w, samples, log, ReadTrip(log, t), t);
  w.EndArray();
  w.Key("activity").BeginArray();
  for (int32_t i = 0; i < log.activity; ++i) {
    const Activity a = ReadActivity(log, i);
    w.BeginObject();
    Time(w.Key("time"), a.time);
    w.Key("code").Integer(a.code);
    w.Key("description").String(a.description);
    w.EndObject();
  }
  w.EndArray();
  w.Key("accidents").BeginArray();
  for (int32_t i = 0; i < log.accidents; ++i) {
    const Accident a = ReadAccident(log, i);
    w.BeginObject();
    Time(w.Key("time"), a.time);
    Number(w.Key("maxSpeed"), a.maxSpeed);
    w.Key("speeds").BeginArray();
    // A missing speed keeps its place as null, so that positions in the array still line up.
    for (double s : a.speeds) Number(w, s);
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.Key("troubleCodes").BeginArray();
  for (int32_t i = 0; i < log.troubleCodes; ++i) TroubleCodeJson(w, ReadTroubleCode(log, i));
  w.EndArray();
  w.EndObject();
  // The writer's final line end goes into the stream before the stream itself is finished; nothing
  // may be written after that.
  w.Finish();
  samples.Finish();
}

}  // namespace tellvar
