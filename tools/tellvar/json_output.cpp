#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "output.h"

namespace tellvar {
namespace {

// Writes the document as it goes, byte for byte what nlohmann's
// dump(2, ' ', false, replace) makes of the same values: a document tree of
// millions of samples costs many times the decoding in allocation alone.
class JsonWriter {
 public:
  explicit JsonWriter(OutputBuffer* out) : out_(out) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }

  // Keys are the schema's own names: plain ASCII with nothing to escape.
  JsonWriter& Key(const char* key) {
    NextMember();
    out_->Append('"');
    out_->Append(key, std::strlen(key));
    out_->Append("\": ", 3);
    keyed_ = true;
    return *this;
  }

  void Null() {
    BeginValue();
    out_->Append("null", 4);
  }
  void Bool(bool value) {
    BeginValue();
    if (value) {
      out_->Append("true", 4);
    } else {
      out_->Append("false", 5);
    }
  }
  void Integer(int64_t value) {
    BeginValue();
    char* at = out_->Claim(24);
    out_->Commit(std::to_chars(at, at + 24, value).ptr);
  }
  void Unsigned(uint64_t value) {
    BeginValue();
    char* at = out_->Claim(24);
    out_->Commit(std::to_chars(at, at + 24, value).ptr);
  }
  void Double(double value) {
    BeginValue();
    if (!std::isfinite(value)) {
      out_->Append("null", 4);
      return;
    }
    // The library's own shortest round-trip digits and layout (30.0, 1e-05);
    // std::to_chars picks the same value but not always the same text.
    char* at = out_->Claim(64);
    out_->Commit(nlohmann::detail::to_chars(at, at + 64, value));
  }
  void String(const std::string& text) {
    BeginValue();
    if (IsPlain(text)) {
      out_->Append('"');
      out_->Append(text);
      out_->Append('"');
    } else {
      // Escapes, non-ASCII and bytes that are not UTF-8: the library's own
      // rules, replacement characters included. Such texts are few and short.
      out_->Append(nlohmann::ordered_json(text).dump(-1, ' ', false,
                                                     nlohmann::json::error_handler_t::replace));
    }
  }

  // Nothing is written after the document but its line end.
  void Finish() { out_->Append('\n'); }

 private:
  static bool IsPlain(const std::string& text) {
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') return false;
    }
    return true;
  }

  void Indent(size_t depth) {
    static const char kSpaces[] = "                                                                ";
    size_t count = depth * 2;
    while (count > 0) {
      const size_t part = std::min(count, sizeof kSpaces - 1);
      out_->Append(kSpaces, part);
      count -= part;
    }
  }

  // Before a member of an object or an element of an array.
  void NextMember() {
    if (members_.empty()) return;
    if (members_.back()++ > 0) {
      out_->Append(",\n", 2);
    } else {
      out_->Append('\n');
    }
    Indent(members_.size());
  }

  void BeginValue() {
    if (keyed_) {
      keyed_ = false;
    } else {
      NextMember();
    }
  }

  void Open(char bracket) {
    BeginValue();
    out_->Append(bracket);
    members_.push_back(0);
  }

  void Close(char bracket) {
    const bool empty = members_.back() == 0;
    members_.pop_back();
    if (!empty) {
      out_->Append('\n');
      Indent(members_.size());
    }
    out_->Append(bracket);
  }

  OutputBuffer* out_;
  std::vector<size_t> members_;  // members written so far at each open level
  bool keyed_ = false;           // a key was written and its value is due
};

void Number(JsonWriter& w, double value) {
  if (IsNoData(value)) {
    w.Null();
  } else {
    w.Double(value);
  }
}

void Text(JsonWriter& w, const std::string& text) {
  if (IsPlaceholder(text) || text.empty()) {
    w.Null();
  } else {
    w.String(text);
  }
}

void Time(JsonWriter& w, const Stamp& s) {
  w.BeginObject();
  const std::string iso = IsoText(s.fields);
  if (iso.empty()) {
    w.Key("iso").Null();
  } else {
    w.Key("iso").String(iso);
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

void Doubles(JsonWriter& w, const double* values, size_t count) {
  w.BeginArray();
  for (size_t i = 0; i < count; ++i) w.Double(values[i]);
  w.EndArray();
}

void ChannelJson(JsonWriter& w, const Channel& ch, int index, uint8_t flags) {
  w.BeginObject();
  w.Key("channel").Integer(index);
  w.Key("configuredCode").Integer(ch.configuredCode);
  w.Key("parameterCode").Integer(ch.sampleCode);
  Text(w.Key("parameter"), ch.name);
  Text(w.Key("units"), ch.units);
  w.Key("interval").Integer(ch.interval);
  w.Key("flags").Unsigned(flags);
  w.Key("sampleCount").Unsigned(ch.samples.size());
  w.Key("samples").BeginArray();
  for (const Sample& s : ch.samples) {
    w.BeginObject();
    w.Key("code").Integer(s.code);
    w.Key("timeOffset").Double(static_cast<double>(s.timeOffset));
    Number(w.Key("value"), s.value);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

void TripJson(JsonWriter& w, const Trip& trip, size_t index) {
  const TripRecord& r = trip.record;
  w.BeginObject();
  w.Key("trip").Unsigned(index + 1);
  Time(w.Key("start"), trip.start);
  Time(w.Key("end"), trip.end);
  w.Key("duration").BeginObject();
  w.Key("hours").Integer(r.duration.hour);
  w.Key("minutes").Integer(r.duration.minute);
  w.Key("seconds").Integer(r.duration.second);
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
  for (int c = 0; c < 5; ++c) ChannelJson(w, trip.channels[c], c, r.channelFlags[c]);
  w.EndArray();
  w.Key("speedEvents").BeginObject();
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
  JsonWriter w(out);
  w.BeginObject();
  w.Key("schema").String("tellvar-log");
  w.Key("schemaVersion").Integer(kJsonSchemaVersion);
  w.Key("source").BeginObject();
  w.Key("kind").String(log.sourceKind);
  w.Key("name").String(log.source);
  w.EndObject();
  Units(w.Key("units"), log.units);
  w.Key("trips").BeginArray();
  for (size_t t = 0; t < log.trips.size(); ++t) TripJson(w, log.trips[t], t);
  w.EndArray();
  w.Key("activity").BeginArray();
  for (const Activity& a : log.activity) {
    w.BeginObject();
    Time(w.Key("time"), a.time);
    w.Key("code").Integer(a.code);
    w.Key("description").String(a.description);
    w.EndObject();
  }
  w.EndArray();
  w.Key("accidents").BeginArray();
  for (const Accident& a : log.accidents) {
    w.BeginObject();
    Time(w.Key("time"), a.time);
    Number(w.Key("maxSpeed"), a.maxSpeed);
    w.Key("speeds").BeginArray();
    for (double s : a.speeds) Number(w, s);
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.Key("troubleCodes").BeginArray();
  for (const TroubleCode& tc : log.troubleCodes) TroubleCodeJson(w, tc);
  w.EndArray();
  w.EndObject();
  w.Finish();
}

}  // namespace tellvar
