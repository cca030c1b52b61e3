/*
 * Prints a whole log as plain text: a title, the units in use, then one section per kind of
 * record. TextReport calls the sections in order, and each hands StreamTable a function that reads
 * records from the log and passes them on as rows. That function runs twice, so records are read
 * again rather than held in memory. Trips and TroubleCodes then read their records once more to
 * add a detail block for each. Table cells are escaped by Table, while log text appended directly
 * has to go through Printable first.
 */
#include <cstdio>

#include "output.h"
#include "text.h"

namespace tellvar {
namespace {

// Hours are not padded, so one hour, five minutes and nine seconds give "1:05:09". Only these
// three fields count; days or months in the record are not shown.
std::string Duration(const DateTimeFields& d) {
  char text[64];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", d.hour, d.minute, d.second);
  return text;
}

std::string When(const Stamp& stamp) { return stamp.date + " " + stamp.paddedTime; }

std::string Speed(double value, const Log& log) {
  // The test comes before formatting, so that the marker for a missing reading is never printed as
  // a speed.
  if (IsNoData(value)) return "-";
  return FixedNumber(value, 1) + " " + log.units.velocity;
}

std::string Value(double value, int decimals, const std::string& unit) {
  if (IsNoData(value)) return "-";
  // Without a unit no blank is left after the number.
  return unit.empty() ? FixedNumber(value, decimals) : FixedNumber(value, decimals) + " " + unit;
}

std::string Placeholder(const std::string& text) { return IsPlaceholder(text) ? "-" : text; }

std::string Heading(const std::string& title, size_t count) {
  // The leading newline sets each section apart from the one before.
  return "\n" + title + " (" + std::to_string(count) + ")\n";
}

// Writes a table of any length without holding it: `rows` is called twice
// with a sink for each row, first to measure the columns, then to write.
// The heading, with the number of rows, comes first.
template <typename Rows>
void StreamTable(const std::string& title, Table table, const std::string& indent, Rows rows,
                 OutputBuffer* out) {
  // Measures without keeping any row. `rows` has to deliver the same rows on both calls, or the
  // count in the heading and the column widths will not fit what is written.
  rows([&](const std::vector<std::string>& row) { table.Measure(row); });
  out->Append(Heading(title, table.measured()));
  // An empty section shows its heading with (0) and no column titles.
  if (table.measured() == 0) return;
  std::string line;
  table.WriteHeader(indent, &line);
  out->Append(line);
  // This sink has another type than the one of the first pass, which is why the callers' lambdas
  // take it as auto&&.
  rows([&](const std::vector<std::string>& row) {
    // Write appends, so the line must be emptied; reusing the string saves an allocation per row.
    line.clear();
    table.Write(row, indent, &line);
    out->Append(line);
  });
}

void Trips(const Log& log, OutputBuffer* out) {
  StreamTable(
      "Trips",
      Table({"#", "Start", "End", "Duration", "Distance", "Max speed", "Avg speed", "Hard brakes",
             "Extreme brakes", "Hard accels", "Extreme accels", "Disconnected"},
            {true, false, false, true, true, true, true, true, true, true, true, false}),
      "  ",
      [&](auto&& row) {
        for (int32_t t = 0; t < log.trips; ++t) {
          // The speed points are skipped because no column here needs them.
          const Trip trip = ReadTrip(log, t, SpeedPoints::kSkip);
          const TripRecord& r = trip.record;
          // Trips are numbered from 1 for the reader but indexed from 0 in the log.
          row({std::to_string(t + 1), When(trip.start), When(trip.end), Duration(r.duration),
               FixedNumber(r.distance, 2) + " " + log.units.distance, Speed(r.maxSpeed, log),
               Speed(r.avgSpeed, log), std::to_string(r.hardBrakeCount),
               std::to_string(r.extremeBrakeCount), std::to_string(r.hardAccelCount),
               std::to_string(r.extremeAccelCount), r.disconnected ? "yes" : "no"});
        }
      },
      out);
  // A second loop, because the channel blocks must follow the finished table. One trip is held at
  // a time.
  for (int32_t t = 0; t < log.trips; ++t) {
    const Trip trip = ReadTrip(log, t, SpeedPoints::kSkip);
    std::string text = "\n  Trip " + std::to_string(t + 1) + " channels";
    // This text does not pass through a Table, so the VIN is escaped here.
    if (!trip.vin.empty()) text += " (VIN " + Printable(trip.vin) + ")";
    text += "\n";
    // With only five rows, holding them and calling Render is simpler than streaming.
    Table channels({"Channel", "Parameter", "Units", "Interval", "Samples"},
                   {true, false, false, true, true});
    for (int c = 0; c < 5; ++c) {
      const Channel& ch = trip.channels[c];
      // A negative interval means there is none to show, and "-" then stands without the seconds
      // unit. Channels keep their numbers from 0, unlike trips.
      channels.AddRow({std::to_string(c), Placeholder(ch.name), Placeholder(ch.units),
                       ch.interval < 0 ? "-" : std::to_string(ch.interval) + " s",
                       std::to_string(ch.sampleCount)});
    }
    out->Append(text + channels.Render("    "));
  }
}

void SpeedEvents(const Log& log, OutputBuffer* out) {
  StreamTable(
      "Speed events",
      Table({"Trip", "Event", "Date", "Time", "Speed"}, {true, false, false, true, true}), "  ",
      [&](auto&& row) {
        for (int32_t t = 0; t < log.trips; ++t) {
          const SpeedEventLists events = ReadSpeedEvents(log, t);
          // Rows come out by trip, then by kind of event, so times within one trip need not rise
          // from row to row. A trip without events adds no row.
          for (int k = 0; k < kSpeedEventKinds; ++k) {
            for (const SpeedPoint& point : events[k]) {
              row({std::to_string(t + 1), SpeedEventKindLabel(k), point.time.date, point.time.time,
                   Speed(point.speed, log)});
            }
          }
        }
      },
      out);
}

void ActivityLog(const Log& log, OutputBuffer* out) {
  StreamTable(
      "Activity log", Table({"Date", "Time", "Code", "Activity"}, {false, true, true, false}), "  ",
      [&](auto&& row) {
        for (int32_t i = 0; i < log.activity; ++i) {
          const Activity a = ReadActivity(log, i);
          // The number stands beside the description, so entries with the same text can still be
          // told apart by code.
          row({a.time.date, a.time.time, std::to_string(a.code), a.description});
        }
      },
      out);
}

void Accidents(const Log& log, OutputBuffer* out) {
  StreamTable(
      "Accidents",
      Table({"#", "Date", "Time", "Max speed",
             "Speed trace, first to last (" + log.units.velocity + ")"},
            {true, false, true, true, false}),
      "  ",
      [&](auto&& row) {
        for (int32_t i = 0; i < log.accidents; ++i) {
          const Accident a = ReadAccident(log, i);
          std::string trace;
          // A missing sample keeps its place as "-", so the position in the trace still tells the
          // order: 30.4, no data and 12.0 give "30 - 12". The unit stands once, in the column
          // title.
          for (double speed : a.speeds) {
            if (!trace.empty()) trace += " ";
            trace += IsNoData(speed) ? "-" : FixedNumber(speed, 0);
          }
          row({std::to_string(i + 1), a.time.date, a.time.time, Speed(a.maxSpeed, log), trace});
        }
      },
      out);
}

std::string CodeName(const TroubleCode& tc) {
  // A record without a code text is named by its number, such as "#12".
  return tc.code.empty() ? "#" + std::to_string(tc.number) : tc.code;
}

void TroubleCodes(const Log& log, OutputBuffer* out) {
  StreamTable(
      "Trouble codes",
      Table({"#", "Code", "Date", "Time", "Description"}, {true, false, false, true, false}), "  ",
      [&](auto&& row) {
        for (int32_t i = 0; i < log.troubleCodes; ++i) {
          const TroubleCode tc = ReadTroubleCode(log, i);
          row({std::to_string(i + 1), CodeName(tc), tc.time.date, tc.time.time,
               Placeholder(tc.description)});
        }
      },
      out);
  // Follows the table, with the same numbering from 1, so a block can be matched to its row by the
  // # column.
  for (int32_t i = 0; i < log.troubleCodes; ++i) {
    const TroubleCode tc = ReadTroubleCode(log, i);
    const DiagnosticRecord& r = tc.record;
    // Built outside a Table, so the code name is escaped here.
    std::string text = "\n  Freeze frame of " + std::to_string(i + 1) + " (" + Printable(CodeName(tc)) + ")";
    // Says so in one line instead of printing a frame of dashes.
    if (!tc.hasFreezeFrame) {
      out->Append(text + ": none recorded\n");
      continue;
    }
    text += "\n";
    Table frame({"Value", "Reading"}, {false, false});
    const UnitTexts& u = log.units;
    // Each reading gets its row even when it has no data, so frames have the same twelve rows and
    // can be compared line by line.
    frame.AddRow({"Fuel pressure", Value(r.fuelPressure, 1, u.pressure)});
    frame.AddRow({"Intake manifold pressure", Value(r.intakeManifoldPressure, 1, u.pressure)});
    frame.AddRow({"Coolant temperature", Value(r.coolantTemperature, 1, u.temperature)});
    frame.AddRow({"Engine load", Value(r.engineLoad, 1, "%")});
    frame.AddRow({"Engine speed", Value(r.engineSpeed, 0, u.angularVelocity)});
    frame.AddRow({"Vehicle speed", Value(r.vehicleSpeed, 1, u.velocity)});
    frame.AddRow({"Short term fuel trim bank 1", Value(r.shortTermFuelTrimBank1, 2, "%")});
    frame.AddRow({"Short term fuel trim bank 2", Value(r.shortTermFuelTrimBank2, 2, "%")});
    frame.AddRow({"Long term fuel trim bank 1", Value(r.longTermFuelTrimBank1, 2, "%")});
    frame.AddRow({"Long term fuel trim bank 2", Value(r.longTermFuelTrimBank2, 2, "%")});
    // The fuel system states are texts, so a placeholder test replaces the no-data test of the
    // numbers above.
    frame.AddRow({"Fuel system 1", Placeholder(tc.fuelSystem1)});
    frame.AddRow({"Fuel system 2", Placeholder(tc.fuelSystem2)});
    out->Append(text + frame.Render("    "));
  }
}

}  // namespace

void TextReport(const Log& log, OutputBuffer* out) {
  const UnitTexts& u = log.units;
  out->Append(Printable("Tellvar log from " + log.source) + "\n");
  // The newline is added after Printable, which would otherwise turn it into \x0A.
  out->Append(Printable("Units: speed " + u.velocity +
                        ", distance " + u.distance + ", temperature " + u.temperature +
                        ", engine speed " + u.angularVelocity + ", pressure " + u.pressure +
                        ", voltage " + u.voltage + ", acceleration " + u.acceleration +
                        ", mass flow " + u.massFlow + ", angle " + u.angle) +
              "\n");
  Trips(log, out);
  SpeedEvents(log, out);
  ActivityLog(log, out);
  Accidents(log, out);
  TroubleCodes(log, out);
}

}  // namespace tellvar
