// tellvar archive list: the vehicles and the logs added for each.
#include "list.h"

#include <nlohmann/json.hpp>

#include "db.h"
#include "log.h"
#include "schema.h"
#include "text.h"

namespace tellvar::archive {

// Lists the archive's vehicles with their trip counts, first and last trip and the logs added for
// each. One query gets the vehicles, narrowed to one if a name is given, and a second gets the
// logs of all vehicles. The two are joined in memory by vehicle id, and the result is written
// either as a JSON document or as a vehicle table followed by one log table per vehicle.
void List(const ListOptions& options, OutputBuffer* out) {
  auto db = OpenDatabase(DatabaseTarget(options.db), OpenOptions{false});
  CheckSchema(db.get());
  // The name itself goes in as a bound parameter, so the clause and params must be present or
  // absent together.
  const std::string where = options.vehicle.empty() ? "" : " WHERE v.name = ?";
  const Row params = options.vehicle.empty() ? Row{} : Row{options.vehicle};
  // The subqueries keep a vehicle without trips in the list, with a count of 0 and null for both
  // times. A join to trips would drop it.
  const auto vehicles = db->Query(
      "SELECT v.id, v.name, v.serial, (SELECT COUNT(*) FROM trips t WHERE t.vehicle_id = v.id), "
      "(SELECT MIN(start_time) FROM trips t WHERE t.vehicle_id = v.id), "
      "(SELECT MAX(end_time) FROM trips t WHERE t.vehicle_id = v.id) FROM vehicles v" + where +
          " ORDER BY v.name",
      params);
  // Only a name that was asked for can be missing; an archive with no vehicles yet gives an empty
  // list.
  if (!options.vehicle.empty() && vehicles.empty()) {
    throw ToolError("the archive " + db->name() + " has no vehicle " + options.vehicle);
  }
  // Sorting by log id within the vehicle sets the order in both outputs, since the loops below
  // keep it.
  const auto logs = db->Query(
      "SELECT l.vehicle_id, l.id, l.source_kind, l.file_name, l.size_bytes, l.content_hash, "
      "l.added_at, l.trips, l.samples FROM logs l ORDER BY l.vehicle_id, l.id");

  if (options.format == "json") {
    nlohmann::json doc = {{"schema", "tellvar-archive-list"}, {"schemaVersion", 1},
                          {"vehicles", nlohmann::json::array()}};
    for (const Row& v : vehicles) {
      nlohmann::json vehicle = {{"name", AsText(v[1])},
                                {"serial", IsNull(v[2]) ? nlohmann::json(nullptr) : nlohmann::json(AsText(v[2]))},
                                {"trips", AsInt(v[3])},
                                {"first", IsNull(v[4]) ? nlohmann::json(nullptr) : nlohmann::json(AsText(v[4]))},
                                {"last", IsNull(v[5]) ? nlohmann::json(nullptr) : nlohmann::json(AsText(v[5]))},
                                {"logs", nlohmann::json::array()}};
      for (const Row& l : logs) {
        // Column 0 of a log is its vehicle_id and column 0 of a vehicle its id; the positions
        // follow the SELECT lists above.
        if (AsInt(l[0]) != AsInt(v[0])) continue;
        vehicle["logs"].push_back({{"id", AsInt(l[1])}, {"kind", AsText(l[2])}, {"name", AsText(l[3])},
                                   {"size", IsNull(l[4]) ? nlohmann::json(nullptr) : nlohmann::json(AsInt(l[4]))},
                                   {"hash", AsText(l[5])}, {"added", AsText(l[6])},
                                   {"trips", AsInt(l[7])}, {"samples", AsInt(l[8])}});
      }
      doc["vehicles"].push_back(vehicle);
    }
    out->Append(doc.dump(2) + "\n");
    return;
  }
  std::string text;
  Table table({"Vehicle", "Serial", "Trips", "First trip", "Last trip", "Logs"},
              {false, false, true, false, false, true});
  for (const Row& v : vehicles) {
    size_t count = 0;
    // The comparison adds 1 for a log of this vehicle and 0 for the others.
    for (const Row& l : logs) count += AsInt(l[0]) == AsInt(v[0]);
    table.AddRow({AsText(v[1]), IsNull(v[2]) ? "-" : AsText(v[2]), AsText(v[3]),
                  IsNull(v[4]) ? "-" : AsText(v[4]), IsNull(v[5]) ? "-" : AsText(v[5]),
                  std::to_string(count)});
  }
  text += "Vehicles (" + std::to_string(vehicles.size()) + ")\n" + table.Render("  ");
  for (const Row& v : vehicles) {
    Table logTable({"Log", "Added", "Source", "Bytes", "Trips", "Samples", "Hash"},
                   {true, false, false, true, true, true, false});
    for (const Row& l : logs) {
      if (AsInt(l[0]) != AsInt(v[0])) continue;
      logTable.AddRow({AsText(l[1]), AsText(l[6]), AsText(l[2]) + " " + AsText(l[3]),
                       IsNull(l[4]) ? "-" : AsText(l[4]), AsText(l[7]), AsText(l[8]), AsText(l[5])});
    }
    text += "\nLogs of " + AsText(v[1]) + " (" + std::to_string(logTable.rows()) + ")\n" +
            logTable.Render("  ");
  }
  out->Append(text);
}

}  // namespace tellvar::archive
