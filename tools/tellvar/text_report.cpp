#include <cstdio>

#include "output.h"
#include "text.h"

namespace tellvar {
namespace {

std::string Duration(const DateTimeFields& d) {
  char text[64];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", d.hour, d.minute, d.second);
  return text;
}

std::string When(const Stamp& stamp) { return stamp.date + " " + stamp.paddedTime; }

std::string Speed(double value, const Log& log) {
  if (IsNoData(value)) return "-";
  return FixedNumber(value, 1) + " " + log.units.velocity;
}

std::string Value(double value, int decimals, const std::string& unit) {
  if (IsNoData(value)) return "-";
  return unit.empty() ? FixedNumber(value, decimals) : FixedNumber(value, decimals) + " " + unit;
}

std::string Placeholder(const std::string& text) { return IsPlaceholder(text) ? "-" : text; }

std::string Heading(const std::string& title, size_t count) {
  return "\n" + title + " (" + std::to_string(count) + ")\n";
}

void Trips(const Log& log, std::string* out) {
  *out += Heading("Trips", log.trips.size());
  if (log.trips.empty()) return;
  Table table({"#", "Start", "End", "Duration", "Distance", "Max speed", "Avg speed", "Hard brakes",
               "Extreme brakes", "Hard accels", "Extreme accels", "Disconnected"},
              {true, false, false, true, true, true, true, true, true, true, true, false});
  for (size_t t = 0; t < log.trips.size(); ++t) {
    const Trip& trip = log.trips[t];
    const TripRecord& r = trip.record;
    table.AddRow({std::to_string(t + 1), When(trip.start), When(trip.end), Duration(r.duration),
                  FixedNumber(r.distance, 2) + " " + log.units.distance, Speed(r.maxSpeed, log),
                  Speed(r.avgSpeed, log), std::to_string(r.hardBrakeCount),
                  std::to_string(r.extremeBrakeCount), std::to_string(r.hardAccelCount),
                  std::to_string(r.extremeAccelCount), r.disconnected ? "yes" : "no"});
  }
  *out += table.Render("  ");
  for (size_t t = 0; t < log.trips.size(); ++t) {
    const Trip& trip = log.trips[t];
    *out += "\n  Trip " + std::to_string(t + 1) + " channels";
    if (!trip.vin.empty()) *out += " (VIN " + trip.vin + ")";
    *out += "\n";
    Table channels({"Channel", "Parameter", "Units", "Interval", "Samples"},
                   {true, false, false, true, true});
    for (int c = 0; c < 5; ++c) {
      const Channel& ch = trip.channels[c];
      channels.AddRow({std::to_string(c), Placeholder(ch.name), Placeholder(ch.units),
                       ch.interval < 0 ? "-" : std::to_string(ch.interval) + " s",
                       std::to_string(ch.samples.size())});
    }
    *out += channels.Render("    ");
  }
}

void SpeedEvents(const Log& log, std::string* out) {
  size_t count = 0;
  for (const Trip& trip : log.trips) {
    for (const auto& points : trip.speedEvents) count += points.size();
  }
  *out += Heading("Speed events", count);
  if (count == 0) return;
  Table table({"Trip", "Event", "Date", "Time", "Speed"}, {true, false, false, true, true});
  for (size_t t = 0; t < log.trips.size(); ++t) {
    for (int k = 0; k < kSpeedEventKinds; ++k) {
      for (const SpeedPoint& point : log.trips[t].speedEvents[k]) {
        table.AddRow({std::to_string(t + 1), SpeedEventKindLabel(k), point.time.date,
                      point.time.time, Speed(point.speed, log)});
      }
    }
  }
  *out += table.Render("  ");
}

void ActivityLog(const Log& log, std::string* out) {
  *out += Heading("Activity log", log.activity.size());
  if (log.activity.empty()) return;
  Table table({"Date", "Time", "Code", "Activity"}, {false, true, true, false});
  for (const Activity& a : log.activity) {
    table.AddRow({a.time.date, a.time.time, std::to_string(a.code), a.description});
  }
  *out += table.Render("  ");
}

void Accidents(const Log& log, std::string* out) {
  *out += Heading("Accidents", log.accidents.size());
  if (log.accidents.empty()) return;
  Table table({"#", "Date", "Time", "Max speed", "Speed trace, first to last (" + log.units.velocity + ")"},
              {true, false, true, true, false});
  for (size_t i = 0; i < log.accidents.size(); ++i) {
    const Accident& a = log.accidents[i];
    std::string trace;
    for (double speed : a.speeds) {
      if (!trace.empty()) trace += " ";
      trace += IsNoData(speed) ? "-" : FixedNumber(speed, 0);
    }
    table.AddRow({std::to_string(i + 1), a.time.date, a.time.time, Speed(a.maxSpeed, log), trace});
  }
  *out += table.Render("  ");
}

void TroubleCodes(const Log& log, std::string* out) {
  *out += Heading("Trouble codes", log.troubleCodes.size());
  if (log.troubleCodes.empty()) return;
  Table table({"#", "Code", "Date", "Time", "Description"}, {true, false, false, true, false});
  for (size_t i = 0; i < log.troubleCodes.size(); ++i) {
    const TroubleCode& tc = log.troubleCodes[i];
    table.AddRow({std::to_string(i + 1), tc.code.empty() ? "#" + std::to_string(tc.number) : tc.code,
                  tc.time.date, tc.time.time, Placeholder(tc.description)});
  }
  *out += table.Render("  ");
  for (size_t i = 0; i < log.troubleCodes.size(); ++i) {
    const TroubleCode& tc = log.troubleCodes[i];
    const DiagnosticRecord& r = tc.record;
    *out += "\n  Freeze frame of " + std::to_string(i + 1) + " (" +
            (tc.code.empty() ? "#" + std::to_string(tc.number) : tc.code) + ")";
    if (!tc.hasFreezeFrame) {
      *out += ": none recorded\n";
      continue;
    }
    *out += "\n";
    Table frame({"Value", "Reading"}, {false, false});
    const UnitTexts& u = log.units;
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
    frame.AddRow({"Fuel system 1", Placeholder(tc.fuelSystem1)});
    frame.AddRow({"Fuel system 2", Placeholder(tc.fuelSystem2)});
    *out += frame.Render("    ");
  }
}

}  // namespace

std::string TextReport(const Log& log) {
  std::string out = "Tellvar log from " + log.source + "\n";
  const UnitTexts& u = log.units;
  out += "Units: speed " + u.velocity + ", distance " + u.distance + ", temperature " +
         u.temperature + ", engine speed " + u.angularVelocity + ", pressure " + u.pressure +
         ", voltage " + u.voltage + ", acceleration " + u.acceleration + ", mass flow " +
         u.massFlow + ", angle " + u.angle + "\n";
  Trips(log, &out);
  SpeedEvents(log, &out);
  ActivityLog(log, &out);
  Accidents(log, &out);
  TroubleCodes(log, &out);
  return out;
}

}  // namespace tellvar
