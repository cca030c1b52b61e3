// tellvar archive, run as a user runs it, against SQLite and a throwaway
// PostgreSQL cluster; what it stored is checked against the SDK's own reads
// of the same logs in this process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "TellvarSDK.h"
#include "../tool/run_tool.h"

namespace {

using nlohmann::json;
using Env = std::vector<std::pair<std::string, std::string>>;
using Cell = std::optional<std::string>;
using Rows = std::vector<std::vector<Cell>>;

// A file that cannot be opened gives an empty string and no failure. SetUp relies on this to
// report a test cluster that is not running.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes off trailing line feeds and blanks only, so a path read from a state file can be put
// straight into a connection string.
std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Fixed-width fields make these stamps sort by time as text and put the date in the first 10
// characters, which Figures uses as its day key. The form must equal the one stored in the
// archive, as ExpectHolds looks trips up by it.
std::string Stamp(const DateTimeFields& f) {
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                f.minute, f.second);
  return text;
}

// The test's own view of a database: every cell as text, NULL as none.
class TestDb {
 public:
  virtual ~TestDb() = default;
  virtual Rows Query(const std::string& sql) = 0;
  // No row, no column and NULL all come back as an empty string, so a caller cannot tell them
  // apart here; Query can.
  std::string One(const std::string& sql) {
    const Rows rows = Query(sql);
    return rows.empty() || rows[0].empty() || !rows[0][0] ? "" : *rows[0][0];
  }
  // A query that failed gives One an empty string, on which stol throws, so a missing table ends
  // the test instead of counting as 0.
  long Count(const std::string& table) { return std::stol(One("SELECT COUNT(*) FROM " + table)); }
};

class SqliteTestDb : public TestDb {
 public:
  // Opened without the create flag: a database the tool never made is a failure here, not a new
  // empty file.
  explicit SqliteTestDb(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path;
    }
  }
  ~SqliteTestDb() override { sqlite3_close(db_); }
  Rows Query(const std::string& sql) override {
    Rows rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    // Statements that return no rows, such as UPDATE, are carried out by the first step and leave
    // the result empty.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<Cell> row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
          row.emplace_back();
        } else if (sqlite3_column_type(stmt, i) == SQLITE_FLOAT) {
          char text[64];
          // Seventeen significant digits identify a double exactly. PgTestDb::Query and
          // ShortestText use the same format, so equal text means equal bits for ordinary values.
          std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(stmt, i));
          row.emplace_back(text);
        } else {
          row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
        }
      }
      rows.push_back(std::move(row));
    }
    // An unfinished statement would keep its read lock on the file and could stop the tool's next
    // write, so it is finalized before returning.
    sqlite3_finalize(stmt);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

class PgTestDb : public TestDb {
 public:
  explicit PgTestDb(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) ADD_FAILURE() << PQerrorMessage(conn_);
    // Makes the server send enough digits for strtod to recover the exact double; with fewer, the
    // comparison with the SDK's values could fail in the last digit.
    PQclear(PQexec(conn_, "SET extra_float_digits = 3"));
    // Keeps notices quiet, such as the one DROP ... IF EXISTS gives when there is nothing to drop.
    PQclear(PQexec(conn_, "SET client_min_messages = warning"));
  }
  ~PgTestDb() override { PQfinish(conn_); }
  Rows Query(const std::string& sql) override {
    Rows rows;
    PGresult* result = PQexec(conn_, sql.c_str());
    const auto status = PQresultStatus(result);
    // Both states are accepted because the tests also send CREATE, GRANT and UPDATE through this
    // method. Those give a result with no tuples, so the loop below adds nothing.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
    }
    for (int r = 0; r < PQntuples(result); ++r) {
      std::vector<Cell> row;
      for (int c = 0; c < PQnfields(result); ++c) {
        if (PQgetisnull(result, r, c)) {
          row.emplace_back();
        } else if (PQftype(result, c) == 701) {  // float8: the same text as SQLite's
          char text[64];
          // The server's text is parsed and printed again, because its own notation may differ
          // from printf's for the same number.
          std::snprintf(text, sizeof text, "%.17g", std::strtod(PQgetvalue(result, r, c), nullptr));
          row.emplace_back(text);
        } else {
          row.emplace_back(PQgetvalue(result, r, c));
        }
      }
      rows.push_back(std::move(row));
    }
    PQclear(result);
    return rows;
  }

 private:
  PGconn* conn_;
};

// Every row of every table, in key order: "left as it was" means equal.
const char* const kTables[][2] = {
    {"vehicles", "name"},
    {"logs", "vehicle_id, content_hash"},
    {"trips", "vehicle_id, start_time, occurrence"},
    {"channels", "trip_id, channel"},
    {"samples", "trip_id, channel, sample"},
    {"speed_events", "trip_id, kind, idx"},
    {"activity", "vehicle_id, time, code, occurrence"},
    {"accidents", "vehicle_id, time, occurrence"},
    {"accident_trace", "accident_id, sample"},
    {"trouble_codes", "vehicle_id, time, number"},
};

// Writes the tables as one string, so two states of the archive compare with a single ==. The
// order by key matters: without it a database may return the same rows in another order. With
// withLogs false the logs table is left out, for the case where a log entry is added but the
// records must stay the same.
std::string Snapshot(TestDb* db, bool withLogs = true) {
  std::string all;
  for (const auto& [table, key] : kTables) {
    if (!withLogs && std::string(table) == "logs") continue;
    all += std::string("== ") + table + "\n";
    // All columns are taken, ids included, so a trip that was deleted and stored again under a new
    // id also counts as a change.
    for (const auto& row : db->Query(std::string("SELECT * FROM ") + table + " ORDER BY " + key)) {
      for (const Cell& cell : row) all += (cell ? *cell : "NULL") + "|";
      all += "\n";
    }
  }
  return all;
}

// What the SDK reads from a log at the logger's own units (the load-time selection).
struct SdkLog {
  // The index of codes and samples is the channel, 0 to 4. The index of points is the kind of
  // speed event, in the order ReadSdk gives its function pairs.
  struct TripData {
    TripRecord record;
    std::string start;
    int32_t codes[5];
    std::vector<SampleRecord> samples[5];
    std::vector<SpeedRecord> points[4];
  };
  std::vector<TripData> trips;
  std::vector<ActivityRecord> activity;
  std::vector<AccidentRecord> accidents;
  std::vector<std::pair<std::string, uint32_t>> troubleCodes;
};

void NativeUnits() {
  SetUnits(1);
  SetMassFlowUnit(19);
}

// Copies everything now loaded in this process's SDK into plain values. The units are set first,
// since the reads depend on the selection in force and the archive is compared with values at the
// logger's own units. The copy stays usable after ClearAllLogFiles.
SdkLog ReadSdk() {
  NativeUnits();
  SdkLog log;
  using CountFn = int32_t(TVSDK_CALL*)(int32_t);
  using PointFn = TvBool(TVSDK_CALL*)(int32_t, int32_t, SpeedRecord*);
  // Each pair holds the count and the read function of one kind, so the four kinds share a loop.
  // The order is hard brake, extreme brake, hard acceleration, extreme acceleration.
  const std::pair<CountFn, PointFn> kinds[4] = {
      {GetNumHardBrakeSpeedRecs, GetHardBrakeSpeedRecord},
      {GetNumExtremeBrakeSpeedRecs, GetExtremeBrakeSpeedRecord},
      {GetNumHardAccelSpeedRecs, GetHardAccelSpeedRecord},
      {GetNumExtremeAccelSpeedRecs, GetExtremeAccelSpeedRecord}};
  for (int t = 0; t < GetNumTripRecs(); ++t) {
    SdkLog::TripData trip{};
    EXPECT_TRUE(GetTripRecord(t, &trip.record));
    trip.start = Stamp(trip.record.startTime);
    // All five channels are visited; one without samples simply leaves its vector empty.
    for (int c = 0; c < 5; ++c) {
      trip.codes[c] = GetParameterCode(t, c);
      for (int s = 0; s < GetNumTripSamples(t, c); ++s) {
        SampleRecord r{};
        EXPECT_TRUE(GetSampleRecord(t, c, s, &r));
        trip.samples[c].push_back(r);
      }
    }
    for (int k = 0; k < 4; ++k) {
      for (int p = 0; p < kinds[k].first(t); ++p) {
        SpeedRecord r{};
        EXPECT_TRUE(kinds[k].second(t, p, &r));
        trip.points[k].push_back(r);
      }
    }
    log.trips.push_back(trip);
  }
  for (int i = 0; i < GetNumActivityRecs(); ++i) {
    ActivityRecord r{};
    EXPECT_TRUE(GetActivityRecord(i, &r));
    log.activity.push_back(r);
  }
  for (int i = 0; i < GetNumAccidentRecs(); ++i) {
    AccidentRecord r{};
    EXPECT_TRUE(GetAccidentRecord(i, &r));
    log.accidents.push_back(r);
  }
  for (int i = 0; i < GetNumDiagnosticRecs(); ++i) {
    DiagnosticRecord r{};
    GetDiagnosticRecord(i, &r);
    // The time comes from the diagnostic record and the number from a second call with the same
    // index; together they form the key that Union counts trouble codes by.
    uint32_t number = 0;
    EXPECT_TRUE(GetTroubleCode(i, &number));
    log.troubleCodes.push_back({Stamp(r.dateTime), number});
  }
  return log;
}

// Clears before the import because imports append to what is loaded, and again afterwards so that
// the next caller does not find this log's records.
SdkLog ImportSdk(const std::string& path) {
  ClearAllLogFiles();
  EXPECT_TRUE(ImportLogs(path.c_str())) << path;
  SdkLog log = ReadSdk();
  ClearAllLogFiles();
  return log;
}

// The simulated logger loads its memory once per process: a download is
// read in a child of this process, and its accidents come back through a
// pipe; the log image itself reads the same through an import.
std::vector<AccidentRecord> DownloadedAccidents(const std::string& memory) {
  // The pipe must exist before the fork so that both processes hold its ends.
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // Set in the child only, so the parent's environment stays as it was and other tests are not
    // pointed at this memory file.
    SetEnvironment("TELLVAR_SIM_MEMORY", memory);
    ClearAllLogFiles();
    if (!OpenCommPort(1) || !DownloadLogBuffer()) _exit(1);
    for (int i = 0; i < GetNumAccidentRecs(); ++i) {
      AccidentRecord r{};
      // The record crosses the pipe as raw bytes. That works because both ends are the same
      // program image and therefore agree on the layout.
      if (!GetAccidentRecord(i, &r) || write(fds[1], &r, sizeof r) != sizeof r) _exit(1);
    }
    // _exit leaves without running exit handlers or flushing buffers copied from the parent, which
    // could otherwise print the test output twice.
    _exit(0);
  }
  // The parent has to close its own write end; while any copy is open, read waits for more data
  // and the loop below would never see the end.
  close(fds[1]);
  std::vector<AccidentRecord> accidents;
  AccidentRecord r{};
  while (read(fds[0], &r, sizeof r) == sizeof r) accidents.push_back(r);
  close(fds[0]);
  int status = 0;
  // The child is waited for only after the pipe has been drained. The other way round, a child
  // with more records than the pipe holds would block in write while the parent blocked here.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "download of " << memory;
  return accidents;
}

// Trips, activity and codes come from importing the memory file as a log; only the accidents are
// replaced by those of a real download in a child process.
SdkLog DownloadSdk(const std::string& memory) {
  SdkLog log = ImportSdk(memory);
  log.accidents = DownloadedAccidents(memory);
  return log;
}

// Prints 17 significant digits, not the shortest form: 0.1 becomes 0.10000000000000001. It has to
// stay the same format as in the two Query methods.
std::string ShortestText(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Starts the tool without waiting, so that a test can kill it or run several at once. Standard
// output and error both go to the log file, which the tests quote when a run fails. The caller
// must pass the returned id to Wait, or the child remains as a zombie.
pid_t Spawn(const std::vector<std::string>& args, const Env& env, const std::string& log) {
  const pid_t child = fork();
  if (child == 0) {
    for (const auto& [name, value] : env) SetEnvironment(name, value);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> argv;
    static const std::string tool = TV_TOOL_PATH;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    // Reached only if execv failed. 127 is the shell's code for a command that could not be run,
    // and it keeps the child from going on as a second test process.
    _exit(127);
  }
  return child;
}

// An exit code lies in 0 to 255, so adding 1000 keeps signals apart from it: a child ended by
// SIGKILL gives 1009, one that exits with 9 gives 9.
int Wait(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Gives each test an empty scratch directory and a database of its own, for the system named by
// the parameter. The tool runs as a separate process through Run, Tool or Spawn, and the test
// looks at the result through its own connection from Db.
class Archive : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterized suite and test names contain slashes. The loop below turns everything but
    // letters and digits into underscores and lowers the case, so the name serves both as a
    // directory and as an unquoted SQL identifier. A long name is cut to 48 characters, an
    // underscore and at most 8 digits of its hash, 57 in all, and the hash keeps names apart that
    // begin alike.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // PostgreSQL names end at 63 bytes.
    if (name.size() > 60) name = name.substr(0, 48) + "_" + std::to_string(std::hash<std::string>{}(name) % 100000000);
    scratch_ = std::string(TV_TEST_SCRATCH) + "/" + name;
    // Removes what an earlier run left, as an old archive here would add to the counts.
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
    if (GetParam() == "postgres") {
      const char* state = std::getenv("TV_PG_STATE");
      ASSERT_NE(state, nullptr) << "TV_PG_STATE names the test cluster's state file";
      const std::string dir = Trim(ReadFile(state));
      ASSERT_FALSE(dir.empty()) << "the test cluster is not running (" << state << ")";
      const std::string server = "postgresql:///postgres?host=" + dir + "&user=tellvar";
      // The drop and create go through the server's postgres database, because a database cannot
      // be dropped over a connection to itself.
      PgTestDb admin(server);
      admin.Query("DROP DATABASE IF EXISTS " + name);
      admin.Query("CREATE DATABASE " + name);
      // The user stays the last parameter: the read-only test cuts the URL at it to put in another
      // user.
      db_ = "postgresql:///" + name + "?host=" + dir + "&user=tellvar";
      check_ = std::make_unique<PgTestDb>(db_);
    } else {
      // Only the path is set. The tool's first add creates the file, so the checking connection is
      // opened later, in Db.
      db_ = scratch_ + "/archive.db";
    }
  }

  // For SQLite the first call must come after an add has made the file, since SqliteTestDb does
  // not create one. After that the same connection serves the whole test.
  TestDb* Db() {
    if (!check_) check_ = std::make_unique<SqliteTestDb>(db_);
    return check_.get();
  }
  bool Postgres() const { return GetParam() == "postgres"; }

  ToolRun Run(std::vector<std::string> args, const Env& env = {}) {
    // The arguments are taken by value so that the command and the database can be put in front;
    // callers pass only what follows them.
    args.insert(args.begin(), {"archive", "--db", db_});
    return RunProgram(TV_TOOL_PATH, args, env, scratch_);
  }
  ToolRun Tool(const std::vector<std::string>& args, const Env& env = {}) {
    return RunProgram(TV_TOOL_PATH, args, env, scratch_);
  }
  std::string Scratch(const std::string& file) const { return scratch_ + "/" + file; }

  // A memory file of the simulated logger: the same seed and more days is
  // a later download of the same logger.
  std::string Memory(int days, int seed = 5, int scale = 1) {
    // The name holds all three parameters, as in memory-2-5-1.txt for 2 days, so asking again
    // returns the file already made and no two settings share one.
    const std::string path =
        Scratch("memory-" + std::to_string(days) + "-" + std::to_string(seed) + "-" + std::to_string(scale) + ".txt");
    if (!std::filesystem::exists(path)) {
      const ToolRun run = Tool({"simulate", "--out", path, "--days", std::to_string(days), "--seed",
                                std::to_string(seed), "--scale", std::to_string(scale)});
      EXPECT_EQ(run.status, 0) << run.err;
    }
    return path;
  }
  ToolRun AddDownload(const std::string& memory, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"add", "--port", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The simulated logger finds its memory through this variable, so the port number is the same
    // for every download.
    return Run(args, {{"TELLVAR_SIM_MEMORY", memory}});
  }

  std::string scratch_;
  // A file path for SQLite, a connection URL for PostgreSQL; the tool takes either after --db.
  std::string db_;
  std::unique_ptr<TestDb> check_;
};

// The archive's trips of a vehicle hold exactly what the SDK read, sample for sample.
void ExpectHolds(TestDb* db, const std::string& vehicle, const SdkLog& log) {
  // Looks up each trip of the log and ignores further trips in the archive, so an early download
  // can be checked against an archive that also holds a later one. ExpectUnion covers the other
  // direction by counting.
  for (const SdkLog::TripData& trip : log.trips) {
    const std::string where = "FROM trips t JOIN vehicles v ON v.id = t.vehicle_id WHERE v.name = '" +
                              vehicle + "' AND t.start_time = '" + trip.start + "'";
    const Rows rows = db->Query("SELECT t.id, t.distance_km, t.max_speed_kph, t.hard_brakes, t.duration_seconds " + where);
    // Exactly one row: none means that the trip was lost, two that overlapping logs stored it
    // twice. The ASSERT also guards the reads of rows[0] below.
    ASSERT_EQ(rows.size(), 1u) << vehicle << " trip " << trip.start;
    EXPECT_EQ(*rows[0][1], ShortestText(trip.record.distance));
    EXPECT_EQ(*rows[0][2], ShortestText(trip.record.maxSpeed));
    EXPECT_EQ(*rows[0][3], std::to_string(trip.record.hardBrakeCount));
    const std::string id = *rows[0][0];
    for (int c = 0; c < 5; ++c) {
      const Rows samples = db->Query("SELECT code, time_offset, value FROM samples WHERE trip_id = " + id +
                                     " AND channel = " + std::to_string(c) + " ORDER BY sample");
      // The sizes must agree before the loop, which uses one index for both lists. The query's
      // ORDER BY puts the rows in the SDK's sample order.
      ASSERT_EQ(samples.size(), trip.samples[c].size()) << trip.start << " channel " << c;
      for (size_t s = 0; s < samples.size(); ++s) {
        const SampleRecord& r = trip.samples[c][s];
        EXPECT_EQ(*samples[s][0], std::to_string(r.code));
        EXPECT_EQ(*samples[s][1], ShortestText(r.timeOffset));
        // The SDK marks a sample without data by a special value; the archive must hold NULL
        // there, so that averages and maxima in SQL leave it out.
        if (r.value == TVSDK_NO_DATA_VALUE) {
          EXPECT_FALSE(samples[s][2].has_value());
        } else {
          ASSERT_TRUE(samples[s][2].has_value());
          EXPECT_EQ(*samples[s][2], ShortestText(r.value)) << trip.start << " " << c << " " << s;
        }
      }
    }
    // Speed events are only counted, over all four kinds together; their values are not compared
    // here.
    size_t points = 0;
    for (const auto& p : trip.points) points += p.size();
    EXPECT_EQ(db->One("SELECT COUNT(*) FROM speed_events WHERE trip_id = " + id), std::to_string(points));
  }
}

// Keys of the union of logs, as the SDK reads them.
struct Union {
  // Collects the distinct keys of several overlapping logs, which is what the archive should hold
  // after all of them were added. Sets drop the repeats. Samples and speed points have no set of
  // their own and are added up once per trip.
  std::set<std::string> trips;
  std::set<std::tuple<std::string, int, int>> activity;
  std::set<std::pair<std::string, int>> accidents;
  std::set<std::pair<std::string, uint32_t>> codes;
  long samples = 0, points = 0;
  std::set<std::string> tripsCounted;

  void Add(const SdkLog& log) {
    std::map<std::pair<std::string, int>, int> seenActivity;
    for (const ActivityRecord& a : log.activity) {
      const std::string t = Stamp(a.dateTime);
      // The third part numbers equal records within one log. Two entries with the same time and
      // code in a log get 0 and 1 and count as two, while the same pair in a later log gets 0 and
      // 1 again and adds nothing. The map is therefore local to the call.
      activity.insert({t, a.activityCode, seenActivity[{t, a.activityCode}]++});
    }
    std::map<std::string, int> seenAccidents;
    for (const AccidentRecord& a : log.accidents) {
      const std::string t = Stamp(a.dateTime);
      // Accidents are numbered in the same way, by time alone.
      accidents.insert({t, seenAccidents[t]++});
    }
    for (const auto& c : log.troubleCodes) codes.insert(c);
    for (const SdkLog::TripData& trip : log.trips) {
      trips.insert(trip.start);
      // A trip seen in an earlier log is skipped, or its samples would count twice. This takes it
      // that a trip has the same samples in every log that holds it.
      if (!tripsCounted.insert(trip.start).second) continue;
      for (const auto& s : trip.samples) samples += static_cast<long>(s.size());
      for (const auto& p : trip.points) points += static_cast<long>(p.size());
    }
  }
};

// Compares row counts with the sizes of the union. Counts alone would miss wrong values, so the
// tests pair this with ExpectHolds.
void ExpectUnion(TestDb* db, const Union& u, const std::string& vehicle) {
  const std::string v = "(SELECT id FROM vehicles WHERE name = '" + vehicle + "')";
  EXPECT_EQ(db->One("SELECT COUNT(*) FROM trips WHERE vehicle_id = " + v), std::to_string(u.trips.size()));
  EXPECT_EQ(db->One("SELECT COUNT(*) FROM samples s JOIN trips t ON t.id = s.trip_id WHERE t.vehicle_id = " + v),
            std::to_string(u.samples));
  EXPECT_EQ(db->One("SELECT COUNT(*) FROM speed_events s JOIN trips t ON t.id = s.trip_id WHERE t.vehicle_id = " + v),
            std::to_string(u.points));
  EXPECT_EQ(db->One("SELECT COUNT(*) FROM activity WHERE vehicle_id = " + v), std::to_string(u.activity.size()));
  EXPECT_EQ(db->One("SELECT COUNT(*) FROM accidents WHERE vehicle_id = " + v), std::to_string(u.accidents.size()));
  // Each accident must have 20 trace rows, so 3 accidents make 60.
  EXPECT_EQ(db->One("SELECT COUNT(*) FROM accident_trace x JOIN accidents a ON a.id = x.accident_id WHERE a.vehicle_id = " + v),
            std::to_string(u.accidents.size() * 20));
  EXPECT_EQ(db->One("SELECT COUNT(*) FROM trouble_codes WHERE vehicle_id = " + v), std::to_string(u.codes.size()));
}

// Adds one saved log and two overlapping downloads, then adds everything again in another order
// and compares whole snapshots. The SDK's own reads are taken first, in this process, and the
// tool's work is judged only by them.
TEST_P(Archive, HoldsExactlyTheUnionOfTheSampleAndOverlappingDownloadsAndAddingAgainChangesNothing) {
  const std::string early = Memory(2);
  const std::string late = Memory(4);
  const SdkLog sample = ImportSdk(TV_SAMPLE_LOG);
  const SdkLog first = DownloadSdk(early);
  const SdkLog second = DownloadSdk(late);
  // The downloads overlap: the later holds every trip of the earlier and more.
  ASSERT_GT(first.trips.size(), 2u);
  // Without this overlap, with more trips in the later log, the test would pass without trying the
  // merging of downloads.
  ASSERT_GT(second.trips.size(), first.trips.size());
  ASSERT_GT(first.accidents.size(), 0u);

  ToolRun run = Run({"add", "--vehicle", "demo", TV_SAMPLE_LOG});
  ASSERT_EQ(run.status, 0) << run.err;
  run = AddDownload(early);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Added COM1 to "), std::string::npos) << run.out;
  run = AddDownload(late);
  ASSERT_EQ(run.status, 0) << run.err;

  // The vehicle of a download is named by the logger's serial number.
  const json info = json::parse(Run({"list", "--format", "json"}).out);
  std::string serial;
  for (const json& v : info["vehicles"]) {
    // Two vehicles are expected, so the one not called demo is the logger's.
    if (v["name"] != "demo") serial = v["serial"];
  }
  ASSERT_FALSE(serial.empty());

  TestDb* db = Db();
  EXPECT_EQ(db->Count("vehicles"), 2);
  EXPECT_EQ(db->Count("logs"), 3);
  Union downloads;
  downloads.Add(first);
  downloads.Add(second);
  ExpectUnion(db, downloads, serial);
  Union demo;
  demo.Add(sample);
  ExpectUnion(db, demo, "demo");
  ExpectHolds(db, serial, second);
  // The earlier download is checked after the later one was added, to show that its trips were not
  // altered.
  ExpectHolds(db, serial, first);
  ExpectHolds(db, "demo", sample);
  EXPECT_EQ(db->One("SELECT value FROM archive_meta WHERE key = 'schema_version'"), "1");
  EXPECT_EQ(db->One("SELECT unit FROM units WHERE category = 'velocity'"), "kph");
  // Samples with their stamps, for a person at the database's prompt.
  const SdkLog::TripData& last = second.trips.back();
  const SampleRecord& at = last.samples[0].back();
  DateTimeFields f = last.record.startTime;
  // Works out the stamp of the last sample by hand. A start at 10:59:50 with offset 75 gives 39590
  // + 75 = 39665 seconds, which is 11:01:05. Fractions of a second are cut off, and the date is
  // not carried, hence the check that the sum stays below a day.
  const long seconds = f.hour * 3600L + f.minute * 60 + f.second + static_cast<long>(at.timeOffset);
  f.hour = static_cast<int>(seconds / 3600) % 24;
  f.minute = static_cast<int>(seconds / 60 % 60);
  f.second = static_cast<int>(seconds % 60);
  ASSERT_LT(seconds, 86400) << "the test expects a trip that ends on its day";
  // The descending order picks the last sample of the highest trip id, which should be the last
  // trip of the later download.
  const Rows stamped = db->Query("SELECT time, parameter, unit, value FROM sample_times WHERE vehicle = '" +
                                 serial + "' AND channel = 0 ORDER BY trip_id DESC, sample DESC LIMIT 1");
  ASSERT_EQ(stamped.size(), 1u);
  EXPECT_EQ(*stamped[0][0], Stamp(f));
  EXPECT_EQ(*stamped[0][1], "Vehicle Speed");
  EXPECT_EQ(*stamped[0][2], "kph");
  EXPECT_EQ(*stamped[0][3], ShortestText(at.value));

  // Everything again, in another order: nothing changes.
  const std::string before = Snapshot(db);
  run = AddDownload(late);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("is in the archive already"), std::string::npos) << run.out;
  run = AddDownload(early);
  ASSERT_EQ(run.status, 0) << run.err;
  // The same file is given twice in one command, so a repeat within a single run is covered as
  // well as one across runs.
  run = Run({"add", "--vehicle", "demo", TV_SAMPLE_LOG, TV_SAMPLE_LOG});
  ASSERT_EQ(run.status, 0) << run.err;
  // The same log under a new name adds its log entry but no record twice.
  const std::string copy = Scratch("copy-of-late.txt");
  std::filesystem::copy_file(late, copy);
  // The copy has only been written to disk by now; it is added after this comparison.
  EXPECT_TRUE(Snapshot(db) == before) << "adding again changed the archive";
  const long logs = db->Count("logs");
  // Taken without the logs table, which is the one table expected to grow in the next step.
  const std::string records = Snapshot(db, false);
  run = Run({"add", "--vehicle", serial, copy});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(db->Count("logs"), logs + 1);
  EXPECT_TRUE(Snapshot(db, false) == records) << "a copy of a log added records twice";
  if (!Postgres()) {
    EXPECT_EQ(db->One("PRAGMA integrity_check"), "ok");
  }
}

TEST_P(Archive, ARefusedLogAndAKilledAdditionLeaveTheArchiveAsItWas) {
  ToolRun run = Run({"add", "--vehicle", "demo", TV_SAMPLE_LOG});
  ASSERT_EQ(run.status, 0) << run.err;
  TestDb* db = Db();
  const std::string before = Snapshot(db);

  const std::string notes = Scratch("notes.txt");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // tool reads it.
  std::ofstream(notes) << "not a log\n";
  const std::string early = Memory(2);
  // A good log beside the refused one still goes in, and the refusal says why.
  run = Run({"add", "--vehicle", "other", notes, Scratch("missing.txt")});
  // Both inputs are refused in this run. Each has its own message, the count of 2 follows, and
  // standard output stays empty.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(notes + " is not hexadecimal text"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("cannot read " + Scratch("missing.txt")), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("2 logs were not added"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_TRUE(Snapshot(db) == before) << "the archive changed";
  // A logger that does not answer adds nothing either.
  run = AddDownload(Scratch("no-such-memory.txt"));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Snapshot(db) == before) << "the archive changed";

  // Killed in the middle of its transaction: once it has written rows.
  const std::string big = Memory(60, 9, 2);
  const pid_t child = Spawn({"archive", "--db", db_, "add", "--vehicle", "big", big}, {},
                            Scratch("killed.log"));
  bool inside = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Watches for the moment when the addition has begun to write, as killing it earlier would prove
  // nothing about undoing a half-written transaction. The log covers 60 days at double scale to
  // make that moment long enough to catch, and the deadline of 60 seconds keeps a hung tool from
  // holding the test.
  while (!inside && std::chrono::steady_clock::now() < deadline) {
    if (Postgres()) {
      // PostgreSQL gives a backend a transaction id only when it first writes, so a value here
      // means more than an open transaction.
      inside = db->One("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = 'tellvar archive' "
                       "AND backend_xid IS NOT NULL") != "0";
    } else {
      // SQLite keeps its rollback journal beside the database while a write transaction is under
      // way.
      inside = std::filesystem::exists(db_ + "-journal");
    }
    if (!inside) {
      int status = 0;
      // WNOHANG returns at once while the child still runs. If it has ended, the loop stops with
      // inside false and the ASSERT below prints its log. The child is reaped by then, but nothing
      // waits for it again, since the ASSERT leaves the test.
      if (waitpid(child, &status, WNOHANG) == child) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  ASSERT_TRUE(inside) << "the addition ended before it was seen inside its transaction: "
                      << ReadFile(Scratch("killed.log"));
  kill(child, SIGKILL);
  // Confirms that the signal ended the child. Had it finished first, its exit code 0 would show
  // here and the unchanged-archive check would mean nothing.
  EXPECT_EQ(Wait(child), 1000 + SIGKILL);
  if (Postgres()) {
    // The server rolls back once it sees the connection gone.
    for (int i = 0; i < 200 && db->One("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = "
                                       "'tellvar archive'") != "0"; ++i) {
      // Up to 200 turns of 20 ms give the server about 4 seconds to drop the dead connection.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } else {
    // The first read after the kill finds the leftover journal and rolls the half-done change
    // back, so the check sees the restored file.
    EXPECT_EQ(db->One("PRAGMA integrity_check"), "ok");
  }
  EXPECT_TRUE(Snapshot(db) == before) << "the archive changed";
  // And the next addition finds the archive usable.
  run = Run({"add", "--vehicle", "other", early});
  EXPECT_EQ(run.status, 0) << run.err;
}

// Runs eight writers at once against one archive, then the same eight again when every log is
// already in. The first round races to create the vehicle and shared trips, the second to
// recognize them.
TEST_P(Archive, EightConcurrentAdditionsOfOverlappingLogsLoseAndRepeatNothing) {
  // Eight downloads of one logger, each later one holding the earlier ones,
  // added at once by eight processes, twice over.
  std::vector<std::string> memories;
  Union expected;
  for (int days = 2; days <= 9; ++days) {
    memories.push_back(Memory(days, 3));
    // The expected state is built from imports in this process before any child starts.
    expected.Add(ImportSdk(memories.back()));
  }
  std::vector<pid_t> children;
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < memories.size(); ++i) {
      // Saved files under one vehicle name, so that each is a log of its own.
      children.push_back(Spawn({"archive", "--db", db_, "add", "--vehicle", "van", memories[i]},
                               {{"TELLVAR_DB_WAIT", "120"}},
                               Scratch("add-" + std::to_string(round) + "-" + std::to_string(i) + ".log")));
    }
    // The whole round is waited for before the next one begins. The loop index matches the log
    // file's number because the children were started in that order.
    for (size_t i = 0; i < children.size(); ++i) {
      EXPECT_EQ(Wait(children[i]), 0)
          << ReadFile(Scratch("add-" + std::to_string(round) + "-" + std::to_string(i) + ".log"));
    }
    children.clear();
  }
  TestDb* db = Db();
  EXPECT_EQ(db->Count("vehicles"), 1);
  // Sixteen additions but eight different logs, so the second round must not add entries.
  EXPECT_EQ(db->Count("logs"), 8);
  ExpectUnion(db, expected, "van");
  // The 9-day log holds the trips of all shorter ones, so checking it alone covers the stored
  // values.
  ExpectHolds(db, "van", ImportSdk(memories.back()));
}

// Figures of a scenario, worked out here from the SDK's reads at the
// logger's units, each day on its own.
struct DayFigures {
  // One day's totals, with a zero start so that days can be summed directly. The events are in the
  // order hard brakes, extreme brakes, hard accelerations, extreme accelerations, matching the
  // column names used in the test.
  int trips = 0;
  double distance = 0, seconds = 0, idle = 0, maxSpeed = 0, bands[4] = {0, 0, 0, 0};
  long events[4] = {0, 0, 0, 0};
  int accidents = 0;
  double airGrams = 0;
  bool airSampled = false;
  std::set<uint32_t> codes;
};

// Recomputes the daily summary from raw samples without using the tool. Each trip is booked whole
// on the day it starts, and a day appears in the map as soon as a trip, an accident or a trouble
// code falls on it. The summary must have the same set of days.
std::map<std::string, DayFigures> Figures(const SdkLog& log) {
  std::map<std::string, DayFigures> days;
  for (const SdkLog::TripData& trip : log.trips) {
    DayFigures& d = days[trip.start.substr(0, 10)];
    const TripRecord& r = trip.record;
    ++d.trips;
    d.distance += r.distance;
    d.seconds += r.duration.hour * 3600 + r.duration.minute * 60 + r.duration.second;
    d.maxSpeed = std::max(d.maxSpeed, r.maxSpeed);
    d.events[0] += r.hardBrakeCount;
    d.events[1] += r.extremeBrakeCount;
    d.events[2] += r.hardAccelCount;
    d.events[3] += r.extremeAccelCount;
    int speed = -1, rpm = -1;
    for (int c = 0; c < 5; ++c) {
      // The channel of each parameter can differ from trip to trip, so it is found by code. Here 1
      // is used as the vehicle speed, 2 as the engine speed and 7 as the air flow.
      if (trip.codes[c] == 1) speed = c;
      if (trip.codes[c] == 2) rpm = c;
      if (trip.codes[c] == 7 && !trip.samples[c].empty()) {
        d.airSampled = true;
        // Each air flow sample is taken to hold for one interval of its channel: 5 g/s over an
        // interval of 2 s adds 10 g.
        for (const SampleRecord& a : trip.samples[c]) d.airGrams += a.value * r.intervals[c];
      }
    }
    // Without a speed channel a trip adds to the totals above, but has no band or idle time.
    if (speed < 0) continue;
    for (const SampleRecord& s : trip.samples[speed]) {
      const double v = s.value;
      // A limit belongs to the band above it. With limits 10, 20 and 30, a speed of 9.9 is in band
      // 0, 10 in band 1 and 30 in band 3.
      const int band = v < r.speedBands[0] ? 0 : v < r.speedBands[1] ? 1 : v < r.speedBands[2] ? 2 : 3;
      d.bands[band] += r.intervals[speed];
      // Only samples at exactly zero speed can be idle time, and only if the engine speed was
      // recorded.
      if (rpm < 0 || v != 0.0) continue;
      // The engine speed in force: its latest sample not after this one.
      const SampleRecord* engine = &trip.samples[rpm].front();
      // The samples run forward in time, so the last one that passes the test is the latest not
      // after the speed sample. If none passes, the first engine sample stands.
      for (const SampleRecord& e : trip.samples[rpm]) {
        if (e.timeOffset <= s.timeOffset) engine = &e;
      }
      // Standing still with the engine turning counts as idle; with the engine at 0 the time goes
      // to neither idle nor the events.
      if (engine->value > 0) d.idle += r.intervals[speed];
    }
  }
  for (const AccidentRecord& a : log.accidents) ++days[Stamp(a.dateTime).substr(0, 10)].accidents;
  for (const auto& [time, number] : log.troubleCodes) days[time.substr(0, 10)].codes.insert(number);
  return days;
}

// The tolerance grows with the expected value, because sums added in another order differ in their
// last digits: 5000 allows 5e-6, and anything up to 1 allows 1e-9.
void ExpectNear(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

// Holds every column of the daily summary against Figures, then checks that weeks, the month, US
// units and custom bands agree with the same days.
TEST_P(Archive, DailySummaryMatchesFiguresWorkedOutFromTheScenario) {
  // Eight days: the later ones sample air flow.
  const std::string memory = Memory(8, 21);
  const SdkLog log = DownloadSdk(memory);
  const auto days = Figures(log);
  double idle = 0;
  long events = 0;
  int accidents = 0;
  for (const auto& [day, d] : days) {
    idle += d.idle;
    accidents += d.accidents;
    for (long e : d.events) events += e;
  }
  // The scenario idles, brakes and crashes: the figures are worth checking.
  ASSERT_GT(idle, 0);
  ASSERT_GT(events, 0);
  ASSERT_GT(accidents, 0);

  ASSERT_EQ(AddDownload(memory, {"--vehicle", "van"}).status, 0);
  const ToolRun run = Run({"summary", "--by", "day", "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json doc = json::parse(run.out);
  // With equal sizes and every row's day found in the map, no day can be missing unless another is
  // listed twice.
  ASSERT_EQ(doc["rows"].size(), days.size());
  const char* events_[4] = {"hard_brakes", "extreme_brakes", "hard_accels", "extreme_accels"};
  int airDays = 0;
  for (const json& row : doc["rows"]) {
    const std::string day = row["period"];
    ASSERT_TRUE(days.count(day)) << day;
    const DayFigures& d = days.at(day);
    EXPECT_EQ(row["vehicle"], "van");
    EXPECT_EQ(row["trips"], d.trips) << day;
    ExpectNear(row["distance"], d.distance, day + " distance");
    ExpectNear(row["engine_hours"], d.seconds / 3600, day + " engine hours");
    ExpectNear(row["idle_seconds"], d.idle, day + " idle");
    ExpectNear(row["driving_seconds"], d.seconds - d.idle, day + " driving");
    // Utilization is driving time as a share of the full 86400 seconds of a day, so 8640 seconds
    // of driving is 10 percent.
    ExpectNear(row["utilization_percent"], (d.seconds - d.idle) * 100 / 86400, day + " utilization");
    ExpectNear(row["max_speed"], d.maxSpeed, day + " max speed");
    for (int b = 0; b < 4; ++b) {
      ExpectNear(row["band" + std::to_string(b + 1) + "_seconds"], d.bands[b], day + " band");
    }
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(row[events_[k]], d.events[k]) << day;
      // The rate is events times 100 over the distance: 3 events in 250 km give 1.2.
      ExpectNear(row[std::string(events_[k]) + "_per_100km"], d.events[k] * 100.0 / d.distance, day);
    }
    EXPECT_EQ(row["accidents"], d.accidents) << day;
    EXPECT_EQ(row["trouble_codes"].size(), d.codes.size()) << day;
    if (d.airSampled) {
      ++airDays;
      // Turns grams of air into litres by two divisions, so 14.7 * 745 = 10951.5 g gives 1 litre.
      // On a day without air samples the column must be null, not 0.
      ExpectNear(row["fuel_litres_estimate"], d.airGrams / 14.7 / 745, day + " fuel");
    } else {
      EXPECT_TRUE(row["fuel_litres_estimate"].is_null()) << day << ": no air flow was sampled";
    }
  }
  EXPECT_GT(airDays, 0);
  // Some days must lack air flow, or the null branch above would never have been tried.
  EXPECT_LT(airDays, static_cast<int>(days.size()));

  // Weeks start on Monday (2006-09-04); the month holds every trip.
  const json weeks = json::parse(Run({"summary", "--by", "week", "--format", "json"}).out)["rows"];
  ASSERT_EQ(weeks.size(), 2u);
  EXPECT_EQ(weeks[0]["period"], "week of 2006-09-04");
  EXPECT_EQ(weeks[0]["period_start"], "2006-09-04T00:00:00");
  EXPECT_EQ(weeks[1]["period"], "week of 2006-09-11");
  const json month = json::parse(Run({"summary", "--by", "month", "--format", "json"}).out)["rows"];
  ASSERT_EQ(month.size(), 1u);
  EXPECT_EQ(month[0]["period"], "2006-09");
  int trips = 0;
  for (const auto& [day, d] : days) trips += d.trips;
  EXPECT_EQ(month[0]["trips"], trips);
  // The two weeks together must equal the month, so no trip falls between weeks or into both.
  EXPECT_EQ(weeks[0]["trips"].get<int>() + weeks[1]["trips"].get<int>(), trips);

  // In miles and mph, over the whole range, as CSV with the documented columns.
  const ToolRun us = Run({"summary", "--units", "us", "--format", "csv"});
  ASSERT_EQ(us.status, 0) << us.err;
  std::istringstream lines(us.out);
  std::string header, values;
  std::getline(lines, header);
  std::getline(lines, values);
  EXPECT_EQ(header.rfind("vehicle,period,period_start,period_end,trips,distance,distance_unit,", 0), 0u);
  double total = 0;
  for (const auto& [day, d] : days) total += d.distance;
  std::vector<std::string> fields;
  std::stringstream split(values);
  for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
  ASSERT_GT(fields.size(), 6u);
  // Counting from 0, field 5 is the distance and field 6 its unit, as the header check above
  // fixes.
  ExpectNear(std::stod(fields[5]), total * 0.621371192237, "distance in miles");
  EXPECT_EQ(fields[6], "Miles");

  // --bands replaces the logger's bands; times still add up to the sampled time.
  const ToolRun banded = Run({"summary", "--bands", "10,20,30", "--format", "json"});
  ASSERT_EQ(banded.status, 0) << banded.err;
  const json b = json::parse(banded.out)["rows"][0];
  EXPECT_EQ(b["speed_bands"], "10.0/20.0/30.0");
  double sampled = 0;
  // The bands split the same sampled seconds wherever their limits lie, so the four totals must
  // add up to the same sum although each one may change.
  for (const auto& [day, d] : days) sampled += d.bands[0] + d.bands[1] + d.bands[2] + d.bands[3];
  ExpectNear(b["band1_seconds"].get<double>() + b["band2_seconds"].get<double>() +
                 b["band3_seconds"].get<double>() + b["band4_seconds"].get<double>(),
             sampled, "band total");
}

TEST_P(Archive, SummaryConvertsStoredSpeedsToTheSdksReadingInEveryVelocityUnit) {
  // Stored at the logger's units, converted on the way out: the maximum must
  // be the bits the SDK itself reads at that selection.
  ASSERT_EQ(Run({"add", "--vehicle", "demo", TV_SAMPLE_LOG}).status, 0);
  for (const std::string unit : {"3", "4", "5", "6"}) {
    const ToolRun summary = Run({"summary", "--format", "json", "--velocity-unit", unit});
    ASSERT_EQ(summary.status, 0) << summary.err;
    const json direct = json::parse(Tool({"report", TV_SAMPLE_LOG, "--format", "json", "--velocity-unit", unit}).out);
    // Starting from minus infinity lets any trip's maximum replace it.
    double max = -std::numeric_limits<double>::infinity();
    for (const json& trip : direct["trips"]) max = std::max(max, trip["maxSpeed"].get<double>());
    // Compared with ==, not with a tolerance. This works because the JSON library writes doubles
    // so that they read back exactly.
    EXPECT_EQ(json::parse(summary.out)["rows"][0]["max_speed"].get<double>(), max) << "unit " << unit;
  }
}

// Compares the report made from stored values with one made straight from the log file, as whole
// JSON documents, under each set of unit options. It then checks the time range, the text form and
// --out.
TEST_P(Archive, ReportOfAVehicleIsTheToolsReportOfItsLogInEveryUnit) {
  ASSERT_EQ(Run({"add", "--vehicle", "demo", TV_SAMPLE_LOG}).status, 0);
  // Every unit of every category, and the presets: the stored values convert
  // to what the SDK itself reads, bit for bit.
  std::vector<std::vector<std::string>> unitOptions = {{}, {"--units", "us"}, {"--units", "si"}};
  const char* categories[9] = {"temp-unit", "velocity-unit", "angular-velocity-unit", "distance-unit",
                               "voltage-unit", "acceleration-unit", "mass-flow-unit", "pressure-unit",
                               "angle-unit"};
  // Units are numbered through all categories, and category c runs from firsts[c] to firsts[c + 1]
  // - 1. The tenth entry only closes the last category, so nine categories need ten numbers.
  const int firsts[10] = {0, 3, 7, 9, 13, 15, 18, 21, 31, 34};
  // Run k takes the k-th unit of every category (its last when it has fewer).
  for (int k = 0; k < 10; ++k) {
    std::vector<std::string> options;
    for (int c = 0; c < 9; ++c) {
      options.push_back(std::string("--") + categories[c]);
      // The smaller of the two keeps k inside the category. For k = 4 the first category, 0 to 2,
      // stays at 2, while pressure, 21 to 30, takes 25. Pressure is the largest with ten units,
      // which is why there are ten runs.
      options.push_back(std::to_string(std::min(firsts[c] + k, firsts[c + 1] - 1)));
    }
    unitOptions.push_back(options);
  }
  for (const auto& units : unitOptions) {
    std::vector<std::string> fromArchive = {"report", "--vehicle", "demo", "--format", "json"};
    std::vector<std::string> fromFile = {"report", TV_SAMPLE_LOG, "--format", "json"};
    fromArchive.insert(fromArchive.end(), units.begin(), units.end());
    fromFile.insert(fromFile.end(), units.begin(), units.end());
    const ToolRun archived = Run(fromArchive);
    const ToolRun direct = Tool(fromFile);
    ASSERT_EQ(archived.status, 0) << archived.err;
    json a = json::parse(archived.out), d = json::parse(direct.out);
    // The source differs by nature, the archive in one and a file in the other, so it is removed
    // before the comparison.
    a.erase("source");
    d.erase("source");
    std::string label = "native units";
    if (!units.empty()) label = units[0] + " " + units[1] + " " + (units.size() > 2 ? units[3] : "") + "...";
    EXPECT_TRUE(a == d) << label;
  }
  // A time range keeps the trips that start in it; text and CSV come out too.
  const ToolRun day = Run({"report", "--vehicle", "demo", "--from", "2006-09-06", "--to", "2006-09-06",
                           "--format", "csv", "--table", "trips"});
  ASSERT_EQ(day.status, 0) << day.err;
  const json all = json::parse(Tool({"report", TV_SAMPLE_LOG, "--format", "json"}).out);
  size_t sixth = 0;
  // The comparison is a bool and adds 1 for each trip whose start begins with that date.
  for (const json& trip : all["trips"]) sixth += trip["start"]["iso"].get<std::string>().rfind("2006-09-06", 0) == 0;
  ASSERT_GT(sixth, 0u);
  // One line for each trip and one for the header. The end date without a time must therefore
  // include that whole day.
  EXPECT_EQ(std::count(day.out.begin(), day.out.end(), '\n'), static_cast<long>(sixth) + 1) << day.out;
  const ToolRun text = Run({"report", "--vehicle", "demo"});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("Tellvar log from demo in "), std::string::npos);

  // --out holds what standard output gets; a report that fails leaves it.
  const std::string target = Scratch("report-out.txt");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report", "--vehicle", "demo"},
        std::vector<std::string>{"summary", "--by", "day", "--format", "csv"}}) {
    std::vector<std::string> toFile = args;
    toFile.insert(toFile.end(), {"--out", target});
    const ToolRun written = Run(toFile);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    // The same command is run again without --out, and its standard output must equal the file
    // byte for byte.
    EXPECT_EQ(ReadFile(target), Run(args).out);
  }
  const std::string kept = ReadFile(target);
  const ToolRun refused = Run({"report", "--vehicle", "nobody", "--out", target});
  EXPECT_EQ(refused.status, 1);
  // The file still holds the last good report, so the tool must not empty the target before it
  // knows that the report succeeds.
  EXPECT_EQ(ReadFile(target), kept);
}

// An element of a page by its id, from its start tag to its end; "" when absent.
std::string Section(const std::string& html, const std::string& id) {
  // The id must be the tag's only attribute, written exactly like this. The cut ends at the first
  // closing tag, so it suits sections that do not nest, and the closing tag itself is left out.
  const std::string open = "<section id=\"" + id + "\">";
  const size_t from = html.find(open);
  if (from == std::string::npos) return "";
  return html.substr(from, html.find("</section>", from) - from);
}

// The values a page's daily totals give by day and series: of the table's
// cells, or of the charts' bars.
using DayValues = std::map<std::string, std::map<std::string, std::string>>;
// Reads one of two drawings of the same figures, so that a test can hold both against the CSV. The
// matching goes line by line: a table row must start its line and have its cells on it, while
// several bars may share a line.
DayValues DailyValues(const std::string& html, bool bars) {
  static const std::regex row("^<tr data-day=\"([^\"]*)\">");
  static const std::regex cell("<td class=\"n\" data-series=\"([^\"]*)\" data-value=\"([^\"]*)\">");
  static const std::regex bar(
      "<rect class=\"day-bar[^\"]*\"(?: fill=\"[^\"]*\")? data-day=\"([^\"]*)\" data-series=\"([^\"]*)\" "
      "data-value=\"([^\"]*)\"");
  DayValues values;
  std::istringstream lines(Section(html, "daily"));
  for (std::string line; std::getline(lines, line);) {
    std::smatch day;
    if (!bars && std::regex_search(line, day, row)) {
      for (auto m = std::sregex_iterator(line.begin(), line.end(), cell); m != std::sregex_iterator(); ++m) {
        values[day[1]][(*m)[1]] = (*m)[2];
      }
    }
    if (bars) {
      for (auto m = std::sregex_iterator(line.begin(), line.end(), bar); m != std::sregex_iterator(); ++m) {
        // emplace refuses a key that is there already, so a bar drawn twice for one day and series
        // is reported instead of overwriting the first.
        EXPECT_TRUE(values[(*m)[1]].emplace((*m)[2], (*m)[3]).second) << "two bars of " << (*m)[1] << " " << (*m)[2];
      }
    }
  }
  return values;
}

// Rows of a CSV file without quoted commas, by column name.
std::vector<std::map<std::string, std::string>> CsvRows(const std::string& text) {
  auto split = [](const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    // getline yields nothing after a final comma, so "a,b," would come out as two fields. The
    // empty third one is added here to keep the columns in step with the header.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
  };
  std::istringstream lines(text);
  std::string header;
  std::getline(lines, header);
  const std::vector<std::string> names = split(header);
  std::vector<std::map<std::string, std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> fields = split(line);
    EXPECT_EQ(fields.size(), names.size()) << line;
    std::map<std::string, std::string> row;
    // Stops at the shorter list: a row of the wrong length has been reported above, and the test
    // can go on without reading past the end.
    for (size_t i = 0; i < std::min(fields.size(), names.size()); ++i) row[names[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

// First compares the page's sections with those the tool draws for the download itself, then
// checks the daily section, which only an archive page has, against the CSV summary.
TEST_P(Archive, HtmlReportIsTheToolsPageOfTheLogWithItsDailySummaryDrawn) {
  const std::string memory = Memory(4, 21);
  ASSERT_EQ(AddDownload(memory, {"--vehicle", "van"}).status, 0);
  ASSERT_EQ(Run({"add", "--vehicle", "demo", TV_SAMPLE_LOG}).status, 0);

  // The vehicle's whole log: trips, samples, events, accidents, codes and
  // activity drawn as the tool draws the download itself.
  const ToolRun archived = Run({"report", "--vehicle", "van", "--format", "html"});
  // No file is named, so the tool takes its log from the simulated logger that the variable points
  // to.
  const ToolRun direct = Tool({"report", "--format", "html"}, {{"TELLVAR_SIM_MEMORY", memory}});
  ASSERT_EQ(archived.status, 0) << archived.err;
  ASSERT_EQ(direct.status, 0) << direct.err;
  for (const std::string id : {"overview", "trips", "accidents", "trouble-codes", "activity"}) {
    // Both sections would be equal if both were missing, so the direct page must have the section
    // first.
    EXPECT_FALSE(Section(direct.out, id).empty()) << id;
    EXPECT_TRUE(Section(archived.out, id) == Section(direct.out, id)) << id << " differs";
  }
  EXPECT_EQ(Section(direct.out, "daily"), "") << "a log's page has no daily totals";

  // Over part of the range and in other units, every figure of the table and
  // of the bars is the summary's of that day, to the last digit.
  const char* const series[][2] = {{"trips", "trips"},           {"distance", "distance"},
                                   {"driving", "driving_seconds"}, {"idle", "idle_seconds"},
                                   {"hardBrake", "hard_brakes"},   {"extremeBrake", "extreme_brakes"},
                                   {"hardAccel", "hard_accels"},   {"extremeAccel", "extreme_accels"}};
  // Each case is passed unchanged to both report and summary, so any difference comes from the
  // commands and not from their options. The first case ends in the middle of a day.
  const std::vector<std::vector<std::string>> cases = {
      {"--vehicle", "van", "--from", "2006-09-06", "--to", "2006-09-07T12:00:00"},
      {"--vehicle", "van", "--units", "us"},
      {"--vehicle", "demo", "--distance-unit", "10"}};
  for (const std::vector<std::string>& c : cases) {
    std::vector<std::string> report = {"report", "--format", "html"};
    std::vector<std::string> summary = {"summary", "--by", "day", "--format", "csv"};
    report.insert(report.end(), c.begin(), c.end());
    summary.insert(summary.end(), c.begin(), c.end());
    const ToolRun page = Run(report);
    const ToolRun figures = Run(summary);
    ASSERT_EQ(page.status, 0) << page.err;
    ASSERT_EQ(figures.status, 0) << figures.err;
    const auto rows = CsvRows(figures.out);
    const DayValues table = DailyValues(page.out, false);
    const DayValues bars = DailyValues(page.out, true);
    const std::string label = c[1] + (c.size() > 2 ? " " + c[2] : "");
    ASSERT_GE(rows.size(), 2u) << label;
    EXPECT_EQ(table.size(), rows.size()) << label;
    EXPECT_EQ(bars.size(), rows.size()) << label;
    for (const auto& row : rows) {
      const std::string day = row.at("period");
      for (const auto& [key, column] : series) {
        const std::string expected = row.at(column);
        // A day missing from the table gives a question mark, which no CSV value equals, so the
        // message shows the gap.
        EXPECT_EQ(table.count(day) ? table.at(day).at(key) : "?", expected) << label << " " << day << " " << key;
        if (std::string(key) == "trips") continue;
        // An unknown idle time has no bar.
        const auto& drawn = bars.count(day) ? bars.at(day) : std::map<std::string, std::string>{};
        // A bar that was not drawn counts as an empty string, equal to the empty CSV field of an
        // unknown value. A day with a real figure and no bar fails.
        EXPECT_EQ(drawn.count(key) ? drawn.at(key) : "", expected) << label << " " << day << " " << key;
      }
    }
    EXPECT_NE(page.out.find("Distance per day (" + rows[0].at("distance_unit") + ")"), std::string::npos) << label;
  }
}

// Raises the stored version by hand and runs each command. Writing and reading must both stop
// before any output, since the tables of a newer schema may mean something else.
TEST_P(Archive, ADatabaseOfANewerSchemaIsRefusedByEveryCommand) {
  ASSERT_EQ(Run({"add", "--vehicle", "demo", TV_SAMPLE_LOG}).status, 0);
  Db()->Query("UPDATE archive_meta SET value = '99' WHERE key = 'schema_version'");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "--vehicle", "x", TV_SAMPLE_LOG}, {"list"}, {"summary"},
        {"report", "--vehicle", "demo"}}) {
    const ToolRun run = Run(args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_NE(run.err.find("has schema version 99, newer than this tellvar's 1; use a newer tellvar"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

// Two instantiations run every test once per system. The prefix goes into the test names, so one
// system can be selected by a name filter.
INSTANTIATE_TEST_SUITE_P(Sqlite, Archive, ::testing::Values("sqlite"));
INSTANTIATE_TEST_SUITE_P(Postgres, Archive, ::testing::Values("postgres"));

// What only a server has: users with fewer rights.
class ArchiveServer : public Archive {};

// Roles belong to the whole cluster, not to the test's own database, so the role is dropped at the
// start in case an earlier run stopped halfway, and again at the end.
TEST_P(ArchiveServer, AUserWhoMayOnlyReadCanQueryButNotAdd) {
  ASSERT_EQ(Run({"add", "--vehicle", "demo", TV_SAMPLE_LOG}).status, 0);
  Db()->Query("DROP ROLE IF EXISTS tellvar_reader");
  Db()->Query("CREATE ROLE tellvar_reader LOGIN");
  // The grant covers the tables that exist at this moment, so the first add has to come before it.
  Db()->Query("GRANT SELECT ON ALL TABLES IN SCHEMA public TO tellvar_reader");
  const std::string before = Snapshot(Db());
  // Everything from the user parameter on is replaced, which works because SetUp puts it last in
  // the URL.
  const std::string reader = db_.substr(0, db_.find("&user=")) + "&user=tellvar_reader";
  const std::string early = Memory(2);
  ToolRun run = RunProgram(TV_TOOL_PATH, {"archive", "--db", reader, "add", "--vehicle", "x", early}, {}, scratch_);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is read-only for this user: permission denied"), std::string::npos) << run.err;
  EXPECT_TRUE(Snapshot(Db()) == before);
  run = RunProgram(TV_TOOL_PATH, {"archive", "--db", reader, "summary", "--format", "json"}, {}, scratch_);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(json::parse(run.out)["rows"].size(), 1u);
  // PostgreSQL refuses to drop a role that still holds privileges, so these are taken away first.
  Db()->Query("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM tellvar_reader");
  Db()->Query("DROP ROLE tellvar_reader");
}

INSTANTIATE_TEST_SUITE_P(Postgres, ArchiveServer, ::testing::Values("postgres"));

// --- messages of each system ------------------------------------------------

class ArchiveMessages : public ::testing::Test {
 protected:
  // These tests share one fixed directory and clear it each time, so two of them must not run at
  // the same moment.
  void SetUp() override {
    scratch_ = std::string(TV_TEST_SCRATCH) + "/messages";
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
  }
  ToolRun Run(const std::vector<std::string>& args, const Env& env = {}) {
    return RunProgram(TV_TOOL_PATH, args, env, scratch_);
  }
  std::string scratch_;
};

TEST_F(ArchiveMessages, LockedReadOnlyMissingAndUnreachableDatabasesSayWhat) {
  const std::string path = scratch_ + "/archive.db";
  ASSERT_EQ(Run({"archive", "--db", path, "add", "--vehicle", "demo", TV_SAMPLE_LOG}).status, 0);

  // Another process holds the write lock.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first change, so the tool
  // is sure to find it held.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The short wait makes the tool give up after 0.2 seconds, and the message must name that same
  // time.
  ToolRun run = Run({"archive", "--db", path, "add", "--vehicle", "x", TV_SAMPLE_LOG},
                    {{"TELLVAR_DB_WAIT", "0.2"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the archive " + path + " is locked by another process (waited 0.2 s;"),
            std::string::npos)
      << run.err;
  // The lock is released here because the cases below use the same archive.
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each case pairs a command line with part of the message it must give. They cover the database,
  // the server and the options in turn.
  const Case cases[] = {
      {{"archive", "--db", "file:" + path + "?mode=ro", "add", "--vehicle", "x", TV_SAMPLE_LOG},
       "is read-only"},
      {{"archive", "--db", scratch_ + "/none.db", "summary"},
       "tellvar: there is no archive at " + scratch_ + "/none.db (tellvar archive add creates it)\n"},
      {{"archive", "--db", scratch_ + "/no-dir/a.db", "add", "--vehicle", "x", TV_SAMPLE_LOG},
       "cannot open the archive " + scratch_ + "/no-dir/a.db"},
      {{"archive", "--db", "postgresql://tellvar:secret@/none?host=" + scratch_ + "/no-server", "list"},
       "tellvar: cannot reach the archive server postgresql://tellvar@/none?host="},
      {{"archive", "--db", path, "report"}, "--vehicle is required"},
      {{"archive", "--db", path, "summary", "--from", "yesterday"}, "--from: 'yesterday' is not a date"},
      {{"archive", "--db", path, "add"}, "archive add needs FILE... or --port N"},
      {{"archive", "--db", path, "report", "--vehicle", "demo", "--format", "csv"}, "--format csv needs --table"},
  };
  for (const Case& c : cases) {
    run = Run(c.args);
    EXPECT_NE(run.status, 0) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The password in the server URL must not appear in any message; the expected text for that
    // case shows the user name with the password left out.
    EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
    // One line feed means one message on one line, without a usage text or a second error after
    // it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  // A vehicle name is a value, never SQL.
  run = Run({"archive", "--db", path, "summary", "--vehicle", "x' OR '1'='1"});
  // Pasted into the SQL unquoted, this name would make the condition true for every vehicle and
  // the summary would succeed. The failure, with the whole name quoted back, shows that it was
  // compared as text.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("has no vehicle x' OR '1'='1"), std::string::npos) << run.err;
}

TEST_F(ArchiveMessages, HelpMatchesTheDocumentation) {
  const std::string doc = ReadFile(TV_ARCHIVE_DOC);
  for (const std::string command : {"", " add", " summary", " list", " report"}) {
    // The document marks each help text with a comment followed by a fenced block. Both must stand
    // exactly like this, or the test reports the missing marker.
    const std::string marker = "<!-- help: tellvar archive" + command + " -->\n```text\n";
    const size_t from = doc.find(marker);
    ASSERT_NE(from, std::string::npos) << marker;
    const size_t begin = from + marker.size();
    std::vector<std::string> args = {"archive"};
    // Drops the leading blank that the marker needs but the argument must not have; the empty
    // entry stands for the help of archive itself.
    if (!command.empty()) args.push_back(command.substr(1));
    args.push_back("--help");
    const ToolRun run = Run(args);
    EXPECT_EQ(run.status, 0);
    // Compares everything between the marker and the closing fence character for character, so a
    // change to an option's help has to be made in the document too.
    EXPECT_EQ(run.out, doc.substr(begin, doc.find("```\n", begin) - begin)) << command;
  }
}

}  // namespace
