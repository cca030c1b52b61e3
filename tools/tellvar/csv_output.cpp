/*
 * Turns a parsed Log into CSV text, one table per call. CsvTable finds the requested name in the
 * list from Writers() and runs that writer, which puts out a header and then one line per record.
 * The small tables build each line as strings and pass it to Line, which does the quoting. Samples
 * instead hands whole channels to SampleOutput, whose threads call SampleRows to format straight
 * into claimed buffer space. Each writer's header and row list their columns separately, so a
 * column added to one must be added at the same place in the other.
 */
#include <charconv>
#include <cstring>
#include <functional>
#include <map>

#include "output.h"
#include "parallel_output.h"
#include "text.h"

namespace tellvar {
namespace {

using Row = std::vector<std::string>;

// Text with no comma, quote or line break passes unchanged. Otherwise the whole text is wrapped in
// quotes and inner quotes are doubled: a "b" becomes "a ""b""".
std::string Field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The comma goes before each field but the first, so an empty last field still shows as a trailing
// comma and the column count holds.
void Line(const Row& row, OutputBuffer* out) {
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out->Append(',');
    out->Append(Field(row[i]));
  }
  out->Append('\n');
}

// Missing values are empty fields; numbers read back exactly.
std::string Number(double value) { return IsNoData(value) ? "" : ExactNumber(value); }
std::string Text(const std::string& text) { return IsPlaceholder(text) ? "" : text; }
std::string Iso(const Stamp& s) { return IsoText(s.fields); }
std::string Zoned(const Stamp& s) { return IsoOffsetText(s.fields); }

void Trips(const Log& log, OutputBuffer* out) {
  // Twenty fixed columns, five for each of five channels and the two offset times make 47; the row
  // below has to follow the same order.
  Row header = {"trip", "start", "end", "start_date", "start_time", "end_date", "end_time",
                "duration_seconds", "distance", "distance_unit", "max_speed", "avg_speed",
                "speed_unit", "hard_brakes", "extreme_brakes", "hard_accels", "extreme_accels",
                "disconnected", "vin", "mode"};
  for (int c = 0; c < 5; ++c) {
    const std::string p = "ch" + std::to_string(c) + "_";
    for (const char* name : {"code", "parameter", "units", "interval", "samples"}) header.push_back(p + name);
  }
  header.push_back("start_with_offset");
  header.push_back("end_with_offset");
  Line(header, out);
  for (int32_t t = 0; t < log.trips; ++t) {
    // The speed points are skipped because no column here uses them; SpeedEvents reads them for
    // its own table.
    const Trip trip = ReadTrip(log, t, SpeedPoints::kSkip);
    const TripRecord& r = trip.record;
    // A duration of 1:02:03 gives 3600 + 120 + 3 = 3723.
    const int seconds = r.duration.hour * 3600 + r.duration.minute * 60 + r.duration.second;
    // Trips are read by index from 0 but printed from 1. The samples and speed-events tables do
    // the same, so the tables can be joined on this column.
    Row row = {std::to_string(t + 1), Iso(trip.start), Iso(trip.end), trip.start.date,
               trip.start.time, trip.end.date, trip.end.time, std::to_string(seconds),
               Number(r.distance), log.units.distance, Number(r.maxSpeed), Number(r.avgSpeed),
               log.units.velocity, std::to_string(r.hardBrakeCount),
               std::to_string(r.extremeBrakeCount), std::to_string(r.hardAccelCount),
               std::to_string(r.extremeAccelCount), r.disconnected ? "1" : "0", trip.vin,
               std::to_string(r.mode)};
    // The header has five channel groups, so trip.channels must hold five entries or the offset
    // times below land under the wrong headings.
    for (const Channel& ch : trip.channels) {
      row.push_back(std::to_string(ch.configuredCode));
      row.push_back(Text(ch.name));
      row.push_back(Text(ch.units));
      row.push_back(std::to_string(ch.interval));
      row.push_back(std::to_string(ch.sampleCount));
    }
    row.push_back(Zoned(trip.start));
    row.push_back(Zoned(trip.end));
    Line(row, out);
  }
}

// A field of text, appended quoted where it has to be.
void AppendField(const std::string& text, OutputBuffer* out) {
  // The same characters as in Field decide whether quoting is needed; the two tests must stay
  // alike. Plain text is appended without building a temporary string.
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out->Append(text);
  } else {
    out->Append(Field(text));
  }
}

// One run of a channel's rows: the fixed fields are the run's texts, its
// lead ("trip,channel,") and middle (",parameter,units,"). Numbers never need
// quoting.
void SampleRows(const SampleRun& run, const Sample* samples, size_t count,
                const std::string* statuses, OutputBuffer* out) {
  // Each formatting thread has its own cache, so no lock is needed, and it lives on from one run
  // to the next.
  static thread_local NumberTextCache cache;
  NumberTextCache& numbers = cache;
  const Piece lead(run.lead);
  const Piece texts(run.middle);
  // The line in one claimed stretch: the texts, two integers, two doubles
  // and the separators.
  const size_t room = lead.size() + texts.size() + 2 * 12 + 2 * kShortestRoom + 4 + Piece::kRoom;
  // Numbering starts at the run's own first index rather than 0, so a run that begins partway
  // through a channel still prints the right sample numbers.
  int32_t s = run.first;
  for (const Sample* sample = samples; sample != samples + count; ++sample, ++s) {
    // The claimed room covers everything but the status, whose length is not known in advance.
    // That is why both paths commit before anything else is appended to the buffer.
    char* at = out->Claim(room);
    at = lead.Put(at);
    // An int32_t takes at most 11 characters, as in -2147483648, so 12 are enough.
    at = std::to_chars(at, at + 12, s).ptr;
    *at++ = ',';
    at = std::to_chars(at, at + 12, sample->code).ptr;
    at = texts.Put(at);
    at = ShortestChars(at, static_cast<double>(sample->timeOffset), numbers);
    *at++ = ',';
    // A missing value writes no digits, but the comma after it still goes out, which leaves an
    // empty field.
    if (!IsNoData(sample->value)) at = ShortestChars(at, sample->value, numbers);
    *at++ = ',';
    // Samples of other codes end here with an empty status field and take nothing from statuses.
    if (sample->code != kFuelStatusCode) {
      *at++ = '\n';
      out->Commit(at);
      continue;
    }
    out->Commit(at);
    // The pointer moves on for every fuel status sample, even when the text is a placeholder and
    // is left out. The array must therefore hold one entry per such sample of the run, in sample
    // order.
    const std::string& status = *statuses++;
    if (!IsPlaceholder(status)) AppendField(status, out);
    out->Append('\n');
  }
}

// One row per sample, millions of them: read here, formatted and written by
// SampleOutput's threads.
void Samples(const Log& log, OutputBuffer* out) {
  SampleOutput rows(out, SampleRows);
  Line({"trip", "channel", "sample", "code", "parameter", "units", "time_offset", "value", "status"},
       rows.text());
  for (int32_t t = 0; t < log.trips; ++t) {
    const std::array<Channel, 5> channels = ReadChannels(log, t);
    for (int c = 0; c < 5; ++c) {
      const Channel& ch = channels[c];
      // A channel without samples adds no rows at all.
      if (ch.sampleCount <= 0) continue;
      // The texts that repeat on every row are built and quoted once here, and SampleRows copies
      // them as they are. For the first trip and channel 2 the lead is "1,2,"; placeholder units
      // leave the middle ending in two commas.
      rows.AddChannel(log, t, c, ch.sampleCount, std::to_string(t + 1) + "," + std::to_string(c) + ",",
                      "," + Field(Text(ch.name)) + "," + Field(Text(ch.units)) + ",");
    }
  }
  rows.Finish();
}

void SpeedEvents(const Log& log, OutputBuffer* out) {
  Line({"trip", "kind", "index", "time", "date", "time_of_day", "speed", "speed_unit",
        "time_with_offset"},
       out);
  for (int32_t t = 0; t < log.trips; ++t) {
    const SpeedEventLists events = ReadSpeedEvents(log, t);
    // The index restarts at 0 for each kind within a trip, so it takes trip, kind and index
    // together to identify a row.
    for (int k = 0; k < kSpeedEventKinds; ++k) {
      const auto& points = events[k];
      for (size_t i = 0; i < points.size(); ++i) {
        Line({std::to_string(t + 1), SpeedEventKindKey(k), std::to_string(i), Iso(points[i].time),
              points[i].time.date, points[i].time.time, Number(points[i].speed), log.units.velocity,
              Zoned(points[i].time)},
             out);
      }
    }
  }
}

void ActivityTable(const Log& log, OutputBuffer* out) {
  Line({"index", "time", "date", "time_of_day", "code", "description", "time_with_offset"}, out);
  for (int32_t i = 0; i < log.activity; ++i) {
    const Activity a = ReadActivity(log, i);
    Line({std::to_string(i), Iso(a.time), a.time.date, a.time.time, std::to_string(a.code),
          a.description, Zoned(a.time)},
         out);
  }
}

void AccidentTable(const Log& log, OutputBuffer* out) {
  Row header = {"accident", "time", "date", "time_of_day", "max_speed", "speed_unit"};
  // Gives speed_0 to speed_19. The row adds one field per entry of a.speeds, and a missing speed
  // becomes an empty field so the later ones keep their columns.
  for (int k = 0; k < 20; ++k) header.push_back("speed_" + std::to_string(k));
  header.push_back("time_with_offset");
  Line(header, out);
  for (int32_t i = 0; i < log.accidents; ++i) {
    const Accident a = ReadAccident(log, i);
    Row row = {std::to_string(i), Iso(a.time), a.time.date, a.time.time, Number(a.maxSpeed),
               log.units.velocity};
    for (double speed : a.speeds) row.push_back(Number(speed));
    row.push_back(Zoned(a.time));
    Line(row, out);
  }
}

void TroubleCodeTable(const Log& log, OutputBuffer* out) {
  Line({"index", "time", "date", "time_of_day", "number", "code", "description", "freeze_frame",
        "fuel_pressure", "intake_manifold_pressure", "pressure_unit", "coolant_temperature",
        "temperature_unit", "engine_load", "engine_speed", "engine_speed_unit", "vehicle_speed",
        "speed_unit", "short_term_fuel_trim_bank1", "short_term_fuel_trim_bank2",
        "long_term_fuel_trim_bank1", "long_term_fuel_trim_bank2", "fuel_system1_status",
        "fuel_system2_status", "time_with_offset"},
       out);
  const UnitTexts& u = log.units;
  for (int32_t i = 0; i < log.troubleCodes; ++i) {
    const TroubleCode tc = ReadTroubleCode(log, i);
    const DiagnosticRecord& r = tc.record;
    // The readings are written whatever the freeze_frame flag says; a missing one turns into an
    // empty field only through Number or Text.
    Line({std::to_string(i), Iso(tc.time), tc.time.date, tc.time.time, std::to_string(tc.number),
          tc.code, Text(tc.description), tc.hasFreezeFrame ? "1" : "0", Number(r.fuelPressure),
          Number(r.intakeManifoldPressure), u.pressure, Number(r.coolantTemperature),
          u.temperature, Number(r.engineLoad), Number(r.engineSpeed), u.angularVelocity,
          Number(r.vehicleSpeed), u.velocity, Number(r.shortTermFuelTrimBank1),
          Number(r.shortTermFuelTrimBank2), Number(r.longTermFuelTrimBank1),
          Number(r.longTermFuelTrimBank2), Text(tc.fuelSystem1), Text(tc.fuelSystem2),
          Zoned(tc.time)},
         out);
  }
}

using Writer = void (*)(const Log&, OutputBuffer*);
// Both the list of names and the lookup come from this table, so a new writer needs only an entry
// here. It is built on first use and lasts as long as the program, which keeps the returned
// reference valid.
const std::vector<std::pair<std::string, Writer>>& Writers() {
  static const std::vector<std::pair<std::string, Writer>> writers = {
      {"trips", Trips},           {"samples", Samples},
      {"speed-events", SpeedEvents}, {"activity", ActivityTable},
      {"accidents", AccidentTable}, {"trouble-codes", TroubleCodeTable},
  };
  return writers;
}

}  // namespace

const std::vector<std::string>& CsvTables() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& w : Writers()) list.push_back(w.first);
    return list;
  }();
  return names;
}

// A name that matches no entry writes nothing and raises no error, so callers should take names
// from CsvTables().
void CsvTable(const Log& log, const std::string& table, OutputBuffer* out) {
  for (const auto& w : Writers()) {
    if (w.first == table) w.second(log, out);
  }
}

}  // namespace tellvar
