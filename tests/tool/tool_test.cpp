// The built tellvar, run as a user runs it, checked against what the SDK's
// exports give this process for the same log.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "TellvarSDK.h"
#include "run_tool.h"

namespace {

using nlohmann::json;
using Env = std::vector<std::pair<std::string, std::string>>;

std::string Utf8(const char* cp1252) {
  std::string out;
  for (const char* p = cp1252; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Only Latin-1 letters and signs appear in the SDK's texts the tests compare.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

struct Counts {
  int trips = 0, samples = 0, speedEvents = 0, activity = 0, accidents = 0, troubleCodes = 0;
};

Counts StoreCounts() {
  Counts c;
  c.trips = GetNumTripRecs();
  for (int t = 0; t < c.trips; ++t) {
    for (int ch = 0; ch < 5; ++ch) c.samples += GetNumTripSamples(t, ch);
    c.speedEvents += GetNumHardBrakeSpeedRecs(t) + GetNumExtremeBrakeSpeedRecs(t) +
                     GetNumHardAccelSpeedRecs(t) + GetNumExtremeAccelSpeedRecs(t);
  }
  c.activity = GetNumActivityRecs();
  c.accidents = GetNumAccidentRecs();
  c.troubleCodes = GetNumDiagnosticRecs();
  return c;
}

size_t Lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where two long texts first differ, with some context, rather than both in full.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  if (at == actual.size() && at == expected.size()) return "";
  const size_t from = at < 80 ? 0 : at - 80;
  return "byte " + std::to_string(at) + " of " + std::to_string(actual.size()) + " (expected " +
         std::to_string(expected.size()) + "):\n  got      ..." + actual.substr(from, 160) +
         "\n  expected ..." + expected.substr(from, 160);
}

// RFC 4180: quoted only when it has to be.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Shortest(double value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

class Tool : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    scratch_ = std::string(TV_TEST_SCRATCH) + "/" + name;
    std::filesystem::create_directories(scratch_);
    // Each test reads its own copy: on Windows the SDK's import opens the file
    // for itself alone, so tests running side by side would lock each other out.
    sample_ = Scratch("demo-log.txt");
    // Removed first: mingw's copy_file refuses to overwrite even when told to.
    std::filesystem::remove(sample_);
    std::filesystem::copy_file(TV_SAMPLE_LOG, sample_);
    // The load-time selection, which the tool also starts from.
    ClearAllLogFiles();
    SetUnits(1);
    SetMassFlowUnit(19);
  }

  ToolRun Run(const std::vector<std::string>& args, const Env& env = {}) {
    return RunProgram(TV_TOOL_PATH, args, env, scratch_);
  }

  std::string Scratch(const std::string& file) const { return scratch_ + "/" + file; }

  // A log or memory file made by `tellvar simulate`.
  std::string Simulated(const std::vector<std::string>& options, const std::string& file) {
    std::vector<std::string> args = {"simulate", "--out", Scratch(file)};
    args.insert(args.end(), options.begin(), options.end());
    const ToolRun run = Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    return Scratch(file);
  }

  void Import(const std::string& path) { ASSERT_TRUE(ImportLogs(path.c_str())); }

  json Json(const std::vector<std::string>& args, const Env& env = {}) {
    const ToolRun run = Run(args, env);
    EXPECT_EQ(run.status, 0) << run.err;
    return json::parse(run.out);
  }

  std::string scratch_;
  std::string sample_;
};

// --- help and documentation -------------------------------------------------

// The documentation holds each help text verbatim after a marker line.
std::string DocumentedHelp(const std::string& marker) {
  const std::string doc = ReadFile(TV_TOOL_DOC);
  const std::string start = "<!-- help: " + marker + " -->\n```text\n";
  const size_t from = doc.find(start);
  if (from == std::string::npos) return "(no block " + marker + ")";
  const size_t begin = from + start.size();
  return doc.substr(begin, doc.find("```\n", begin) - begin);
}

TEST_F(Tool, HelpMatchesTheDocumentation) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"tellvar", {"--help"}},
      {"tellvar report", {"report", "--help"}},
      {"tellvar device", {"device", "--help"}},
      {"tellvar device set-config", {"device", "set-config", "--help"}},
      {"tellvar simulate", {"simulate", "--help"}},
      {"tellvar check", {"check", "--help"}},
      {"tellvar recover", {"recover", "--help"}},
      {"tellvar device save", {"device", "save", "--help"}},
  };
  for (const auto& [marker, args] : cases) {
    const ToolRun run = Run(args);
    EXPECT_EQ(run.status, 0) << marker;
    EXPECT_EQ(run.out, DocumentedHelp(marker)) << marker;
  }
}

// --- the bundled sample -----------------------------------------------------

TEST_F(Tool, TextReportOfTheSampleShowsEverySectionWithTheSdksCounts) {
  Import(sample_);
  const Counts counts = StoreCounts();
  ASSERT_GT(counts.trips, 0);
  ASSERT_GT(counts.troubleCodes, 0);
  const ToolRun run = Run({"report", sample_});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.err.empty());
  const std::string& out = run.out;
  EXPECT_NE(out.find("\nTrips (" + std::to_string(counts.trips) + ")\n"), std::string::npos);
  EXPECT_NE(out.find("\nSpeed events (" + std::to_string(counts.speedEvents) + ")\n"), std::string::npos);
  EXPECT_NE(out.find("\nActivity log (" + std::to_string(counts.activity) + ")\n"), std::string::npos);
  EXPECT_NE(out.find("\nAccidents (0)\n"), std::string::npos);
  EXPECT_NE(out.find("\nTrouble codes (" + std::to_string(counts.troubleCodes) + ")\n"),
            std::string::npos);
  // The degree sign as UTF-8, never the SDK's single byte.
  EXPECT_NE(out.find("\xC2\xB0" "C"), std::string::npos);
  EXPECT_EQ(out.find("\xB0" "C"), out.find("\xC2\xB0" "C") + 1);

  // Each trouble code with its text and description, as the SDK gives them.
  for (int i = 0; i < counts.troubleCodes; ++i) {
    char code[16] = {};
    char description[256] = {};
    ASSERT_TRUE(GetTroubleCodeStr(i, code));
    GetDiagnosticDescription(i, description);
    EXPECT_NE(out.find(std::string(code) + "  "), std::string::npos) << code;
    EXPECT_NE(out.find(Utf8(description)), std::string::npos) << description;
  }
  // The trip table has one row per trip, each aligned to the header.
  const size_t table = out.find("\nTrips (");
  std::istringstream lines(out.substr(table));
  std::string line, header;
  std::getline(lines, line);
  std::getline(lines, line);
  std::getline(lines, header);
  const size_t distanceEnd = header.find("Distance") + std::strlen("Distance");
  for (int t = 0; t < counts.trips; ++t) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.find("  " + std::to_string(t + 1) + "  "), 0u) << line;
    EXPECT_EQ(line.substr(distanceEnd - 3, 3), " km") << line;
  }
}

TEST_F(Tool, CsvTablesHaveAHeaderAndOneRowPerRecordTheSdkCounts) {
  const std::string memory = Simulated({"--days", "2", "--seed", "7"}, "memory.txt");
  const Env env = {{"TELLVAR_SIM_MEMORY", memory}};
  SetEnvironment("TELLVAR_SIM_MEMORY", memory);
  ASSERT_TRUE(OpenCommPort(1));
  ASSERT_TRUE(DownloadLogBuffer());
  CloseCommPort();
  SetEnvironment("TELLVAR_SIM_MEMORY", "");
  const Counts downloaded = StoreCounts();
  ClearAllLogFiles();
  Import(sample_);
  const Counts imported = StoreCounts();
  ASSERT_GT(downloaded.accidents, 0);

  struct Case {
    const char* table;
    const char* firstColumns;
    int Counts::*count;
    const char* firstRow;  // trips are numbered from 1, every other index from 0
  };
  const Case cases[] = {
      {"trips", "trip,start,end,", &Counts::trips, "1,"},
      {"samples", "trip,channel,sample,code,", &Counts::samples, "1,0,0,"},
      {"speed-events", "trip,kind,index,", &Counts::speedEvents, "1,"},
      {"activity", "index,time,date,", &Counts::activity, "0,"},
      {"accidents", "accident,time,date,", &Counts::accidents, "0,"},
      {"trouble-codes", "index,time,date,time_of_day,number,code,", &Counts::troubleCodes, "0,"},
  };
  for (const Case& c : cases) {
    const ToolRun fromFile = Run({"report", sample_, "--format", "csv", "--table", c.table});
    ASSERT_EQ(fromFile.status, 0) << c.table << ": " << fromFile.err;
    EXPECT_EQ(fromFile.out.rfind(c.firstColumns, 0), 0u) << c.table;
    EXPECT_EQ(Lines(fromFile.out), static_cast<size_t>(imported.*c.count) + 1) << c.table;

    const ToolRun fromLogger = Run({"report", "--format", "csv", "--table", c.table}, env);
    ASSERT_EQ(fromLogger.status, 0) << c.table << ": " << fromLogger.err;
    EXPECT_EQ(Lines(fromLogger.out), static_cast<size_t>(downloaded.*c.count) + 1) << c.table;
    const std::string rows = fromLogger.out.substr(fromLogger.out.find('\n') + 1);
    EXPECT_EQ(rows.rfind(c.firstRow, 0), 0u) << c.table << ": " << rows.substr(0, 40);
  }
}

TEST_F(Tool, CsvFieldsReadBackAsTheSdksValues) {
  Import(sample_);
  const ToolRun run = Run({"report", sample_, "--format", "csv", "--table", "samples"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  int checked = 0;
  while (std::getline(lines, line) && checked < 500) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) f.push_back(field);
    if (f.size() == 7) f.push_back("");  // a trailing empty value
    ASSERT_EQ(f.size(), 8u) << line;
    SampleRecord sample{};
    ASSERT_TRUE(GetSampleRecord(std::stoi(f[0]) - 1, std::stoi(f[1]), std::stoi(f[2]), &sample));
    EXPECT_EQ(std::stoi(f[3]), sample.code);
    EXPECT_EQ(std::stod(f[7]), sample.value) << line;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Every row of the samples table, rebuilt from the SDK's exports: the table is
// written field by field rather than through the generic row writer.
TEST_F(Tool, CsvSamplesTableIsEveryRecordTheSdkGivesInFull) {
  const std::string generated = Simulated({"--days", "5", "--seed", "11", "--scale", "2", "--log"},
                                          "generated.txt");
  for (const std::string& file : {sample_, generated}) {
    ClearAllLogFiles();
    Import(file);
    std::string expected = "trip,channel,sample,code,parameter,units,time_offset,value\n";
    for (int t = 0; t < GetNumTripRecs(); ++t) {
      for (int ch = 0; ch < 5; ++ch) {
        char name[128] = {};
        char units[64] = {};
        GetParameterNameByIndex(t, ch, name);
        GetParameterUnitsByIndex(t, ch, units);
        const std::string texts = CsvField(std::strcmp(name, "-----") == 0 ? "" : Utf8(name)) + "," +
                                  CsvField(std::strcmp(units, "-----") == 0 ? "" : Utf8(units));
        for (int i = 0; i < GetNumTripSamples(t, ch); ++i) {
          SampleRecord sample{};
          ASSERT_TRUE(GetSampleRecord(t, ch, i, &sample));
          expected += std::to_string(t + 1) + "," + std::to_string(ch) + "," + std::to_string(i) +
                      "," + std::to_string(sample.code) + "," + texts + "," +
                      Shortest(sample.timeOffset) + "," +
                      (sample.value == TVSDK_NO_DATA_VALUE ? "" : Shortest(sample.value)) + "\n";
        }
      }
    }
    const ToolRun run = Run({"report", file, "--format", "csv", "--table", "samples"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FirstDifference(run.out, expected), "") << file;
  }
}

TEST_F(Tool, JsonOfTheSampleHoldsTheWholeLogAsTheSdkGivesIt) {
  Import(sample_);
  const Counts counts = StoreCounts();
  const json doc = Json({"report", sample_, "--format", "json"});
  EXPECT_EQ(doc["schema"], "tellvar-log");
  EXPECT_EQ(doc["schemaVersion"], 1);
  EXPECT_EQ(doc["source"]["kind"], "file");
  EXPECT_EQ(doc["units"]["temperature"], "\xC2\xB0" "C");
  ASSERT_EQ(doc["trips"].size(), static_cast<size_t>(counts.trips));
  EXPECT_EQ(doc["activity"].size(), static_cast<size_t>(counts.activity));
  EXPECT_EQ(doc["accidents"].size(), 0u);
  ASSERT_EQ(doc["troubleCodes"].size(), static_cast<size_t>(counts.troubleCodes));

  for (int t = 0; t < counts.trips; ++t) {
    const json& trip = doc["trips"][t];
    TripRecord record{};
    ASSERT_TRUE(GetTripRecord(t, &record));
    EXPECT_EQ(trip["distance"].get<double>(), record.distance);
    EXPECT_EQ(trip["maxSpeed"].get<double>(), record.maxSpeed);
    EXPECT_EQ(trip["avgSpeed"].get<double>(), record.avgSpeed);
    EXPECT_EQ(trip["disconnected"].get<bool>(), record.disconnected != 0);
    EXPECT_EQ(trip["eventCounts"]["hardBrake"], record.hardBrakeCount);
    EXPECT_EQ(trip["start"]["fields"]["minute"], record.startTime.minute);
    EXPECT_EQ(trip["duration"]["totalSeconds"],
              record.duration.hour * 3600 + record.duration.minute * 60 + record.duration.second);
    EXPECT_EQ(trip["speedEvents"]["hardBrake"].size(),
              static_cast<size_t>(GetNumHardBrakeSpeedRecs(t)));
    for (int ch = 0; ch < 5; ++ch) {
      const json& channel = trip["channels"][ch];
      char name[128] = {};
      char units[64] = {};
      GetParameterNameByIndex(t, ch, name);
      GetParameterUnitsByIndex(t, ch, units);
      if (std::strcmp(name, "-----") == 0) {
        EXPECT_TRUE(channel["parameter"].is_null());
      } else {
        EXPECT_EQ(channel["parameter"], Utf8(name));
      }
      if (std::strcmp(units, "-----") != 0 && units[0] != '\0') {
        EXPECT_EQ(channel["units"], Utf8(units));
      }
      ASSERT_EQ(channel["samples"].size(), static_cast<size_t>(GetNumTripSamples(t, ch)));
      EXPECT_EQ(channel["sampleCount"], GetNumTripSamples(t, ch));
      for (size_t s = 0; s < channel["samples"].size(); s += 17) {
        SampleRecord sample{};
        ASSERT_TRUE(GetSampleRecord(t, ch, static_cast<int32_t>(s), &sample));
        EXPECT_EQ(channel["samples"][s]["value"].get<double>(), sample.value);
        EXPECT_EQ(channel["samples"][s]["timeOffset"].get<double>(), sample.timeOffset);
      }
    }
  }
  for (int i = 0; i < counts.troubleCodes; ++i) {
    const json& code = doc["troubleCodes"][i];
    DiagnosticRecord record{};
    const bool frame = GetDiagnosticRecord(i, &record);
    EXPECT_EQ(code["code"], record.troubleCodeText);
    EXPECT_EQ(code["description"], Utf8(record.description));
    ASSERT_EQ(code["freezeFrame"].is_null(), !frame);
    if (frame) {
      const json& ff = code["freezeFrame"];
      auto same = [](const json& value, double expected) {
        return expected == TVSDK_NO_DATA_VALUE ? value.is_null() : value.get<double>() == expected;
      };
      EXPECT_TRUE(same(ff["coolantTemperature"], record.coolantTemperature));
      EXPECT_TRUE(same(ff["engineSpeed"], record.engineSpeed));
      EXPECT_TRUE(same(ff["longTermFuelTrimBank2"], record.longTermFuelTrimBank2));
      EXPECT_EQ(ff["fuelSystem1Status"], Utf8(record.fuelSystem1Status));
    }
  }
  for (int i = 0; i < counts.activity; ++i) {
    ActivityRecord record{};
    ASSERT_TRUE(GetActivityRecord(i, &record));
    EXPECT_EQ(doc["activity"][i]["code"], record.activityCode);
    EXPECT_EQ(doc["activity"][i]["description"], Utf8(record.description));
  }
}

// The document is written as it goes, not through the JSON library: it must be
// byte for byte what the library writes for the same values (key order,
// indentation, number texts, escapes), for every kind of content.
TEST_F(Tool, JsonIsExactlyWhatTheJsonLibraryWritesForTheSameDocument) {
  const std::string generated = Simulated({"--days", "5", "--seed", "11", "--scale", "2", "--log"},
                                          "generated.txt");
  const std::string memory = Simulated({"--days", "3", "--scale", "3"}, "memory.txt");
  struct Case {
    std::vector<std::string> args;
    Env env;
  };
  std::vector<Case> cases = {
      {{"report", sample_, "--format", "json"}, {}},
      {{"report", sample_, "--format", "json", "--units", "us", "--date-order", "mdy", "--12h"}, {}},
      {{"report", sample_, "--format", "json", "--units", "si", "--temp-unit", "K"}, {}},
      // Larger than the output's blocks.
      {{"report", generated, "--format", "json"}, {}},
      // Accidents, freeze frames and missing speeds come with a download.
      {{"report", "--format", "json", "--units", "us"}, {{"TELLVAR_SIM_MEMORY", memory}}},
  };
  // A file name the document has to escape, where the system allows one.
  const std::string awkward = Scratch("a \"quoted\" \\ name.txt");
  std::error_code error;
  std::filesystem::remove(awkward, error);
  std::filesystem::copy_file(sample_, awkward, error);
  if (!error) cases.push_back({{"report", awkward, "--format", "json"}, {}});

  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    const ToolRun run = Run(c.args, c.env);
    ASSERT_EQ(run.status, 0) << label << run.err;
    const auto doc = nlohmann::ordered_json::parse(run.out);
    const std::string rewritten =
        doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    EXPECT_EQ(FirstDifference(run.out, rewritten), "") << label;
  }
}

// --- units, dates and times -------------------------------------------------

TEST_F(Tool, UnitOptionsSelectTheSdksUnitsAndValues) {
  struct Case {
    std::vector<std::string> options;
    void (*select)();
  };
  const Case cases[] = {
      {{"--units", "us"}, [] { SetUnits(2); }},
      {{"--units", "si"}, [] { SetUnits(0); }},
      {{"--units", "metric"}, [] { SetUnits(1); }},
      {{"--velocity-unit", "mph", "--temp-unit", "F", "--distance-unit", "11"},
       [] { SetVelocityUnit(5); SetTempUnit(0); SetDistanceUnit(11); }},
      {{"--units", "us", "--pressure-unit", "inHg", "--angular-velocity-unit", "Hz"},
       [] { SetUnits(2); SetPressureUnit(28); SetAngleVelocityUnit(8); }},
      {{"--velocity-unit", "ft/s", "--mass-flow-unit", "LBM/S", "--acceleration-unit", "m/s2",
        "--voltage-unit", "mV", "--angle-unit", "grad"},
       [] { SetVelocityUnit(3); SetMassFlowUnit(20); SetAccelerationUnit(16); SetVoltageUnit(14); SetAngleUnit(33); }},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& o : c.options) label += o + " ";
    std::vector<std::string> args = {"report", sample_, "--format", "json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const json doc = Json(args);

    ClearAllLogFiles();
    SetUnits(1);
    SetMassFlowUnit(19);
    c.select();
    Import(sample_);
    char text[64] = {};
    EXPECT_EQ(doc["units"]["velocity"], Utf8(GetVelocityUnitStr(text))) << label;
    EXPECT_EQ(doc["units"]["temperature"], Utf8(GetTempUnitStr(text))) << label;
    EXPECT_EQ(doc["units"]["distance"], Utf8(GetDistanceUnitStr(text))) << label;
    EXPECT_EQ(doc["units"]["pressure"], Utf8(GetPressureUnitStr(text))) << label;
    EXPECT_EQ(doc["units"]["angularVelocity"], Utf8(GetAngleVelocityUnitStr(text))) << label;
    EXPECT_EQ(doc["units"]["massFlow"], Utf8(GetMassFlowUnitStr(text))) << label;
    EXPECT_EQ(doc["units"]["acceleration"], Utf8(GetAccelerationUnitStr(text))) << label;
    EXPECT_EQ(doc["units"]["voltage"], Utf8(GetVoltageUnitStr(text))) << label;
    EXPECT_EQ(doc["units"]["angle"], Utf8(GetAngleUnitStr(text))) << label;
    TripRecord trip{};
    ASSERT_TRUE(GetTripRecord(0, &trip));
    EXPECT_EQ(doc["trips"][0]["maxSpeed"].get<double>(), trip.maxSpeed) << label;
    EXPECT_EQ(doc["trips"][0]["distance"].get<double>(), trip.distance) << label;
    SampleRecord sample{};
    ASSERT_TRUE(GetSampleRecord(0, 2, 0, &sample));
    EXPECT_EQ(doc["trips"][0]["channels"][2]["samples"][0]["value"].get<double>(), sample.value)
        << label;
  }
  // The text report names the units it uses.
  const ToolRun us = Run({"report", sample_, "--units", "us"});
  ASSERT_EQ(us.status, 0) << us.err;
  EXPECT_NE(us.out.find("Units: speed MPH, distance Miles, temperature \xC2\xB0" "F"),
            std::string::npos);
  EXPECT_NE(us.out.find(" Miles  "), std::string::npos);
}

TEST_F(Tool, DatesAndTimesAreTheSdksTexts) {
  struct Case {
    std::vector<std::string> options;
    int32_t order;
    int32_t clock;
  };
  const Case cases[] = {
      {{}, 4, 1},
      {{"--date-order", "mdy"}, 2, 1},
      {{"--date-order", "dmy", "--12h"}, 3, 0},
  };
  Import(sample_);
  for (const Case& c : cases) {
    std::vector<std::string> args = {"report", sample_, "--format", "json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const json doc = Json(args);
    for (int i = 0; i < GetNumActivityRecs(); i += 5) {
      ActivityRecord record{};
      ASSERT_TRUE(GetActivityRecord(i, &record));
      char date[16] = {};
      char time[16] = {};
      GetDateStr(&record.dateTime, date, c.order);
      GetTimeStr(&record.dateTime, time, c.clock);
      std::string timeText = time;
      timeText.erase(0, timeText.find_first_not_of(' '));
      EXPECT_EQ(doc["activity"][i]["time"]["date"], date);
      EXPECT_EQ(doc["activity"][i]["time"]["time"], timeText);
      char iso[32];
      std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d", record.dateTime.year,
                    record.dateTime.month, record.dateTime.day, record.dateTime.hour,
                    record.dateTime.minute, record.dateTime.second);
      EXPECT_EQ(doc["activity"][i]["time"]["iso"], iso);
    }
  }
  const ToolRun twelve = Run({"report", sample_, "--12h"});
  ASSERT_EQ(twelve.status, 0) << twelve.err;
  EXPECT_TRUE(std::regex_search(twelve.out, std::regex("\\d:\\d\\d (AM|PM)")));
}

// --- generated logs ------------------------------------------------------------

TEST_F(Tool, GeneratedLogsReportWhatTheSdkDecodes) {
  struct Case {
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {{"--days", "1", "--seed", "3", "--log"}},
      {{"--days", "5", "--seed", "11", "--scale", "2"}},
      {{"--days", "2", "--seed", "99", "--log"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = Simulated(c.options, "generated" + std::to_string(n++) + ".txt");
    ClearAllLogFiles();
    Import(file);
    const Counts counts = StoreCounts();
    const json doc = Json({"report", file, "--format", "json"});
    EXPECT_EQ(doc["trips"].size(), static_cast<size_t>(counts.trips));
    EXPECT_EQ(doc["activity"].size(), static_cast<size_t>(counts.activity));
    EXPECT_EQ(doc["troubleCodes"].size(), static_cast<size_t>(counts.troubleCodes));
    size_t samples = 0;
    for (const json& trip : doc["trips"]) {
      for (const json& channel : trip["channels"]) samples += channel["samples"].size();
    }
    EXPECT_EQ(samples, static_cast<size_t>(counts.samples));
  }
  // The same options give the same file.
  EXPECT_EQ(ReadFile(Simulated({"--days", "2", "--seed", "5"}, "a.txt")),
            ReadFile(Simulated({"--days", "2", "--seed", "5"}, "b.txt")));
  // A memory file carries accidents, which only a download delivers.
  const std::string memory = Simulated({"--days", "3"}, "memory.txt");
  const json fromLogger = Json({"report", "--format", "json"}, {{"TELLVAR_SIM_MEMORY", memory}});
  EXPECT_EQ(fromLogger["source"]["kind"], "logger");
  ASSERT_FALSE(fromLogger["accidents"].empty());
  for (const json& accident : fromLogger["accidents"]) {
    ASSERT_EQ(accident["speeds"].size(), 20u);
    double max = 0;
    for (const json& s : accident["speeds"]) {
      if (!s.is_null()) max = std::max(max, s.get<double>());
    }
    EXPECT_EQ(accident["maxSpeed"].get<double>(), max);
  }
}

// --- the logger ---------------------------------------------------------------

TEST_F(Tool, DeviceCommandsShowAndChangeTheLogger) {
  const ToolRun info = Run({"device", "info"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Serial number: +\\S{8}\n")));
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Port: +COM1\n")));
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Device library: +1\\.7\\.2\n")));
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Firmware: +3\\.0\\.1\n")));

  const ToolRun clock = Run({"device", "clock", "--port", "9"},
                            {{"TELLVAR_SIM_CLOCK", "1157457600"}});  // 2006-09-05 12:00:00 UTC
  ASSERT_EQ(clock.status, 0) << clock.err;
  EXPECT_EQ(clock.out.rfind("2006-09-05 12:0", 0), 0u) << clock.out;

  const ToolRun setClock = Run({"device", "set-clock", "--time", "2007-01-02 03:04:05"});
  ASSERT_EQ(setClock.status, 0) << setClock.err;
  EXPECT_EQ(setClock.out, "Clock of COM1 set to 2007-01-02 03:04:05\n");
  const ToolRun leapDay = Run({"device", "set-clock", "--time", "2008-02-29 23:59:59"});
  ASSERT_EQ(leapDay.status, 0) << leapDay.err;
  EXPECT_EQ(leapDay.out, "Clock of COM1 set to 2008-02-29 23:59:59\n");

  const ToolRun config = Run({"device", "config"});
  ASSERT_EQ(config.status, 0) << config.err;
  EXPECT_NE(config.out.find("Speed bands:"), std::string::npos);
  EXPECT_NE(config.out.find("Vehicle Speed"), std::string::npos);

  const ToolRun setConfig =
      Run({"device", "set-config", "--channel", "4=8:60", "--speed-bands", "30,50,70"});
  ASSERT_EQ(setConfig.status, 0) << setConfig.err;
  EXPECT_NE(setConfig.out.find("Speed bands:            30.0, 50.0, 70.0"), std::string::npos)
      << setConfig.out;
  EXPECT_TRUE(std::regex_search(setConfig.out, std::regex("4 +8 +Intake Air Temperature +60 s")))
      << setConfig.out;

  const ToolRun switches = Run({"device", "switches", "--led", "on", "--beep", "off", "--car-type", "3"});
  ASSERT_EQ(switches.status, 0) << switches.err;
  EXPECT_TRUE(std::regex_search(switches.out, std::regex("LED: +on\nBeep: +off\n")));
  EXPECT_TRUE(std::regex_search(switches.out, std::regex("Car type: +3\n")));

  for (const char* what : {"logs", "accidents", "trouble-codes"}) {
    const ToolRun clear = Run({"device", "clear", what});
    EXPECT_EQ(clear.status, 0) << what << ": " << clear.err;
    EXPECT_NE(clear.out.find("cleared"), std::string::npos) << what;
  }
}

// --- errors -----------------------------------------------------------------------

TEST_F(Tool, EveryFailureIsOneLineAndANonZeroStatusWithNothingOnStandardOutput) {
  {
    std::ofstream(Scratch("not-a-log.txt")) << "hello, this is not a log\n";
    std::ofstream(Scratch("empty.txt"));
  }
  const std::string missing = Scratch("missing.txt");
  struct Case {
    std::vector<std::string> args;
    Env env;
    int status;
    std::string pattern;
  };
  const std::vector<Case> cases = {
      {{"report", missing}, {}, 1, missing + " does not exist"},
      {{"report", Scratch("not-a-log.txt")}, {}, 1, "not-a-log.txt is not hexadecimal text: .+"},
      {{"report", Scratch("empty.txt")}, {}, 1, "empty.txt is empty"},
      {{"report", Scratch("")}, {}, 1, "/ is a directory"},
      {{"report"}, {{"TELLVAR_SIM_MEMORY", missing}}, 1,
       "cannot open the logger on port 1: .+ \\(result -?[1-9][0-9]*\\)"},
      {{"report", "--port", "4"}, {{"TELLVAR_SIM_FAIL", "TellvarOpenPort=7"}}, 1,
       "cannot open the logger on port 4: .+ \\(result 7\\)"},
      {{"report"}, {{"TELLVAR_SIM_FAIL", "TellvarGetLogBuffer=5"}}, 1,
       "downloading the log from COM1 failed .+"},
      {{"report"}, {{"TELLVAR_SIM_FAIL", "TellvarGetAccidentLogRecords@2=5"}}, 1,
       "downloading the log from COM1 failed .+"},
      {{"device", "config"}, {{"TELLVAR_SIM_FAIL", "TellvarGetConfiguration=9"}}, 1,
       "reading the configuration on COM1 failed: .+ \\(result 9\\)"},
      {{"device", "info"}, {{"TELLVAR_SIM_FAIL", "TellvarGetIdentityInformation=12"}}, 1,
       "reading the identity on COM1 failed: .+ \\(result 12\\)"},
      {{"device", "clear", "logs"}, {{"TELLVAR_SIM_FAIL", "TellvarClearLogs=4"}}, 1,
       "clearing the log on COM1 failed: .+ \\(result 4\\)"},
      {{"report", sample_, "--format", "xml"}, {}, 2, "--format: xml not in .+"},
      {{"report", sample_, "--format", "csv"}, {}, 2, "--format csv needs --table .+"},
      {{"report", sample_, "--table", "trips"}, {}, 2, "--table applies to --format csv only"},
      {{"report", sample_, "--temp-unit", "parsec"}, {}, 2,
       "--temp-unit: 'parsec' is not a temperature unit; choose one of F \\(0\\), C \\(1\\), K \\(2\\)"},
      {{"report", sample_, "--velocity-unit", "12"}, {}, 2, "--velocity-unit: '12' is not a velocity unit.+"},
      {{"report", "--port", "0"}, {}, 2, "--port: .+"},
      {{"report", "--units", "imperial"}, {}, 2, "--units: imperial not in .+"},
      {{"frobnicate"}, {}, 2, ".+frobnicate.+"},
      {{}, {}, 2, ".+subcommand.+"},
      {{"device", "set-config", "--channel", "5=1"}, {}, 2, "--channel: '5=1' is not CHANNEL=CODE.+"},
      {{"device", "set-config", "--channel", "1=2:7"}, {}, 2, "--channel: '1=2:7' is not CHANNEL=CODE.+"},
      // A progressive configuration does not send channel 0: a change to it would be shown, not made.
      {{"device", "set-config", "--progressive", "--channel", "0=5:60"}, {}, 2,
       "--channel: '0=5:60' changes channel 0, which --progressive leaves as it is"},
      {{"device", "set-clock", "--time", "yesterday"}, {}, 2, "--time: 'yesterday' is not a local time.+"},
      // Days the month does not have: the SDK would set another day than the one named.
      {{"device", "set-clock", "--time", "2007-02-30 00:00:00"}, {}, 2,
       "--time: '2007-02-30 00:00:00' is not a local time.+"},
      {{"device", "set-clock", "--time", "2007-02-29 12:00:00"}, {}, 2, "--time: .+ is not a local time.+"},
      {{"device", "set-clock", "--time", "2100-02-29 12:00:00"}, {}, 2, "--time: .+ is not a local time.+"},
      {{"device", "set-clock", "--time", "2007-04-31 12:00:00"}, {}, 2, "--time: .+ is not a local time.+"},
      // An option's value before the command is not taken for a command.
      {{"device", "--port", "0", "info"}, {}, 2, "^tellvar: --port: Value 0 not in range 1 to 255"},
      {{"device", "--port", "256", "clock"}, {}, 2, "^tellvar: --port: Value 256 not in range 1 to 255"},
      {{"device", "--port", "2", "bogus"}, {}, 2, "'bogus' is not a command of tellvar device"},
      // The logger holds 32-bit values; more must be refused, not cut short.
      {{"device", "switches", "--car-type", "4294967297"}, {}, 2,
       "^tellvar: --car-type: Value 4294967297 not in range 0 to 2147483647"},
      {{"device", "switches", "--car-type", "99999999999999999999"}, {}, 2, "^tellvar: --car-type: .+"},
      {{"device", "switches", "--car-type", "-1"}, {}, 2,
       "^tellvar: --car-type: Value -1 not in range 0 to 2147483647"},
      {{"device", "clear", "trouble-codes", "--value", "4294967296"}, {}, 2, "^tellvar: --value: .+"},
      {{"simulate"}, {}, 2, "--out is required.+"},
      {{"simulate", "--out", Scratch("no/such/dir/file.txt")}, {}, 1, "cannot write .+file.txt: .+"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    const ToolRun run = Run(c.args, c.env);
    EXPECT_EQ(run.status, c.status) << label << run.err;
    EXPECT_TRUE(run.out.empty()) << label << run.out;
    ASSERT_FALSE(run.err.empty()) << label;
    EXPECT_EQ(Lines(run.err), 1u) << label << run.err;
    EXPECT_EQ(run.err.rfind("tellvar: ", 0), 0u) << label << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(c.pattern))) << label << run.err;
  }
}

}  // namespace
