#include <nlohmann/json.hpp>

#include "output.h"

namespace tellvar {
namespace {

using nlohmann::ordered_json;

ordered_json Number(double value) {
  if (IsNoData(value)) return nullptr;
  return value;
}

ordered_json Text(const std::string& text) {
  if (IsPlaceholder(text) || text.empty()) return nullptr;
  return text;
}

ordered_json Time(const Stamp& s) {
  const std::string iso = IsoText(s.fields);
  return ordered_json{{"iso", iso.empty() ? ordered_json(nullptr) : ordered_json(iso)},
                      {"date", s.date},
                      {"time", s.time},
                      {"fields",
                       {{"year", s.fields.year},
                        {"month", s.fields.month},
                        {"day", s.fields.day},
                        {"hour", s.fields.hour},
                        {"minute", s.fields.minute},
                        {"second", s.fields.second}}}};
}

ordered_json Units(const UnitTexts& u) {
  return {{"temperature", u.temperature}, {"velocity", u.velocity},
          {"angularVelocity", u.angularVelocity}, {"distance", u.distance},
          {"voltage", u.voltage}, {"acceleration", u.acceleration},
          {"massFlow", u.massFlow}, {"pressure", u.pressure}, {"angle", u.angle}};
}

ordered_json TripJson(const Trip& trip, size_t index) {
  const TripRecord& r = trip.record;
  ordered_json channels = ordered_json::array();
  for (int c = 0; c < 5; ++c) {
    const Channel& ch = trip.channels[c];
    ordered_json samples = ordered_json::array();
    for (const Sample& s : ch.samples) {
      samples.push_back({{"code", s.code},
                         {"timeOffset", static_cast<double>(s.timeOffset)},
                         {"value", Number(s.value)}});
    }
    channels.push_back({{"channel", c},
                        {"configuredCode", ch.configuredCode},
                        {"parameterCode", ch.sampleCode},
                        {"parameter", Text(ch.name)},
                        {"units", Text(ch.units)},
                        {"interval", ch.interval},
                        {"flags", r.channelFlags[c]},
                        {"sampleCount", ch.samples.size()},
                        {"samples", samples}});
  }
  ordered_json events = ordered_json::object();
  for (int k = 0; k < kSpeedEventKinds; ++k) {
    ordered_json points = ordered_json::array();
    for (const SpeedPoint& p : trip.speedEvents[k]) {
      points.push_back({{"time", Time(p.time)}, {"speed", Number(p.speed)}});
    }
    events[SpeedEventKindKey(k)] = points;
  }
  return {{"trip", index + 1},
          {"start", Time(trip.start)},
          {"end", Time(trip.end)},
          {"duration",
           {{"hours", r.duration.hour},
            {"minutes", r.duration.minute},
            {"seconds", r.duration.second},
            {"totalSeconds", r.duration.hour * 3600 + r.duration.minute * 60 + r.duration.second}}},
          {"vin", Text(trip.vin)},
          {"mode", r.mode},
          {"distance", Number(r.distance)},
          {"maxSpeed", Number(r.maxSpeed)},
          {"avgSpeed", Number(r.avgSpeed)},
          {"eventCounts",
           {{"hardBrake", r.hardBrakeCount},
            {"extremeBrake", r.extremeBrakeCount},
            {"hardAccel", r.hardAccelCount},
            {"extremeAccel", r.extremeAccelCount}}},
          {"disconnected", r.disconnected != 0},
          {"speedBands", {r.speedBands[0], r.speedBands[1], r.speedBands[2]}},
          {"brakeThresholds", {r.brakeThresholds[0], r.brakeThresholds[1]}},
          {"accelThresholds", {r.accelThresholds[0], r.accelThresholds[1]}},
          {"channels", channels},
          {"speedEvents", events}};
}

ordered_json TroubleCodeJson(const TroubleCode& tc) {
  const DiagnosticRecord& r = tc.record;
  ordered_json frame = nullptr;
  if (tc.hasFreezeFrame) {
    frame = {{"fuelPressure", Number(r.fuelPressure)},
             {"intakeManifoldPressure", Number(r.intakeManifoldPressure)},
             {"coolantTemperature", Number(r.coolantTemperature)},
             {"engineLoad", Number(r.engineLoad)},
             {"engineSpeed", Number(r.engineSpeed)},
             {"vehicleSpeed", Number(r.vehicleSpeed)},
             {"shortTermFuelTrimBank1", Number(r.shortTermFuelTrimBank1)},
             {"shortTermFuelTrimBank2", Number(r.shortTermFuelTrimBank2)},
             {"longTermFuelTrimBank1", Number(r.longTermFuelTrimBank1)},
             {"longTermFuelTrimBank2", Number(r.longTermFuelTrimBank2)},
             {"fuelSystem1Status", Text(tc.fuelSystem1)},
             {"fuelSystem2Status", Text(tc.fuelSystem2)}};
  }
  return {{"time", Time(tc.time)},
          {"number", tc.number},
          {"code", Text(tc.code)},
          {"description", Text(tc.description)},
          {"freezeFrame", frame}};
}

}  // namespace

std::string JsonDocument(const Log& log) {
  ordered_json doc;
  doc["schema"] = "tellvar-log";
  doc["schemaVersion"] = kJsonSchemaVersion;
  doc["source"] = {{"kind", log.sourceKind}, {"name", log.source}};
  doc["units"] = Units(log.units);
  ordered_json trips = ordered_json::array();
  for (size_t t = 0; t < log.trips.size(); ++t) trips.push_back(TripJson(log.trips[t], t));
  doc["trips"] = trips;
  ordered_json activity = ordered_json::array();
  for (const Activity& a : log.activity) {
    activity.push_back({{"time", Time(a.time)}, {"code", a.code}, {"description", a.description}});
  }
  doc["activity"] = activity;
  ordered_json accidents = ordered_json::array();
  for (const Accident& a : log.accidents) {
    ordered_json speeds = ordered_json::array();
    for (double s : a.speeds) speeds.push_back(Number(s));
    accidents.push_back({{"time", Time(a.time)}, {"maxSpeed", Number(a.maxSpeed)}, {"speeds", speeds}});
  }
  doc["accidents"] = accidents;
  ordered_json codes = ordered_json::array();
  for (const TroubleCode& tc : log.troubleCodes) codes.push_back(TroubleCodeJson(tc));
  doc["troubleCodes"] = codes;
  // Replacement rather than an exception for any byte sequence the
  // conversion could not vouch for.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace tellvar
