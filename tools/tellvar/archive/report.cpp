// tellvar archive report: one vehicle's archived trips, activity, accidents
// and trouble codes in a time range, rebuilt as a decoded log and rendered
// by the tool's own report formats in the user's units.
#include "report.h"

#include <array>
#include <cstring>
#include <vector>

#include "convert.h"
#include "db.h"
#include "html_report.h"
#include "output.h"
#include "schema.h"
#include "summary.h"
#include "text.h"
#include "units.h"

namespace tellvar::archive {
namespace {

// Turns the archived rows of one vehicle into the Log and record types that the tool's renderers
// read. Report checks the options, selects the units, finds the vehicle, lets Rebuild run the
// queries, and passes a Log pointing at the rebuilt records to the renderer chosen by format.
// Rebuild brings measured values into the selected units and fills gaps with the SDK's no-data
// value or a row of dashes. The HTML renderer also gets daily totals, taken from the summary's
// rows so that both show the same figures.
double OrNoData(const Value& v) { return IsNull(v) ? TVSDK_NO_DATA_VALUE : AsDouble(v); }
std::string OrPlaceholder(const Value& v) { return IsNull(v) ? "-----" : AsText(v); }

// Gives the position of an event kind from its stored key, or -1 for a key that matches none;
// Rebuild then leaves the row out.
int KindIndex(const std::string& key) {
  for (int k = 0; k < kSpeedEventKinds; ++k) {
    if (key == SpeedEventKindKey(k)) return k;
  }
  return -1;
}

// Copies at most size - 1 bytes into a zeroed field, so the result is always terminated: a
// six-byte field holds five characters. The size must not be 0, as size - 1 would wrap round to a
// huge number.
void CopyText(const std::string& text, char* into, size_t size) {
  std::memset(into, 0, size);
  std::memcpy(into, text.data(), std::min(text.size(), size - 1));
}

// A vehicle's records in the range, rebuilt from the database and read by
// the renderers in place of the SDK's stores.
class Rebuilt : public RecordSource {
 public:
  // The samples of channel c are in samples[c], and trip.channels[c].sampleCount must equal its
  // length; Rebuild raises both together.
  struct TripWithSamples {
    Trip trip;
    std::array<std::vector<Sample>, 5> samples;
  };
  // A record's position in these vectors is the index the renderers ask for, so the ORDER BY of
  // Rebuild's queries decides the order in the report.
  std::vector<TripWithSamples> trips;
  std::vector<Activity> activity;
  std::vector<Accident> accidents;
  std::vector<TroubleCode> troubleCodes;

  Trip ReadTrip(const Log&, int32_t t, SpeedPoints events) const override {
    Trip trip = trips.at(t).trip;
    // Only the returned copy loses its events; the stored trip keeps them for ReadSpeedEvents.
    if (events == SpeedPoints::kSkip) trip.speedEvents = {};
    return trip;
  }
  std::array<Channel, 5> ReadChannels(int32_t t) const override {
    // As the SDK's: without the trip record's configured code and interval.
    std::array<Channel, 5> channels = trips.at(t).trip.channels;
    for (Channel& c : channels) c.configuredCode = c.interval = -1;
    return channels;
  }
  SpeedEventLists ReadSpeedEvents(const Log&, int32_t t) const override {
    return trips.at(t).trip.speedEvents;
  }
  Sample ReadSample(int32_t t, int32_t c, int32_t s) const override {
    return trips.at(t).samples.at(c).at(s);
  }
  Activity ReadActivity(const Log&, int32_t i) const override { return activity.at(i); }
  Accident ReadAccident(const Log&, int32_t i) const override { return accidents.at(i); }
  TroubleCode ReadTroubleCode(const Log&, int32_t i) const override { return troubleCodes.at(i); }
};

// Trips are loaded first, because channels, samples and speed events look up their trip in the
// index built there. A trip belongs to the range by its start time, and its details come along
// whole; activity, accidents and trouble codes are chosen by their own time.
void Rebuild(Rebuilt* into, Database* db, int64_t vehicleId, const std::string& from, const std::string& to,
            const DateStyle& style, const Conversion& convert) {
  Rebuilt& log = *into;
  auto speed = [&](double kph) { return convert(Category::kVelocity, kph); };
  auto accel = [&](double g) { return convert(Category::kAcceleration, g); };
  auto stamp = [&](const Value& v) { return MakeStamp(ParseStamp(AsText(v)), style); };

  // These three values fit the placeholders of each range query below, so every one of them must
  // name vehicle, lower bound and upper bound in that order.
  const Row range = {vehicleId, from, to};
  const auto trips = db->Query(
      "SELECT id, start_time, end_time, duration_seconds, vin, mode, distance_km, max_speed_kph, "
      "avg_speed_kph, hard_brakes, extreme_brakes, hard_accels, extreme_accels, disconnected, "
      "speed_band1_kph, speed_band2_kph, speed_band3_kph, brake_threshold1_g, brake_threshold2_g, "
      "accel_threshold1_g, accel_threshold2_g FROM trips WHERE vehicle_id = ? AND start_time >= ? "
      "AND start_time <= ? ORDER BY start_time, occurrence",
      range);
  // From a trip's database id to its position in log.trips. Positions stay right while the vector
  // grows, which pointers would not.
  std::map<int64_t, size_t> index;
  for (const Row& r : trips) {
    Rebuilt::TripWithSamples with;
    Trip& trip = with.trip;
    TripRecord& t = trip.record;
    t.startTime = ParseStamp(AsText(r[1]));
    t.endTime = ParseStamp(AsText(r[2]));
    const int64_t seconds = AsInt(r[3]);
    // Splits the seconds into hours, minutes and seconds: 7384 gives 2, 3 and 4. Hours are not
    // carried into days, so 90000 gives 25 hours.
    t.duration = {0, 0, 0, static_cast<int32_t>(seconds / 3600), static_cast<int32_t>(seconds / 60 % 60),
                  static_cast<int32_t>(seconds % 60)};
    trip.vin = AsText(r[4]);
    // Copies no more than the fixed field holds and adds no terminator; the full text stays in
    // trip.vin.
    std::memcpy(t.vin, trip.vin.data(), std::min(trip.vin.size(), sizeof t.vin));
    t.mode = static_cast<int32_t>(AsInt(r[5]));
    t.distance = convert(Category::kDistance, AsDouble(r[6]));
    t.maxSpeed = speed(AsDouble(r[7]));
    t.avgSpeed = speed(AsDouble(r[8]));
    t.hardBrakeCount = static_cast<uint32_t>(AsInt(r[9]));
    t.extremeBrakeCount = static_cast<uint32_t>(AsInt(r[10]));
    t.hardAccelCount = static_cast<uint32_t>(AsInt(r[11]));
    t.extremeAccelCount = static_cast<uint32_t>(AsInt(r[12]));
    t.disconnected = static_cast<uint8_t>(AsInt(r[13]));
    // Columns 14 to 16 are the bands, 17 and 18 the brake thresholds, 19 and 20 the acceleration
    // thresholds. A column added in the middle of the SELECT would shift them.
    for (int b = 0; b < 3; ++b) t.speedBands[b] = speed(OrNoData(r[14 + b]));
    for (int b = 0; b < 2; ++b) t.brakeThresholds[b] = accel(OrNoData(r[17 + b]));
    for (int b = 0; b < 2; ++b) t.accelThresholds[b] = accel(OrNoData(r[19 + b]));
    trip.start = MakeStamp(t.startTime, style);
    trip.end = MakeStamp(t.endTime, style);
    // Taken before the push_back, when the size is still the position this trip is about to get.
    index[AsInt(r[0])] = log.trips.size();
    log.trips.push_back(std::move(with));
  }

  // Shared by the detail queries, which must call their own table x. It repeats the range of the
  // trips query, so that index.at, which throws for an unknown id, finds the trip of each row.
  const std::string inRange =
      " JOIN trips t ON t.id = x.trip_id WHERE t.vehicle_id = ? AND t.start_time >= ? AND "
      "t.start_time <= ?";
  for (const Row& r : db->Query("SELECT x.trip_id, x.channel, x.configured_code, x.parameter_code, "
                                "x.interval_seconds, x.flags, x.parameter FROM channels x" + inRange,
                                range)) {
    Trip& trip = log.trips[index.at(AsInt(r[0]))].trip;
    const int c = static_cast<int>(AsInt(r[1]));
    // A trip has five channel places, 0 to 4; a row with another number is left out here and in
    // the sample query below.
    if (c < 0 || c > 4) continue;
    Channel& ch = trip.channels[c];
    ch.configuredCode = static_cast<int32_t>(AsInt(r[2]));
    ch.sampleCode = static_cast<int32_t>(AsInt(r[3]));
    ch.interval = static_cast<int32_t>(AsInt(r[4]));
    // The settings are held twice, in the channel and in the SDK's trip record, and the two must
    // agree.
    trip.record.paramCodes[c] = ch.configuredCode;
    trip.record.intervals[c] = ch.interval;
    trip.record.channelFlags[c] = static_cast<uint8_t>(AsInt(r[5]));
    ch.name = OrPlaceholder(r[6]);
    // The unit text of the configured parameter in the selected units, as the SDK gives it.
    ch.units = "-----";
    // Units are looked up for codes 1 to 24 alone; with another code the dashes stay.
    if (ch.configuredCode >= 1 && ch.configuredCode <= 24) {
      char units[64] = {};
      GetParameterUnits(ch.configuredCode, units);
      ch.units = Utf8FromCp1252(units, sizeof units);
    }
  }
  // Samples are appended as they arrive, so sorting by sample number is what keeps each channel in
  // its recorded order.
  for (const Row& r : db->Query("SELECT x.trip_id, x.channel, x.code, x.time_offset, x.value FROM samples x" +
                                    inRange + " ORDER BY x.trip_id, x.channel, x.sample",
                                range)) {
    const int64_t c = AsInt(r[1]);
    if (c < 0 || c > 4) continue;
    Rebuilt::TripWithSamples& with = log.trips[index.at(AsInt(r[0]))];
    const int32_t code = static_cast<int32_t>(AsInt(r[2]));
    // The count comes from the rows really read, which makes it a valid limit for ReadSample.
    ++with.trip.channels[c].sampleCount;
    // The conversion follows the code stored with the sample itself, not the one in the channel's
    // settings.
    with.samples[c].push_back({code, static_cast<float>(AsDouble(r[3])),
                          convert(Conversion::OfParameter(code), OrNoData(r[4]))});
  }
  for (const Row& r : db->Query("SELECT x.trip_id, x.kind, x.time, x.speed_kph FROM speed_events x" +
                                    inRange + " ORDER BY x.trip_id, x.kind, x.idx",
                                range)) {
    const int kind = KindIndex(AsText(r[1]));
    if (kind < 0) continue;
    log.trips[index.at(AsInt(r[0]))].trip.speedEvents[kind].push_back({stamp(r[2]), speed(OrNoData(r[3]))});
  }

  for (const Row& r : db->Query("SELECT time, code, description FROM activity WHERE vehicle_id = ? "
                                "AND time >= ? AND time <= ? ORDER BY time, id",
                                range)) {
    log.activity.push_back({stamp(r[0]), static_cast<int32_t>(AsInt(r[1])), AsText(r[2])});
  }
  // From an accident's database id to its position in log.accidents, for the trace rows that
  // follow.
  std::map<int64_t, size_t> accidents;
  for (const Row& r : db->Query("SELECT id, time, max_speed_kph FROM accidents WHERE vehicle_id = ? "
                                "AND time >= ? AND time <= ? ORDER BY time, occurrence",
                                range)) {
    Accident a;
    a.time = stamp(r[1]);
    a.maxSpeed = speed(OrNoData(r[2]));
    // A point of the trace without a row stays marked as no data instead of reading as a speed of
    // 0.
    a.speeds.fill(TVSDK_NO_DATA_VALUE);
    accidents[AsInt(r[0])] = log.accidents.size();
    log.accidents.push_back(a);
  }
  for (const Row& r : db->Query("SELECT x.accident_id, x.sample, x.speed_kph FROM accident_trace x JOIN "
                                "accidents a ON a.id = x.accident_id WHERE a.vehicle_id = ? AND "
                                "a.time >= ? AND a.time <= ?",
                                range)) {
    const int64_t sample = AsInt(r[1]);
    // Positions 0 to 19 are accepted; others are passed over.
    if (sample < 0 || sample >= 20) continue;
    log.accidents[accidents.at(AsInt(r[0]))].speeds[sample] = speed(OrNoData(r[2]));
  }
  for (const Row& r : db->Query(
           "SELECT time, number, code, description, freeze_frame, fuel_pressure_kpa, "
           "intake_manifold_pressure_kpa, coolant_temperature_c, engine_load_percent, "
           "engine_speed_rpm, vehicle_speed_kph, short_term_fuel_trim_bank1, "
           "short_term_fuel_trim_bank2, long_term_fuel_trim_bank1, long_term_fuel_trim_bank2, "
           "fuel_system1_status, fuel_system2_status FROM trouble_codes WHERE vehicle_id = ? AND "
           "time >= ? AND time <= ? ORDER BY time, number",
           range)) {
    TroubleCode c;
    c.time = stamp(r[0]);
    c.number = static_cast<uint32_t>(AsInt(r[1]));
    c.code = AsText(r[2]);
    c.description = OrPlaceholder(r[3]);
    c.hasFreezeFrame = AsInt(r[4]) != 0;
    DiagnosticRecord& f = c.record;
    // The SDK-style record repeats the time, code and description of c, so these have to be set on
    // c first.
    f.dateTime = c.time.fields;
    CopyText(c.code, f.troubleCodeText, sizeof f.troubleCodeText);
    CopyText(c.description, f.description, sizeof f.description);
    f.fuelPressure = convert(Category::kPressure, OrNoData(r[5]));
    f.intakeManifoldPressure = convert(Category::kPressure, OrNoData(r[6]));
    f.coolantTemperature = convert(Category::kTemperature, OrNoData(r[7]));
    // Engine load and the fuel trims are copied as stored, without a unit conversion.
    f.engineLoad = OrNoData(r[8]);
    f.engineSpeed = convert(Category::kAngularVelocity, OrNoData(r[9]));
    f.vehicleSpeed = speed(OrNoData(r[10]));
    f.shortTermFuelTrimBank1 = OrNoData(r[11]);
    f.shortTermFuelTrimBank2 = OrNoData(r[12]);
    f.longTermFuelTrimBank1 = OrNoData(r[13]);
    f.longTermFuelTrimBank2 = OrNoData(r[14]);
    c.fuelSystem1 = OrPlaceholder(r[15]);
    c.fuelSystem2 = OrPlaceholder(r[16]);
    log.troubleCodes.push_back(std::move(c));
  }
}

// The vehicle's rows of `archive summary --by day` over the same range, in
// the same units: the figures of the summary itself, so the two agree.
DailyTotals DailyTotalsOf(const ArchiveView& view) {
  // Only the common options and the grouping are set; the speed bands stay at their default, as
  // the daily totals do not use them. The bounds go in as the user gave them, since SummaryRows
  // parses them itself.
  SummaryOptions by;
  by.common = view.options.common;
  by.by = "day";
  DailyTotals daily;
  daily.vehicle = view.options.common.vehicle;
  const std::string& from = view.options.common.from;
  const std::string& to = view.options.common.to;
  daily.range = !from.empty() && !to.empty() ? from + " to " + to
                : !from.empty()              ? "from " + from
                : !to.empty()                ? "up to " + to
                                             : "every day in the archive";
  // Stands when the range has no rows; otherwise the unit text of the summary replaces it.
  daily.distanceUnit = view.log.units.distance;
  for (const SummaryRow& row : SummaryRows(view.db, by)) {
    // Finds the figures by column name. The pointers lead into row and are good only within this
    // pass of the loop. A name missing from the summary makes at throw.
    std::map<std::string, const nlohmann::json*> f;
    for (const auto& [name, value] : row) f[name] = &value;
    DailyTotal d;
    d.day = f.at("period")->get<std::string>();
    d.trips = f.at("trips")->get<int64_t>();
    d.distance = f.at("distance")->get<double>();
    d.drivingSeconds = f.at("driving_seconds")->get<double>();
    // The summary gives null when idle time is unknown, and then idleSeconds keeps its default.
    if (!f.at("idle_seconds")->is_null()) d.idleSeconds = f.at("idle_seconds")->get<double>();
    // The order here must be that of the event kinds' indexes, since k picks both the column and
    // the place in d.events.
    static const char* const kEventColumns[kSpeedEventKinds] = {"hard_brakes", "extreme_brakes",
                                                                "hard_accels", "extreme_accels"};
    for (int k = 0; k < kSpeedEventKinds; ++k) d.events[k] = f.at(kEventColumns[k])->get<int64_t>();
    daily.distanceUnit = f.at("distance_unit")->get<std::string>();
    daily.days.push_back(std::move(d));
  }
  return daily;
}

}  // namespace

// Built on the first call and shared from then on. The map is returned for writing, so a format
// added to it is found by Report like the built-in ones.
std::map<std::string, ArchiveRenderer>& ArchiveRenderers() {
  static std::map<std::string, ArchiveRenderer> renderers = {
      {"text", [](const ArchiveView& v, OutputBuffer* out) { TextReport(v.log, out); }},
      {"csv", [](const ArchiveView& v, OutputBuffer* out) { CsvTable(v.log, v.options.table, out); }},
      {"json", [](const ArchiveView& v, OutputBuffer* out) { JsonDocument(v.log, out); }},
      {"html",
       [](const ArchiveView& v, OutputBuffer* out) {
         // The totals are passed by pointer and live until HtmlReport has returned.
         const DailyTotals daily = DailyTotalsOf(v);
         HtmlReport(v.log, v.log.style, out, &daily);
       }},
  };
  return renderers;
}

// Wrong options are refused before the units are changed or the archive is opened.
void Report(const ReportOptions& options, OutputBuffer* out) {
  const auto renderer = ArchiveRenderers().find(options.format);
  if (renderer == ArchiveRenderers().end()) {
    throw ToolError("--format " + options.format + " is not available for archive reports", 2);
  }
  if (options.format == "csv" && options.table.empty()) {
    throw ToolError("--format csv needs --table (one of trips, samples, speed-events, activity, "
                    "accidents, trouble-codes)", 2);
  }
  // Refused instead of ignored, as the other formats have no use for a table name.
  if (options.format != "csv" && !options.table.empty()) {
    throw ToolError("--table applies to --format csv only", 2);
  }
  if (options.common.vehicle.empty()) throw ToolError("archive report needs --vehicle NAME", 2);
  // The parameter categories are read at the native units, before the user's selection.
  Conversion::OfParameter(0);
  // Must come before FromSdkSelection and CurrentUnitTexts, so that the converted figures and the
  // unit texts printed beside them match.
  ApplyUnits(options.common.units);
  const Conversion conversion = Conversion::FromSdkSelection();
  DateStyle style;
  // Text other than mdy and dmy is treated like the default ymd.
  style.order = options.dateOrder == "mdy" ? 2 : options.dateOrder == "dmy" ? 3 : 4;
  style.clock = options.twelveHour ? 0 : 1;
  // Stamps are compared as text, so an open end needs text that sorts beyond all of them: "0000"
  // comes before "0000-01-01T00:00:00", and the trailing ~ puts the upper text after even a stamp
  // made of nines.
  const std::string from = options.common.from.empty() ? "0000" : ParseBound("from", options.common.from, false);
  const std::string to = options.common.to.empty() ? "9999-99-99T99:99:99~" : ParseBound("to", options.common.to, true);

  auto db = OpenDatabase(DatabaseTarget(options.common.db), OpenOptions{false});
  CheckSchema(db.get());
  const auto vehicle = db->Query("SELECT id FROM vehicles WHERE name = ?", {options.common.vehicle});
  if (vehicle.empty()) throw ToolError("the archive " + db->name() + " has no vehicle " + options.common.vehicle);
  // The log keeps only a pointer to these records, so they must live until the renderer is done.
  Rebuilt records;
  Rebuild(&records, db.get(), AsInt(vehicle[0][0]), from, to, style, conversion);
  Log log;
  log.style = style;
  log.units = CurrentUnitTexts();
  // The renderers learn from these counts which indexes they may read, so they are taken after
  // Rebuild has filled the vectors.
  log.trips = static_cast<int32_t>(records.trips.size());
  log.activity = static_cast<int32_t>(records.activity.size());
  log.accidents = static_cast<int32_t>(records.accidents.size());
  log.troubleCodes = static_cast<int32_t>(records.troubleCodes.size());
  log.records = &records;
  log.sourceKind = "archive";
  log.source = options.common.vehicle + " in " + db->name();
  renderer->second(ArchiveView{log, options, db.get()}, out);
}

}  // namespace tellvar::archive
