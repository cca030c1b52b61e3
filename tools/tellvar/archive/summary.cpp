// tellvar archive summary: per vehicle and period, what fleet users ask
// for most. Figures come from the trips, their speed, engine speed and air
// flow samples, the accidents and the trouble codes in the range.
#include "summary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "convert.h"
#include "db.h"
#include "log.h"
#include "schema.h"
#include "text.h"

namespace tellvar::archive {
namespace {

// Works out a row of figures for each vehicle and period from the archive. Summary checks the
// options and opens the database; SummaryRows takes the vehicles one by one, has SummariseVehicle
// add up a map of periods, and turns each period into named columns that JSON, CSV and text output
// share. Sums are kept in kilometres, km/h and seconds and converted when the row is built, except
// that speed bands are compared in the output unit. The units must therefore be applied before
// SummaryRows is called.
constexpr int32_t kSpeedCode = 1;    // Vehicle Speed
constexpr int32_t kRpmCode = 2;      // Engine Speed
constexpr int32_t kAirFlowCode = 7;  // Air Flow Rate
// Petrol: air to fuel by mass at the stoichiometric ratio, and its density.
constexpr double kStoichiometricRatio = 14.7;
constexpr double kFuelGramsPerLitre = 745.0;

// One row of the trips query. bandsKph may be used only when bandsKnown is set, which takes all
// three limits; a single null clears it.
struct TripRow {
  int64_t id;
  std::string start, end;
  int64_t duration;
  double distanceKm, maxSpeedKph;
  // Hard brakes, extreme brakes, hard accelerations, extreme accelerations: Period::events and the
  // output columns use the same order.
  int64_t events[4];
  double bandsKph[3];
  bool bandsKnown;
};

// The samples of one parameter in one trip. offsets and values run side by side, and samples with
// a null value are in neither. An interval of 0 or less means that Weight has to measure the
// spacing itself.
struct Series {
  std::vector<double> offsets, values;
  int64_t interval = -1;
};

struct CodeSeen {
  std::string first, last;
};

// Running totals of one vehicle in one period. start and end stay empty when no grouping is asked
// for; SummaryRows then works out the bounds of the single period.
struct Period {
  std::string key, start, end;  // start and end: stamps bounding the period
  std::string firstStart, lastEnd;  // of its trips
  int64_t trips = 0;
  double distanceKm = 0;
  double tripSeconds = 0;
  double idleSeconds = 0;
  // Trips with both speed and engine speed sampled. It tells an idle time of 0 from one that is
  // not known.
  int64_t idleKnownTrips = 0;
  double parkedSeconds = 0;
  double maxSpeedKph = 0;
  double bandSeconds[4] = {0, 0, 0, 0};
  int64_t bandTrips = 0;
  // The different sets of limits met, as text. Trips of one period may have been logged with
  // different limits, and the set keeps each once.
  std::set<std::string> bandLimits;
  int64_t events[4] = {0, 0, 0, 0};
  int64_t accidents = 0;
  std::map<std::string, CodeSeen> codes;
  double airGrams = 0;
  int64_t airFlowTrips = 0;
};

// Seconds each sample stands for: the channel's interval, or up to the next.
double Weight(const Series& s, size_t i) {
  // With an interval of 10 each sample counts 10 seconds. Without one, offsets 0, 4 and 10 count
  // 4, 6 and 0, as the last has no successor.
  if (s.interval > 0) return static_cast<double>(s.interval);
  return i + 1 < s.offsets.size() ? s.offsets[i + 1] - s.offsets[i] : 0.0;
}

int64_t DaysInMonth(int64_t y, int64_t m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A stamp the SDK could not convert (month 99) has a period, not a calendar.
  if (m < 1 || m > 12) return 31;
  // February has 29 days in 2024 and 2000, but 28 in 1900.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// The period of a stamp: its key and its first and last second.
void PeriodOf(const std::string& by, const std::string& stamp, std::string* key, int64_t* from,
              int64_t* to) {
  const DateTimeFields f = ParseStamp(stamp);
  // Midnight of the stamp's own day, from which the day and the week are measured.
  const int64_t day = StampSeconds(stamp.substr(0, 10) + "T00:00:00");
  // Both ends belong to the period, so a day ends 86399 seconds after it begins. Anything other
  // than day or week is grouped by month.
  if (by == "day") {
    *key = stamp.substr(0, 10);
    *from = day;
    *to = day + 86399;
  } else if (by == "week") {
    // Weeks start on Monday; 1970-01-01 was a Thursday.
    const int64_t days = day / 86400;
    // Day 0 gives 10 % 7 = 3, a Thursday, and day 4 gives 14 % 7 = 0, a Monday. The added 7 keeps
    // days before 1970 from giving a negative weekday: day -1 gives 9 % 7 = 2.
    const int64_t weekday = ((days % 7) + 7 + 3) % 7;  // 0 Monday
    *from = day - weekday * 86400;
    *to = *from + 7 * 86400 - 1;
    *key = "week of " + TextOfSeconds(*from).substr(0, 10);
  } else {
    *key = stamp.substr(0, 7);
    *from = StampSeconds(stamp.substr(0, 7) + "-01T00:00:00");
    *to = *from + DaysInMonth(f.year, f.month) * 86400 - 1;
  }
}

// What stays the same for all vehicles of one summary. from and to are parsed bounds, empty for an
// open end; options is a reference and must outlive the context.
struct Context {
  const SummaryOptions& options;
  Conversion conversion;
  std::string from, to;
};

std::string Key(const Context& c, const std::string& stamp) {
  if (c.options.by.empty()) return "all";
  std::string key;
  int64_t a, b;
  PeriodOf(c.options.by, stamp, &key, &a, &b);
  return key;
}

// Finds the period a stamp falls in, or creates it with its bounds on first use. The reference
// stays good while other periods are added, because a std::map does not move its entries.
Period& PeriodFor(const Context& c, std::map<std::string, Period>* periods, const std::string& stamp) {
  const std::string key = Key(c, stamp);
  auto [it, isNew] = periods->try_emplace(key);
  Period& p = it->second;
  if (isNew) {
    p.key = key;
    if (!c.options.by.empty()) {
      std::string k;
      int64_t a, b;
      PeriodOf(c.options.by, stamp, &k, &a, &b);
      p.start = TextOfSeconds(a);
      p.end = TextOfSeconds(b);
      // A range bound inside the period shortens it.
      if (!c.from.empty() && c.from > p.start) p.start = c.from;
      // Plain text comparison works because the stamps are written from the year down. The
      // shortened bounds also limit the parked time and the length that utilization is measured
      // against.
      if (!c.to.empty() && c.to < p.end) p.end = c.to;
    }
  }
  return p;
}

void SummariseVehicle(Database* db, const Context& c, int64_t vehicleId,
                      std::map<std::string, Period>* periods) {
  const std::string from = c.from.empty() ? "0000" : c.from;
  const std::string to = c.to.empty() ? "9999-99-99T99:99:99~" : c.to;
  const auto trips = db->Query(
      "SELECT id, start_time, end_time, duration_seconds, distance_km, max_speed_kph, hard_brakes, "
      "extreme_brakes, hard_accels, extreme_accels, speed_band1_kph, speed_band2_kph, "
      "speed_band3_kph FROM trips WHERE vehicle_id = ? AND start_time >= ? AND start_time <= ? "
      "ORDER BY start_time, occurrence",
      {vehicleId, from, to});
  if (trips.empty()) return;

  // Speed, engine speed and air flow of one trip at a time, in key order.
  const std::string sampleQuery =
      "SELECT c.parameter_code, c.interval_seconds, s.time_offset, s.value FROM channels c JOIN "
      "samples s ON s.trip_id = c.trip_id AND s.channel = c.channel WHERE c.trip_id = ? AND "
      "c.parameter_code IN (?, ?, ?) ORDER BY s.trip_id, s.channel, s.sample";
  // Holds the samples of one trip and is cleared for the next, so memory does not grow with the
  // length of the range.
  std::map<int32_t, Series> trip;

  std::string previousEnd;
  for (const Row& r : trips) {
    TripRow t{AsInt(r[0]), AsText(r[1]), AsText(r[2]), AsInt(r[3]), AsDouble(r[4]), AsDouble(r[5]),
              {AsInt(r[6]), AsInt(r[7]), AsInt(r[8]), AsInt(r[9])},
              {AsDouble(r[10]), AsDouble(r[11]), AsDouble(r[12])},
              !IsNull(r[10]) && !IsNull(r[11]) && !IsNull(r[12])};
    // The whole trip is counted in the period it starts in, even when it runs past the end of it.
    Period& p = PeriodFor(c, periods, t.start);
    ++p.trips;
    if (p.firstStart.empty()) p.firstStart = t.start;
    // A trip that starts later can still end earlier, hence the maximum and not simply the last
    // one.
    p.lastEnd = std::max(p.lastEnd, t.end);
    p.distanceKm += t.distanceKm;
    p.tripSeconds += static_cast<double>(t.duration);
    p.maxSpeedKph = std::max(p.maxSpeedKph, t.maxSpeedKph);
    for (int k = 0; k < 4; ++k) p.events[k] += t.events[k];
    // Parked: from the end of the previous trip to this one's start, the
    // part of it within this trip's period.
    if (!previousEnd.empty()) {
      // With a trip ending at 22:00 and the next starting at 07:00, grouping by day gives the
      // second day 7 hours, from midnight on. The 2 hours before midnight are counted in neither
      // day.
      int64_t since = StampSeconds(previousEnd);
      if (!p.start.empty()) since = std::max(since, StampSeconds(p.start));
      const int64_t gap = StampSeconds(t.start) - since;
      // Trips that overlap give a negative gap, which adds nothing.
      if (gap > 0) p.parkedSeconds += static_cast<double>(gap);
    }
    previousEnd = t.end;

    trip.clear();
    db->ForEach(sampleQuery, {t.id, int64_t{kSpeedCode}, int64_t{kRpmCode}, int64_t{kAirFlowCode}},
                [&](const Row& r) {
                  Series& s = trip[static_cast<int32_t>(AsInt(r[0]))];
                  // Set before the null check, so a channel with nothing but null values still
                  // gets a series. That is why the code below tests for empty values as well as
                  // for a missing series.
                  s.interval = AsInt(r[1]);
                  if (IsNull(r[3])) return;
                  s.offsets.push_back(AsDouble(r[2]));
                  s.values.push_back(AsDouble(r[3]));
                });
    const auto speed = trip.find(kSpeedCode);
    const auto rpm = trip.find(kRpmCode);
    const auto air = trip.find(kAirFlowCode);
    if (speed != trip.end() && !speed->second.values.empty()) {
      const Series& s = speed->second;
      // Bands compared in the output unit: the logger's own or --bands.
      double limits[3];
      bool haveLimits = true;
      if (c.options.bands.size() == 3) {
        std::copy(c.options.bands.begin(), c.options.bands.end(), limits);
      } else if (t.bandsKnown) {
        for (int b = 0; b < 3; ++b) limits[b] = c.conversion(Category::kVelocity, t.bandsKph[b]);
      } else {
        haveLimits = false;
      }
      if (haveLimits) {
        // Counted only for trips that have both speed samples and limits, so it says how many
        // trips the band times rest on.
        ++p.bandTrips;
        p.bandLimits.insert(FixedNumber(limits[0], 1) + "/" + FixedNumber(limits[1], 1) + "/" +
                            FixedNumber(limits[2], 1));
        for (size_t i = 0; i < s.values.size(); ++i) {
          const double v = c.conversion(Category::kVelocity, s.values[i]);
          // A speed equal to a limit belongs to the band above it: with limits 50, 90 and 120, a
          // speed of 50 falls in the second band and 120 in the fourth. The limits have to be in
          // rising order.
          const int band = v < limits[0] ? 0 : v < limits[1] ? 1 : v < limits[2] ? 2 : 3;
          p.bandSeconds[band] += Weight(s, i);
        }
      }
      if (rpm != trip.end() && !rpm->second.values.empty()) {
        // Idle: standing still with the engine turning, by the engine
        // speed sample last taken at or before each speed sample.
        const Series& e = rpm->second;
        ++p.idleKnownTrips;
        // j only moves forward, since both series are in time order. With engine samples at 0, 10
        // and 20, a speed sample at 15 uses the one at 10; a speed sample before the first engine
        // sample uses that first one.
        size_t j = 0;
        for (size_t i = 0; i < s.values.size(); ++i) {
          while (j + 1 < e.offsets.size() && e.offsets[j + 1] <= s.offsets[i]) ++j;
          // Uses the stored values without conversion, so the output units do not affect the test
          // for zero.
          if (s.values[i] == 0.0 && e.values[j] > 0.0) p.idleSeconds += Weight(s, i);
        }
      }
    }
    if (air != trip.end() && !air->second.values.empty()) {
      const Series& a = air->second;
      ++p.airFlowTrips;
      // The flow is taken as grams per second: 10 held for 60 seconds adds 600 grams.
      for (size_t i = 0; i < a.values.size(); ++i) p.airGrams += a.values[i] * Weight(a, i);
    }
  }

  const auto accidents = db->Query(
      "SELECT time FROM accidents WHERE vehicle_id = ? AND time >= ? AND time <= ? ORDER BY time",
      {vehicleId, from, to});
  // An accident can open a period in which no trip started, and so can a trouble code below.
  for (const Row& r : accidents) ++PeriodFor(c, periods, AsText(r[0])).accidents;
  const auto codes = db->Query(
      "SELECT time, number, code FROM trouble_codes WHERE vehicle_id = ? AND time >= ? AND time <= ? "
      "ORDER BY time",
      {vehicleId, from, to});
  for (const Row& r : codes) {
    const std::string time = AsText(r[0]);
    // A code without text is listed by its number, such as "#12", so that it still gets an entry
    // of its own.
    const std::string code = IsNull(r[2]) ? "#" + std::to_string(AsInt(r[1])) : AsText(r[2]);
    CodeSeen& seen = PeriodFor(c, periods, time).codes[code];
    // Rows come in time order, so the first one seen sets first and each later one moves last.
    if (seen.first.empty()) seen.first = time;
    seen.last = time;
  }
}

struct Figures {
  std::string vehicle;
  const Period* p;
};

}  // namespace

// These names must match the row built in SummaryRows in order and number, because CSV prints them
// as the header and the values by position.
const std::vector<std::string>& SummaryColumns() {
  static const std::vector<std::string> columns = {
      "vehicle", "period", "period_start", "period_end", "trips", "distance", "distance_unit",
      "engine_hours", "driving_seconds", "idle_seconds", "idle_known_trips", "utilization_percent",
      "parked_seconds", "max_speed", "speed_unit", "speed_bands", "band1_seconds", "band2_seconds",
      "band3_seconds", "band4_seconds", "band_trips", "hard_brakes", "extreme_brakes", "hard_accels",
      "extreme_accels", "hard_brakes_per_100km", "extreme_brakes_per_100km",
      "hard_accels_per_100km", "extreme_accels_per_100km", "accidents", "trouble_codes",
      "fuel_litres_estimate", "fuel_estimate_trips"};
  return columns;
}

// Also serves the daily totals of the HTML report. It parses the bounds itself, so callers pass
// them as the user gave them. An unknown vehicle name throws, while a vehicle that yields no
// period simply gets no row.
std::vector<SummaryRow> SummaryRows(Database* db, const SummaryOptions& options) {
  Context c{options, Conversion::FromSdkSelection(),
            ParseBound("from", options.common.from, false), ParseBound("to", options.common.to, true)};
  std::vector<Row> vehicles;
  if (options.common.vehicle.empty()) {
    vehicles = db->Query("SELECT id, name FROM vehicles ORDER BY name");
  } else {
    vehicles = db->Query("SELECT id, name FROM vehicles WHERE name = ?", {options.common.vehicle});
    if (vehicles.empty()) throw ToolError("the archive " + db->name() + " has no vehicle " + options.common.vehicle);
  }
  const std::string speedUnit = UnitText(c.conversion.unit(Category::kVelocity));
  const std::string distanceUnit = UnitText(c.conversion.unit(Category::kDistance));

  std::vector<std::pair<std::string, std::map<std::string, Period>>> all;
  for (const Row& v : vehicles) {
    std::map<std::string, Period> periods;
    SummariseVehicle(db, c, AsInt(v[0]), &periods);
    if (!periods.empty()) all.emplace_back(AsText(v[1]), std::move(periods));
  }

  std::vector<SummaryRow> records;
  for (auto& [vehicle, periods] : all) {
    for (auto& [key, p] : periods) {
      if (options.common.vehicle.empty() && p.trips == 0 && p.accidents == 0 && p.codes.empty()) continue;
      std::string start = p.start, end = p.end;
      if (options.by.empty()) {
        // The whole range: as given, else from the first trip to the last.
        start = c.from.empty() ? p.firstStart : c.from;
        end = c.to.empty() ? p.lastEnd : c.to;
      }
      nlohmann::json periodSeconds = nullptr;
      if (!start.empty() && !end.empty()) {
        // Both ends are inclusive: from 00:00:00 to 23:59:59 is 86399 + 1 = 86400 seconds.
        periodSeconds = StampSeconds(end) - StampSeconds(start) + 1;
      }
      const bool idleKnown = p.idleKnownTrips > 0;
      // When idle time is unknown, all trip time counts as driving. In a period where only some
      // trips have it known, only their idle time is taken off.
      const double driving = p.tripSeconds - (idleKnown ? p.idleSeconds : 0.0);
      // 3 events in 250 km give 1.2. The rate is per 100 km whatever distance unit is selected,
      // and null without any distance, which avoids dividing by zero.
      auto per100 = [&](int64_t n) -> nlohmann::json {
        if (p.distanceKm <= 0) return nullptr;
        return static_cast<double>(n) * 100.0 / p.distanceKm;
      };
      nlohmann::json codes = nlohmann::json::array();
      for (const auto& [code, seen] : p.codes) {
        codes.push_back({{"code", code}, {"first", seen.first}, {"last", seen.last}});
      }
      std::string limits;
      for (const std::string& l : p.bandLimits) limits += (limits.empty() ? "" : " ") + l;
      // 10951.5 g of air needs 745 g of petrol at 14.7 to 1, which is 1 litre.
      const double fuelLitres = p.airGrams / kStoichiometricRatio / kFuelGramsPerLitre;
      SummaryRow r = {
          {"vehicle", vehicle},
          {"period", key},
          {"period_start", start.empty() ? nlohmann::json(nullptr) : nlohmann::json(start)},
          {"period_end", end.empty() ? nlohmann::json(nullptr) : nlohmann::json(end)},
          {"trips", p.trips},
          {"distance", c.conversion(Category::kDistance, p.distanceKm)},
          {"distance_unit", distanceUnit},
          {"engine_hours", p.tripSeconds / 3600.0},
          {"driving_seconds", driving},
          {"idle_seconds", idleKnown ? nlohmann::json(p.idleSeconds) : nlohmann::json(nullptr)},
          {"idle_known_trips", p.idleKnownTrips},
          {"utilization_percent", periodSeconds.is_null()
                                      ? nlohmann::json(nullptr)
                                      : nlohmann::json(driving * 100.0 / periodSeconds.get<double>())},
          {"parked_seconds", p.parkedSeconds},
          {"max_speed", c.conversion(Category::kVelocity, p.maxSpeedKph)},
          {"speed_unit", speedUnit},
          {"speed_bands", limits.empty() ? nlohmann::json(nullptr) : nlohmann::json(limits)},
          {"band1_seconds", p.bandSeconds[0]},
          {"band2_seconds", p.bandSeconds[1]},
          {"band3_seconds", p.bandSeconds[2]},
          {"band4_seconds", p.bandSeconds[3]},
          {"band_trips", p.bandTrips},
          {"hard_brakes", p.events[0]},
          {"extreme_brakes", p.events[1]},
          {"hard_accels", p.events[2]},
          {"extreme_accels", p.events[3]},
          {"hard_brakes_per_100km", per100(p.events[0])},
          {"extreme_brakes_per_100km", per100(p.events[1])},
          {"hard_accels_per_100km", per100(p.events[2])},
          {"extreme_accels_per_100km", per100(p.events[3])},
          {"accidents", p.accidents},
          {"trouble_codes", codes},
          {"fuel_litres_estimate",
           p.airFlowTrips > 0 ? nlohmann::json(fuelLitres) : nlohmann::json(nullptr)},
          {"fuel_estimate_trips", p.airFlowTrips},
      };
      records.push_back(std::move(r));
    }
  }
  return records;
}

void Summary(const SummaryOptions& options, OutputBuffer* out) {
  ApplyUnits(options.common.units);
  // The range is checked before the database is opened.
  const std::string from = ParseBound("from", options.common.from, false);
  const std::string to = ParseBound("to", options.common.to, true);
  // Zero limits mean that each trip's own are used; three replace them. No other count can be
  // compared against four bands.
  if (!options.bands.empty() && options.bands.size() != 3) {
    throw ToolError("--bands takes three speed limits", 2);
  }
  auto db = OpenDatabase(DatabaseTarget(options.common.db), OpenOptions{false});
  CheckSchema(db.get());
  const std::vector<SummaryRow> records = SummaryRows(db.get(), options);

  if (options.format == "json") {
    nlohmann::json doc = {{"schema", "tellvar-archive-summary"}, {"schemaVersion", 1},
                          {"by", options.by.empty() ? "all" : options.by},
                          {"from", from.empty() ? nlohmann::json(nullptr) : nlohmann::json(from)},
                          {"to", to.empty() ? nlohmann::json(nullptr) : nlohmann::json(to)},
                          {"fuelEstimate", "air flow samples / 14.7 (stoichiometric petrol) / 745 g per litre"},
                          {"rows", nlohmann::json::array()}};
    for (const auto& r : records) {
      // A nlohmann::json object sorts its names, so the column order is kept only in the CSV
      // output.
      nlohmann::json row = nlohmann::json::object();
      for (const auto& [name, value] : r) row[name] = value;
      doc["rows"].push_back(row);
    }
    out->Append(doc.dump(2) + "\n");
    return;
  }
  // Turns a figure into text, exact for CSV and rounded for reading. Null becomes empty text,
  // which the text output below takes to mean unknown.
  auto plain = [](const nlohmann::json& v, bool exact) -> std::string {
    if (v.is_null()) return "";
    if (v.is_string()) return v.get<std::string>();
    // Tested before is_number, which is true for whole numbers too and would print a count with
    // decimals.
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    if (v.is_number()) return exact ? ExactNumber(v.get<double>()) : FixedNumber(v.get<double>(), 2);
    std::string text;  // trouble codes
    // What remains is the array of codes, written as code, first and last time, and joined with ";
    // ".
    for (const auto& code : v) {
      text += (text.empty() ? "" : "; ") + code["code"].get<std::string>() + " " +
              code["first"].get<std::string>() + ".." + code["last"].get<std::string>();
    }
    return text;
  };
  if (options.format == "csv") {
    std::string line;
    for (const std::string& name : SummaryColumns()) line += (line.empty() ? "" : ",") + name;
    out->Append(line + "\n");
    for (const auto& r : records) {
      line.clear();
      for (size_t i = 0; i < r.size(); ++i) {
        std::string field = plain(r[i].second, true);
        // A field with a comma, a quote or a line break is put in quotes, and quotes inside are
        // doubled: a"b becomes "a""b".
        if (field.find_first_of(",\"\r\n") != std::string::npos) {
          std::string quoted = "\"";
          for (char ch : field) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
          field = quoted + "\"";
        }
        line += (i ? "," : "") + field;
      }
      out->Append(line + "\n");
    }
    return;
  }
  // Text: one block per vehicle and period, in words.
  if (records.empty()) {
    out->Append("No trips, accidents or trouble codes in the range.\n");
    return;
  }
  for (const auto& r : records) {
    std::map<std::string, std::string> f;
    for (const auto& [name, value] : r) f[name] = plain(value, false);
    // Takes the text made by plain and writes hours, minutes and seconds: 3725 gives 1:02:05.
    // Hours run on past a day, so 90000 gives 25:00:00.
    auto hours = [](const std::string& seconds) {
      if (seconds.empty()) return std::string("unknown (no trip sampled both speed and engine speed)");
      const double s = std::strtod(seconds.c_str(), nullptr);
      char text[64];
      std::snprintf(text, sizeof text, "%d:%02d:%02d", static_cast<int>(s / 3600),
                    static_cast<int>(std::fmod(s, 3600) / 60), static_cast<int>(std::fmod(s, 60)));
      return std::string(text);
    };
    std::string text = f["vehicle"] + ", " + f["period"];
    if (!f["period_start"].empty() || !f["period_end"].empty()) {
      text += " (" + f["period_start"] + " to " + f["period_end"] + ")";
    }
    text += "\n";
    auto line = [&](const std::string& label, const std::string& value) {
      std::string l = "  " + label + ":";
      // Values start in column 26; a label too long for that still gets one space after it.
      l.resize(std::max<size_t>(l.size() + 1, 26), ' ');
      text += l + value + "\n";
    };
    line("Trips", f["trips"]);
    line("Distance", f["distance"] + " " + f["distance_unit"]);
    line("Engine hours", f["engine_hours"]);
    line("Driving time", hours(f["driving_seconds"]));
    line("Idle time", hours(f["idle_seconds"]) +
                          (f["idle_seconds"].empty() ? "" : " (" + f["idle_known_trips"] + " of " + f["trips"] + " trips sampled both)"));
    line("Utilization", f["utilization_percent"].empty() ? "unknown (no period length: give --from and --to, or --by)" : f["utilization_percent"] + " %");
    line("Parked between trips", hours(f["parked_seconds"]));
    line("Maximum speed", f["max_speed"] + " " + f["speed_unit"]);
    line("Speed bands", f["speed_bands"].empty() ? "none known (give --bands)" : f["speed_bands"] + " " + f["speed_unit"]);
    // Builds the column names band1_seconds to band4_seconds. A misspelt name would print as
    // unknown, because the map gives empty text for a name it does not have.
    for (int b = 1; b <= 4; ++b) line("  band " + std::to_string(b), hours(f["band" + std::to_string(b) + "_seconds"]));
    const char* labels[4] = {"Hard brakes", "Extreme brakes", "Hard accelerations", "Extreme accelerations"};
    const char* keys[4] = {"hard_brakes", "extreme_brakes", "hard_accels", "extreme_accels"};
    for (int k = 0; k < 4; ++k) {
      // Empty when the period has no distance, and then the count stands alone.
      const std::string per = f[std::string(keys[k]) + "_per_100km"];
      line(labels[k], f[keys[k]] + (per.empty() ? "" : " (" + per + " per 100 km)"));
    }
    line("Accidents", f["accidents"]);
    line("Trouble codes", f["trouble_codes"].empty() ? "none" : f["trouble_codes"]);
    line("Fuel used (estimate)", f["fuel_litres_estimate"].empty()
                                     ? "unknown (no air flow sampled)"
                                     : f["fuel_litres_estimate"] + " L from air flow at 14.7:1 (" +
                                           f["fuel_estimate_trips"] + " trips)");
    out->Append(text + "\n");
  }
}

}  // namespace tellvar::archive
