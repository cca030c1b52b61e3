// tellvar archive add: import a log through the SDK at the logger's own
// units, then store it in one transaction, skipping what is already there.
#include "add.h"

#include <xxhash.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "TellvarSDK.h"
#include "check.h"
#include "common.h"
#include "convert.h"
#include "db.h"
#include "device.h"
#include "log.h"
#include "schema.h"
#include "text.h"

namespace tellvar::archive {
namespace {

// What one log decoded to, read out of the SDK's stores before they are
// cleared for the next source: the transaction and a download's hash walk it.
struct ImportedTrip : Trip {
  // One vector per channel, for channels 0 to 4. A sample's position in its vector is the sample
  // number it gets in the archive.
  std::array<std::vector<Sample>, 5> samples;
};
struct Imported {
  std::vector<ImportedTrip> trips;
  std::vector<Activity> activity;
  std::vector<Accident> accidents;
  std::vector<TroubleCode> troubleCodes;
};

struct Source {
  std::string kind;      // "file" or "logger"
  std::string name;      // path or port name
  // Stays -1 for a download, which Store turns into an empty Value.
  int64_t size = -1;     // bytes of the file
  // Together with the vehicle this identifies a log: Store looks up an earlier addition by these
  // two.
  std::string hash;      // "xxh3:..." of the file, or of the decoded records of a download
  std::string serial;    // the logger's serial number for a download
};

// Pads to 16 hexadecimal digits, so that all hashes have one length: 255 gives
// "xxh3:00000000000000ff". The 21 characters and the NUL fit the buffer.
std::string HexHash(XXH64_hash_t hash) {
  char text[32];
  std::snprintf(text, sizeof text, "xxh3:%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Reads in blocks of 1 MiB, so memory use does not grow with the file. The size is counted from
// the bytes read, so size and hash describe the same content. On a failed open or read it throws
// before anything is written to source.
void HashFile(const std::string& path, Source* source) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw ToolError("cannot read " + path + ": " + std::strerror(errno));
  XXH3_state_t* state = XXH3_createState();
  XXH3_64bits_reset(state);
  std::vector<char> buffer(1 << 20);
  int64_t size = 0;
  size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    XXH3_64bits_update(state, buffer.data(), got);
    size += static_cast<int64_t>(got);
  }
  // fread returns 0 at the end of the file and may do so on an error too. The stream's error flag
  // tells them apart, and it has to be read before fclose.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  const XXH64_hash_t hash = XXH3_64bits_digest(state);
  XXH3_freeState(state);
  if (failed) throw ToolError("cannot read " + path + ": " + std::strerror(errno));
  source->size = size;
  source->hash = HexHash(hash);
}

// A download has no file: what identifies it is what it decoded to.
std::string HashOfLog(const Imported& log) {
  XXH3_state_t* state = XXH3_createState();
  XXH3_64bits_reset(state);
  // The order of these calls is part of the hash. Another order, or one more field, would give a
  // repeated download a different hash, and Store would no longer recognise the log as added
  // before.
  auto add = [&](const void* data, size_t size) { XXH3_64bits_update(state, data, size); };
  for (const ImportedTrip& trip : log.trips) {
    add(&trip.record, sizeof trip.record);
    for (const auto& samples : trip.samples) {
      for (const Sample& s : samples) {
        add(&s.code, sizeof s.code);
        add(&s.timeOffset, sizeof s.timeOffset);
        add(&s.value, sizeof s.value);
      }
    }
    for (const auto& points : trip.speedEvents) {
      for (const SpeedPoint& p : points) {
        add(&p.time.fields, sizeof p.time.fields);
        add(&p.speed, sizeof p.speed);
      }
    }
  }
  for (const Activity& a : log.activity) {
    add(&a.time.fields, sizeof a.time.fields);
    add(&a.code, sizeof a.code);
    add(a.description.data(), a.description.size());
  }
  for (const Accident& a : log.accidents) {
    add(&a.time.fields, sizeof a.time.fields);
    add(a.speeds.data(), sizeof a.speeds);
  }
  for (const TroubleCode& c : log.troubleCodes) {
    add(&c.time.fields, sizeof c.time.fields);
    add(&c.number, sizeof c.number);
  }
  const XXH64_hash_t hash = XXH3_64bits_digest(state);
  XXH3_freeState(state);
  return HexHash(hash);
}

// The fixed-width form, 20 characters long, makes the stored texts sort in time order.
std::string NowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Copies everything out of the SDK's stores, so that Acquire can clear them straight afterwards.
// Each list keeps the SDK's order, on which the sample and occurrence numbers in Store depend.
Imported ReadImported() {
  const Log log = OpenLog(DateStyle{});
  Imported imported;
  imported.trips.reserve(log.trips);
  for (int32_t t = 0; t < log.trips; ++t) {
    ImportedTrip trip;
    // Assigns the Trip part only; the samples belong to ImportedTrip and are filled by the loop
    // that follows.
    static_cast<Trip&>(trip) = ReadTrip(log, t);
    for (int32_t c = 0; c < 5; ++c) {
      auto& samples = trip.samples[c];
      samples.reserve(trip.channels[c].sampleCount);
      for (int32_t i = 0; i < trip.channels[c].sampleCount; ++i) samples.push_back(ReadSample(t, c, i));
    }
    imported.trips.push_back(std::move(trip));
  }
  for (int32_t i = 0; i < log.activity; ++i) imported.activity.push_back(ReadActivity(log, i));
  for (int32_t i = 0; i < log.accidents; ++i) imported.accidents.push_back(ReadAccident(log, i));
  for (int32_t i = 0; i < log.troubleCodes; ++i) imported.troubleCodes.push_back(ReadTroubleCode(log, i));
  return imported;
}

// Missing readings become an empty Value, so that the SDK's no-data number is not stored as if it
// had been measured.
Value Optional(double value) { return IsNoData(value) ? Value{} : Value{value}; }
Value OptionalText(const std::string& text) {
  return text.empty() || IsPlaceholder(text) ? Value{} : Value{text};
}

// Reads what the SDK decoded from `source` at the native units.
Imported Acquire(const AddOptions& options, const std::string& file, Source* source) {
  // A source refused halfway leaves by an exception and skips the clearing further down, so each
  // source starts by clearing. The native units are chosen before anything is read, because the
  // archive's columns have fixed units, such as distance_km and fuel_pressure_kpa.
  ClearAllLogFiles();
  SelectNativeUnits();
  if (!file.empty()) {
    // Hashing comes first, so an unreadable file ends here with its own message, before the SDK is
    // asked to import it.
    HashFile(file, source);
    source->kind = "file";
    source->name = file;
    if (!ImportLogs(file.c_str())) ThrowImportRefusal(file, file);
  } else {
    PortSession session(options.port);
    char serial[16] = {};
    session.Check(GetSerialNumber(serial), "reading the serial number");
    source->serial = Utf8FromCp1252(serial, sizeof serial);
    if (!DownloadLogBuffer()) {
      throw ToolError("downloading the log from " + session.name() +
                      " failed (the SDK gives no reason for a failed download)");
    }
    source->kind = "logger";
    source->name = session.name();
  }
  Imported log = ReadImported();
  ClearAllLogFiles();
  // A download can be hashed only now, once its records have been read out; a file got its hash
  // before the import.
  if (source->kind == "logger") source->hash = HashOfLog(log);
  return log;
}

// Takes the first of these that is not empty: the --vehicle name, the logger's serial number, the
// first VIN in trip order. A file has no serial number here, so without --vehicle it depends on a
// VIN. Throwing at this point refuses the log before its transaction begins.
std::string VehicleName(const AddOptions& options, const Source& source, const Imported& log) {
  if (!options.vehicle.empty()) return options.vehicle;
  if (!source.serial.empty()) return source.serial;
  for (const ImportedTrip& trip : log.trips) {
    if (!trip.vin.empty()) return trip.vin;
  }
  throw ToolError(source.name + " names no vehicle (its trips carry no VIN): give --vehicle NAME");
}

struct Added {
  bool newLog = false;
  int64_t logId = 0;
  size_t newTrips = 0;
  size_t samples = 0;
  std::string vehicle;
  std::string previousAddition;  // when the log was there already
};

// Expects the row to exist, because an insert has just conflicted with it; an empty result is
// therefore an error and not a normal answer.
int64_t IdOf(Database* db, const std::string& select, const Row& key) {
  const auto rows = db->Query(select, key);
  if (rows.empty()) throw ToolError("the archive " + db->name() + " lost a row it just stored");
  return AsInt(rows[0][0]);
}

// Inserts one parent row, or finds the one with its key: (new?, id).
std::pair<bool, int64_t> InsertOrFind(Database* db, const std::string& insert, const Row& values,
                                      const std::string& select, const Row& key) {
  // RETURNING yields a row only when the insert took place, and a conflict yields none, which is
  // how new and existing rows are told apart. The select must look up the same key that caused the
  // conflict, or it finds another row or none.
  const auto rows = db->Query(insert + " ON CONFLICT DO NOTHING RETURNING id", values);
  if (!rows.empty()) return {true, AsInt(rows[0][0])};
  return {false, IdOf(db, select, key)};
}

// Works inside the caller's transaction and neither begins nor commits one. Parents go in first
// (vehicle, log, trips), because the later rows carry their ids. An exception on the way leaves
// the undoing to StoreInTransaction.
Added Store(Database* db, const Source& source, const std::string& vehicle, const Imported& log,
            Progress* progress) {
  Added added;
  added.vehicle = vehicle;
  const std::string now = NowUtc();
  const int64_t vehicleId =
      InsertOrFind(db, "INSERT INTO vehicles (name, serial, added_at) VALUES (?, ?, ?)",
                   {vehicle, OptionalText(source.serial), now},
                   "SELECT id FROM vehicles WHERE name = ?", {vehicle})
          .second;

  size_t sampleCount = 0;
  for (const ImportedTrip& trip : log.trips) {
    for (const auto& samples : trip.samples) sampleCount += samples.size();
  }
  added.samples = sampleCount;
  const auto logRow = db->Query(
      "INSERT INTO logs (vehicle_id, source_kind, file_name, size_bytes, content_hash, added_at, "
      "trips, samples) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING RETURNING id",
      {vehicleId, source.kind, source.name, source.size < 0 ? Value{} : Value{source.size},
       source.hash, now, static_cast<int64_t>(log.trips.size()), static_cast<int64_t>(sampleCount)});
  // No id came back, so the log counts as present. The result keeps newLog false and newTrips 0,
  // and Add prints the time of the earlier addition instead of counts.
  if (logRow.empty()) {
    // The same bytes again: everything in them is there already.
    const auto before = db->Query("SELECT added_at FROM logs WHERE vehicle_id = ? AND content_hash = ?",
                                  {vehicleId, source.hash});
    added.previousAddition = before.empty() ? "" : AsText(before[0][0]);
    return added;
  }
  added.newLog = true;
  const int64_t logId = AsInt(logRow[0][0]);
  added.logId = logId;

  // Trips: a trip is its vehicle's trip starting at that second (the
  // occurrence tells apart two starting in the same second).
  std::vector<int64_t> tripIds;
  // Runs parallel to tripIds and log.trips. Later steps index both by trip number, so every trip
  // adds one entry to each, whether it was new or found.
  std::vector<bool> tripIsNew;
  std::map<std::string, int64_t> tripOccurrence;
  for (const ImportedTrip& trip : log.trips) {
    const TripRecord& r = trip.record;
    const std::string start = StampText(r.startTime);
    // The first trip starting at a given second gets 0, the next one 1. The number is part of the
    // trip's key, so it matches an earlier addition only while such trips come in the same order.
    const int64_t occurrence = tripOccurrence[start]++;
    // A duration of 1:02:03 becomes 3600 + 120 + 3 = 3723 seconds.
    const int64_t duration = int64_t{r.duration.hour} * 3600 + r.duration.minute * 60 + r.duration.second;
    const auto [isNew, id] = InsertOrFind(
        db,
        "INSERT INTO trips (vehicle_id, log_id, start_time, occurrence, end_time, duration_seconds, vin, "
        "mode, distance_km, max_speed_kph, avg_speed_kph, hard_brakes, extreme_brakes, hard_accels, "
        "extreme_accels, disconnected, speed_band1_kph, speed_band2_kph, speed_band3_kph, "
        "brake_threshold1_g, brake_threshold2_g, accel_threshold1_g, accel_threshold2_g) VALUES "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {vehicleId, logId, start, occurrence, StampText(r.endTime), duration, OptionalText(trip.vin),
         int64_t{r.mode}, r.distance, r.maxSpeed, r.avgSpeed, int64_t{r.hardBrakeCount},
         int64_t{r.extremeBrakeCount}, int64_t{r.hardAccelCount}, int64_t{r.extremeAccelCount},
         int64_t{r.disconnected}, Optional(r.speedBands[0]), Optional(r.speedBands[1]),
         Optional(r.speedBands[2]), Optional(r.brakeThresholds[0]), Optional(r.brakeThresholds[1]),
         Optional(r.accelThresholds[0]), Optional(r.accelThresholds[1])},
        "SELECT id FROM trips WHERE vehicle_id = ? AND start_time = ? AND occurrence = ?",
        {vehicleId, start, occurrence});
    added.newTrips += isNew;
    tripIds.push_back(id);
    tripIsNew.push_back(isNew);
  }

  // Channels, samples and speed points belong to a trip: a sample is its
  // trip's channel's sample number, a point its trip's kind's point number.
  db->InsertIgnore("channels",
                   {"trip_id", "channel", "configured_code", "parameter_code", "interval_seconds",
                    "flags", "parameter"},
                   log.trips.size() * 5, [&](size_t i, Row* row) {
                     // The row number holds both trip and channel: row 12 is trip 2 (12 / 5),
                     // channel 2 (12 % 5). Each trip gets five rows, even for a channel without
                     // samples.
                     const Trip& trip = log.trips[i / 5];
                     const Channel& c = trip.channels[i % 5];
                     *row = {tripIds[i / 5], static_cast<int64_t>(i % 5), int64_t{c.configuredCode},
                             int64_t{c.sampleCode}, int64_t{c.interval},
                             int64_t{trip.record.channelFlags[i % 5]}, OptionalText(c.name)};
                   });

  // A trip this transaction created has no samples anywhere yet, and no
  // other addition can give it any before this one commits: its samples go
  // in without a look for ones already there. Trips already stored (an
  // overlapping download) get only the samples they lack.
  size_t done = 0;
  const std::string label = source.name + ": ";
  // The first pass takes the trips this transaction created, the second those found in the
  // archive; mayExist is false only in the first. The count must equal the number of samples the
  // walk visits, since the walk reads past its lists if it is asked for more.
  for (const bool fresh : {true, false}) {
    std::vector<size_t> trips;
    size_t count = 0;
    for (size_t t = 0; t < log.trips.size(); ++t) {
      if (tripIsNew[t] != fresh) continue;
      trips.push_back(t);
      for (const auto& samples : log.trips[t].samples) count += samples.size();
    }
    // Walks the samples of these trips in key order.
    size_t trip = 0, channel = 0, sample = 0;
    // Moves on from a channel that is used up, and over empty ones, until a sample is found or the
    // trips end. With channel sizes 2, 0, 1, 0, 0 it goes from sample 1 of channel 0 straight to
    // sample 0 of channel 2, then to the next trip.
    auto advance = [&]() {
      while (trip < trips.size() && sample >= log.trips[trips[trip]].samples[channel].size()) {
        sample = 0;
        if (++channel == 5) {
          channel = 0;
          ++trip;
        }
      }
    };
    // The first trip's first channels may be empty, so the walk has to be placed on a real sample
    // before the first row is asked for.
    advance();
    db->InsertIgnore(
        "samples", {"trip_id", "channel", "sample", "code", "time_offset", "value"}, count,
        [&](size_t, Row* row) {
          // The walk keeps its own position and ignores the row number, so the rows must be asked
          // for once each and in order. The cells are set by index, which needs a row that already
          // has six of them.
          const size_t t = trips[trip];
          const Sample& s = log.trips[t].samples[channel][sample];
          Row& r = *row;
          r[0] = tripIds[t];
          r[1] = static_cast<int64_t>(channel);
          r[2] = static_cast<int64_t>(sample);
          r[3] = int64_t{s.code};
          r[4] = static_cast<double>(s.timeOffset);
          r[5] = Optional(s.value);
          ++sample;
          advance();
        },
        [&](size_t rows) {
          // done carries the samples of the first pass into the second, so the figure runs on
          // towards the total of the whole log.
          progress->Show(label + std::to_string(done + rows) + " of " + std::to_string(sampleCount) +
                         " samples");
        },
        /*mayExist=*/!fresh);
    done += count;
  }

  // Rows are asked for by number, but the speed events lie in lists of differing length per trip
  // and kind. This flat list turns a row number into its place.
  struct PointAt {
    size_t trip;
    int kind;
    size_t index;
  };
  std::vector<PointAt> points;
  for (size_t t = 0; t < log.trips.size(); ++t) {
    for (int k = 0; k < kSpeedEventKinds; ++k) {
      for (size_t p = 0; p < log.trips[t].speedEvents[k].size(); ++p) points.push_back({t, k, p});
    }
  }
  db->InsertIgnore("speed_events", {"trip_id", "kind", "idx", "time", "speed_kph"}, points.size(),
                   [&](size_t i, Row* row) {
                     const PointAt& p = points[i];
                     const SpeedPoint& point = log.trips[p.trip].speedEvents[p.kind][p.index];
                     *row = {tripIds[p.trip], std::string(SpeedEventKindKey(p.kind)),
                             static_cast<int64_t>(p.index), StampText(point.time.fields),
                             Optional(point.speed)};
                   });

  // Activity: the vehicle's entry of that code at that second; the
  // occurrence counts entries alike within one log, which a later download
  // repeats in the same order.
  std::map<std::pair<std::string, int32_t>, int64_t> activityOccurrence;
  std::vector<int64_t> occurrences;
  for (const Activity& a : log.activity) {
    // Three entries with the same code and second get 0, 1 and 2, while another code at that
    // second starts at 0 again. The numbers are worked out beforehand in log order, so the row
    // callback only looks them up.
    occurrences.push_back(activityOccurrence[{StampText(a.time.fields), a.code}]++);
  }
  db->InsertIgnore("activity",
                   {"vehicle_id", "log_id", "time", "code", "description", "occurrence"},
                   log.activity.size(), [&](size_t i, Row* row) {
                     const Activity& a = log.activity[i];
                     *row = {vehicleId, logId, StampText(a.time.fields), int64_t{a.code},
                             a.description, occurrences[i]};
                   });

  // Accidents: the vehicle's accident at that second (and occurrence), with
  // its trace stored once.
  std::map<std::string, int64_t> accidentOccurrence;
  for (const Accident& a : log.accidents) {
    const std::string time = StampText(a.time.fields);
    const int64_t occurrence = accidentOccurrence[time]++;
    const auto [isNew, id] = InsertOrFind(
        db, "INSERT INTO accidents (vehicle_id, log_id, time, occurrence, max_speed_kph) VALUES (?, ?, ?, ?, ?)",
        {vehicleId, logId, time, occurrence, Optional(a.maxSpeed)},
        "SELECT id FROM accidents WHERE vehicle_id = ? AND time = ? AND occurrence = ?",
        {vehicleId, time, occurrence});
    // An accident that was found had its trace stored in the transaction that created it, so only
    // a new one needs its samples written.
    if (!isNew) continue;
    db->InsertIgnore("accident_trace", {"accident_id", "sample", "speed_kph"}, a.speeds.size(),
                     [&](size_t i, Row* row) {
                       *row = {id, static_cast<int64_t>(i), Optional(a.speeds[i])};
                     });
  }

  // Trouble codes: the vehicle's code number at that second.
  db->InsertIgnore(
      "trouble_codes",
      {"vehicle_id", "log_id", "time", "number", "code", "description", "freeze_frame",
       "fuel_pressure_kpa", "intake_manifold_pressure_kpa", "coolant_temperature_c",
       "engine_load_percent", "engine_speed_rpm", "vehicle_speed_kph", "short_term_fuel_trim_bank1",
       "short_term_fuel_trim_bank2", "long_term_fuel_trim_bank1", "long_term_fuel_trim_bank2",
       "fuel_system1_status", "fuel_system2_status"},
      log.troubleCodes.size(), [&](size_t i, Row* row) {
        const TroubleCode& c = log.troubleCodes[i];
        const DiagnosticRecord& f = c.record;
        const bool ff = c.hasFreezeFrame;
        // Without a freeze frame every reading is stored as an empty Value, whatever the record
        // holds, and the freeze_frame column is 0.
        auto value = [&](double v) { return ff ? Optional(v) : Value{}; };
        *row = {vehicleId, logId, StampText(c.time.fields), int64_t{c.number}, OptionalText(c.code),
                OptionalText(c.description), int64_t{ff}, value(f.fuelPressure),
                value(f.intakeManifoldPressure), value(f.coolantTemperature), value(f.engineLoad),
                value(f.engineSpeed), value(f.vehicleSpeed), value(f.shortTermFuelTrimBank1),
                value(f.shortTermFuelTrimBank2), value(f.longTermFuelTrimBank1),
                value(f.longTermFuelTrimBank2), ff ? OptionalText(c.fuelSystem1) : Value{},
                ff ? OptionalText(c.fuelSystem2) : Value{}};
      });
  return added;
}

// One transaction per log. A concurrent addition that deadlocked with this
// one is run again: the keys make a second run add only what is missing.
Added StoreInTransaction(Database* db, const Source& source, const std::string& vehicle,
                         const Imported& log, Progress* progress) {
  // Makes at most eight attempts; the eighth failure becomes a ToolError. Each attempt starts with
  // a new Added, so the counts reported are those of the run that was committed. Commit stands
  // inside the try, so a retryable failure there is also run again.
  for (int attempt = 1;; ++attempt) {
    db->Begin();
    try {
      Added added = Store(db, source, vehicle, log, progress);
      db->Commit();
      return added;
    } catch (const RetryableError& e) {
      db->Rollback();
      if (attempt == 8) throw ToolError("the archive " + db->name() + " kept failing: " + e.what());
    } catch (...) {
      // Other failures are rolled back too, but passed on unchanged and not tried again.
      db->Rollback();
      throw;
    }
  }
}

std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void Add(const AddOptions& options, OutputBuffer*) {
  // This check and the next come before the database is opened, so a wrong command line touches no
  // archive. Both end with status 2, unlike the status 1 of refused logs.
  if (options.port == 0 && options.files.empty()) {
    throw ToolError("archive add needs FILE... or --port N", 2);
  }
  if (options.port != 0 && !options.files.empty()) {
    throw ToolError("archive add takes FILE... or --port N, not both", 2);
  }
  const std::string target = DatabaseTarget(options.db);
  auto db = OpenDatabase(target, OpenOptions{true});
  PrepareSchema(db.get());

  std::vector<std::string> sources = options.files;
  // An empty name stands for the logger: Acquire downloads when it gets one, so the same loop
  // serves files and a port.
  if (options.port != 0) sources = {""};
  Progress progress;
  size_t refused = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& file = sources[i];
    try {
      progress.Show((file.empty() ? std::string("downloading") : file) + " (" +
                    std::to_string(i + 1) + " of " + std::to_string(sources.size()) + ")");
      Source source;
      const Imported log = Acquire(options, file, &source);
      const std::string vehicle = VehicleName(options, source, log);
      const Added added = StoreInTransaction(db.get(), source, vehicle, log, &progress);
      progress.Done();
      // Each line as its log is committed: a later refusal does not hide it.
      std::string line;
      if (added.newLog) {
        line = ("Added " + source.name + " to " + vehicle + ": " +
                    Plural(log.trips.size(), "trip", "trips") + " (" +
                    std::to_string(added.newTrips) + " new), " +
                    Plural(added.samples, "sample", "samples") + ", " +
                    Plural(log.activity.size(), "activity entry", "activity entries") + ", " +
                    Plural(log.accidents.size(), "accident", "accidents") + ", " +
                    Plural(log.troubleCodes.size(), "trouble code", "trouble codes") + "\n");
      } else {
        line = (source.name + " is in the archive already (" + vehicle + ", added " +
                    added.previousAddition + "): nothing added\n");
      }
      std::fputs(line.c_str(), stdout);
      // Pushes the line out before the next source is started, which may take long or end the run.
      std::fflush(stdout);
    } catch (const DatabaseError&) {
      // A database failure ends the whole run and is not counted as one refused log. Logs
      // committed earlier stay, and their lines are already printed.
      throw;
    } catch (const ToolError& e) {
      progress.Done();
      // A refused log leaves the archive as it was; the others still go in.
      std::fprintf(stderr, "tellvar: %s\n", e.what());
      ++refused;
    }
  }
  if (refused > 0) {
    // Reached only after all sources were tried. Two refusals read "2 logs were not added", one
    // reads "1 log was not added".
    throw ToolError(Plural(refused, "log was", "logs were") + " not added", 1);
  }
}

}  // namespace tellvar::archive
