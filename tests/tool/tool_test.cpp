// The built tellvar, run as a user runs it, checked against what the SDK's
// exports give this process for the same log.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "TellvarSDK.h"
#include "run_tool.h"
#include "support/text_diff.h"

namespace {

using nlohmann::json;
using Env = std::vector<std::pair<std::string, std::string>>;

// Converts the SDK's single-byte texts for comparison with the tool's UTF-8 output. The input must
// end in a null byte. Bytes below 0x80 are copied; the others become two bytes holding the same
// number as code point, which is right for Latin-1 but not for the Windows-1252 signs between 0x80
// and 0x9F.
std::string Utf8(const char* cp1252) {
  std::string out;
  for (const char* p = cp1252; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Only Latin-1 letters and signs appear in the SDK's texts the tests compare.
      out += static_cast<char>(0xC0 | (c >> 6));
      // The degree sign 0xB0 shows the split: its top two bits give 0xC0 | 2 = 0xC2, its low six
      // bits give 0x80 | 0x30 = 0xB0, so the output is C2 B0.
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Record totals of one log, taken by StoreCounts. The CSV test picks a field through a pointer to
// member, so one table of cases can be checked against the counts of two different logs.
struct Counts {
  int trips = 0, samples = 0, speedEvents = 0, activity = 0, accidents = 0, troubleCodes = 0;
};

// Reads the totals from the SDK's store in this process, so they describe whatever was imported or
// downloaded last. Take them before the store is cleared or filled again; the returned struct
// stays valid afterwards.
Counts StoreCounts() {
  Counts c;
  c.trips = GetNumTripRecs();
  for (int t = 0; t < c.trips; ++t) {
    for (int ch = 0; ch < 5; ++ch) c.samples += GetNumTripSamples(t, ch);
    // The tool puts the four kinds of speed event into one table and one heading, so their counts
    // are added up here.
    c.speedEvents += GetNumHardBrakeSpeedRecs(t) + GetNumExtremeBrakeSpeedRecs(t) +
                     GetNumHardAccelSpeedRecs(t) + GetNumExtremeAccelSpeedRecs(t);
  }
  c.activity = GetNumActivityRecs();
  c.accidents = GetNumAccidentRecs();
  c.troubleCodes = GetNumDiagnosticRecs();
  return c;
}

// Counts line ends, not lines: "a\nb" gives 1. A CSV table of n records therefore gives n + 1 with
// its header, and an error message gives 1 when it is a single line that is properly ended.
size_t Lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Binary mode keeps carriage returns and line feeds as they are stored, so byte comparisons hold
// on each platform. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using tvtest::FirstDifference;

// RFC 4180: quoted only when it has to be.
std::string CsvField(const std::string& text) {
  // A quote inside a field is doubled and the whole is wrapped in quotes: say "hi" becomes "say
  // ""hi""". Text without a comma, quote or line break is returned unchanged.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The text the tool gives a fuel-system-status sample: the SDK's text of the
// raw status bytes, which the SDK stores plus 1.0; "" for none.
std::string FuelStatus(double stored) {
  // The marker for a missing value has to be tested before 1.0 is taken off, since the reduced
  // number would no longer be equal to it.
  if (stored == TVSDK_NO_DATA_VALUE) return "";
  char text[64] = {};
  GetFuelStatusStr(stored - 1.0, text);
  // The SDK answers "-----" where there is no status, and the tool leaves such a field empty; both
  // cases end as "" here.
  return std::strcmp(text, "-----") == 0 ? "" : Utf8(text);
}

// Without a format or precision, to_chars writes the shortest text that reads back as the same
// double, so 0.1 gives "0.1" and 30.0 gives "30". The expected CSV rows are built from these
// texts.
std::string Shortest(double value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Gives each test a scratch directory, its own copy of the sample and an SDK in a known state. A
// typical test imports a log into this process, runs the tool on the same file as a child and
// compares the two. The tool shares no memory with the test, so agreement comes from the log and
// the options alone. The SDK's store and unit selection belong to the process and outlast a test,
// which is why SetUp resets them.
class Tool : public ::testing::Test {
 protected:
  // The directory is named after the running test, for example Tool.HelpMatchesTheDocumentation,
  // so tests running at the same time do not overwrite each other's stdout.txt and stderr.txt.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // The names of parameterized tests contain slashes, which would split the directory name into
    // several levels.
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
    // The copy is made anew for each test, so nothing an earlier run did to the file can carry
    // over.
    std::filesystem::copy_file(TV_SAMPLE_LOG, sample_);
    // The load-time selection, which the tool also starts from.
    ClearAllLogFiles();
    // Unit selections are process-wide. Without this reset, a test that selects other units would
    // change the values the next test in the same process expects.
    SetUnits(1);
    SetMassFlowUnit(19);
  }

  // Runs the tool to its end and returns its status with both outputs. The settings in env are
  // meant for the child. Each run reuses the same two output files, but ToolRun holds copies of
  // the texts, so results of several runs can be kept and compared.
  ToolRun Run(const std::vector<std::string>& args, const Env& env = {}) {
    return RunProgram(TV_TOOL_PATH, args, env, scratch_);
  }

  // Joins without checking anything: the file need not exist, and an empty name gives the
  // directory with a trailing slash, which one of the error cases uses.
  std::string Scratch(const std::string& file) const { return scratch_ + "/" + file; }

  // A log or memory file made by `tellvar simulate`.
  std::string Simulated(const std::vector<std::string>& options, const std::string& file) {
    // The caller's options come last. With --log among them the file is a plain log; without it,
    // it is a memory file, which the tests also hand to the simulated logger through
    // TELLVAR_SIM_MEMORY.
    std::vector<std::string> args = {"simulate", "--out", Scratch(file)};
    args.insert(args.end(), options.begin(), options.end());
    const ToolRun run = Run(args);
    // EXPECT is needed here because a fatal assertion returns without a value, which a function
    // returning a string cannot do. The path is returned after a failure too, and the caller then
    // fails on the file itself.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    return Scratch(file);
  }

  // Fills the SDK's store in this process, the source of the expected values. Tests that go on to
  // another log call ClearAllLogFiles first. A fatal failure in here ends this helper, not the
  // test that called it.
  void Import(const std::string& path) { ASSERT_TRUE(ImportLogs(path.c_str())); }

  // Runs the tool and parses its standard output. Output that is not valid JSON makes parse throw,
  // and GoogleTest reports the exception as a failure of the test. The status is checked first so
  // that the tool's own message is in the log.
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
  // Finds the marker line with the opening fence after it and returns what lies between the
  // fences. A missing block gives a text naming the marker, so the comparison fails with a message
  // that says which block to add.
  const std::string doc = ReadFile(TV_TOOL_DOC);
  const std::string start = "<!-- help: " + marker + " -->\n```text\n";
  const size_t from = doc.find(start);
  if (from == std::string::npos) return "(no block " + marker + ")";
  const size_t begin = from + start.size();
  // The search stops at the closing fence itself, so the line end before it stays in the result.
  // Help output ends with a line end too, and the two can be compared without trimming.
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
  // The comparison is exact: a reworded option or a changed line break in the help has to be
  // copied into the documentation before this passes.
  for (const auto& [marker, args] : cases) {
    const ToolRun run = Run(args);
    EXPECT_EQ(run.status, 0) << marker;
    EXPECT_EQ(run.out, DocumentedHelp(marker)) << marker;
  }
}

// --- the bundled sample -----------------------------------------------------

TEST_F(Tool, TextReportOfTheSampleShowsEverySectionWithTheSdksCounts) {
  // The store has to be filled before StoreCounts is called, since the counts are the reference
  // for the headings below.
  Import(sample_);
  const Counts counts = StoreCounts();
  // With no trips or no trouble codes the loops further down would check nothing and still pass.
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
  // The first lone 0xB0 before a C has to be the second byte of the first UTF-8 degree sign. If C2
  // B0 43 begins at 100, the search for B0 43 must give 101; a single-byte degree sign earlier in
  // the text would be found at a smaller position.
  EXPECT_EQ(out.find("\xB0" "C"), out.find("\xC2\xB0" "C") + 1);

  // Each trouble code with its text and description, as the SDK gives them.
  for (int i = 0; i < counts.troubleCodes; ++i) {
    char code[16] = {};
    char description[256] = {};
    ASSERT_TRUE(GetTroubleCodeStr(i, code));
    GetDiagnosticDescription(i, description);
    // The two blanks are the gap between columns, so the code is found as a table cell and not as
    // part of a longer word.
    EXPECT_NE(out.find(std::string(code) + "  "), std::string::npos) << code;
    EXPECT_NE(out.find(Utf8(description)), std::string::npos) << description;
  }
  // The trip table has one row per trip, each aligned to the header.
  const size_t table = out.find("\nTrips (");
  std::istringstream lines(out.substr(table));
  std::string line, header;
  // The position points at the line end before the heading, so the first read gives an empty line,
  // the second the heading and the third the column titles.
  std::getline(lines, line);
  std::getline(lines, line);
  std::getline(lines, header);
  // Marks where the Distance column ends. Its values are aligned to the right, so each row must
  // have the unit end at this same offset, whatever the length of the number.
  const size_t distanceEnd = header.find("Distance") + std::strlen("Distance");
  for (int t = 0; t < counts.trips; ++t) {
    ASSERT_TRUE(std::getline(lines, line));
    // Trips are numbered from 1 in the output while the SDK counts from 0, so the row of trip 0
    // starts with "  1  ".
    EXPECT_EQ(line.find("  " + std::to_string(t + 1) + "  "), 0u) << line;
    EXPECT_EQ(line.substr(distanceEnd - 3, 3), " km") << line;
  }
}

TEST_F(Tool, CsvTablesHaveAHeaderAndOneRowPerRecordTheSdkCounts) {
  // A memory file is used because accidents come with a download and not with an imported log; the
  // sample alone would leave that table untested.
  const std::string memory = Simulated({"--days", "2", "--seed", "7"}, "memory.txt");
  const Env env = {{"TELLVAR_SIM_MEMORY", memory}};
  // The SDK in this process downloads from the same simulated logger as the tool will. The
  // variable has to be set before the port is opened.
  SetEnvironment("TELLVAR_SIM_MEMORY", memory);
  ASSERT_TRUE(OpenCommPort(1));
  ASSERT_TRUE(DownloadLogBuffer());
  CloseCommPort();
  // Removed again because child processes inherit this environment; from here on the setting
  // reaches a run only through its env argument.
  SetEnvironment("TELLVAR_SIM_MEMORY", "");
  // Taken before the store is cleared, since the import below fills it with another log.
  const Counts downloaded = StoreCounts();
  ClearAllLogFiles();
  Import(sample_);
  const Counts imported = StoreCounts();
  // Makes sure the accidents table has at least one row to check in the download.
  ASSERT_GT(downloaded.accidents, 0);

  struct Case {
    const char* table;
    const char* firstColumns;
    // Names the total this table is checked against. Applied to imported and to downloaded, it
    // gives the expected number of rows for either source.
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
    // Searching backwards from position 0 can match at the very start alone, so this is a test for
    // a prefix.
    EXPECT_EQ(fromFile.out.rfind(c.firstColumns, 0), 0u) << c.table;
    // The header is printed for an empty table as well: the sample has no accidents, and that
    // table must be exactly one line.
    EXPECT_EQ(Lines(fromFile.out), static_cast<size_t>(imported.*c.count) + 1) << c.table;

    const ToolRun fromLogger = Run({"report", "--format", "csv", "--table", c.table}, env);
    ASSERT_EQ(fromLogger.status, 0) << c.table << ": " << fromLogger.err;
    EXPECT_EQ(Lines(fromLogger.out), static_cast<size_t>(downloaded.*c.count) + 1) << c.table;
    // The first row is checked on the download and not on the imported sample, where the accidents
    // table has no rows. The text after the first line end begins with record one.
    const std::string rows = fromLogger.out.substr(fromLogger.out.find('\n') + 1);
    EXPECT_EQ(rows.rfind(c.firstRow, 0), 0u) << c.table << ": " << rows.substr(0, 40);
  }
}

// Goes from the tool's text back to the SDK: the first three fields of a row are used as indexes
// to fetch the record that the other fields must match. It covers up to 500 rows; the next test
// compares the whole table.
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
    // Splitting at commas does not understand quoted fields. A row with a comma inside a field
    // would give more than nine parts and stop at the assertion below.
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) f.push_back(field);
    while (f.size() < 9) f.push_back("");  // trailing empty value and status
    ASSERT_EQ(f.size(), 9u) << line;
    SampleRecord sample{};
    // The trip number is reduced by 1 because the table counts trips from 1; channel and sample
    // are used as printed, from 0.
    ASSERT_TRUE(GetSampleRecord(std::stoi(f[0]) - 1, std::stoi(f[1]), std::stoi(f[2]), &sample));
    EXPECT_EQ(std::stoi(f[3]), sample.code);
    if (sample.value != TVSDK_NO_DATA_VALUE) {
      // Compared for exact equality, which requires the printed number to carry all the digits
      // needed to read back as the same double. A row without a value is skipped, as std::stod
      // would throw on the empty field.
      EXPECT_EQ(std::stod(f[7]), sample.value) << line;
    }
    ++checked;
  }
  // Fails when the table has a header and no rows, a case in which the loop body would not run.
  EXPECT_GT(checked, 0);
}

// Every row of the samples table, rebuilt from the SDK's exports: the table is
// written field by field rather than through the generic row writer.
TEST_F(Tool, CsvSamplesTableIsEveryRecordTheSdkGivesInFull) {
  // A second, generated log is compared as well, so the result does not rest on the sample's
  // contents alone.
  const std::string generated = Simulated({"--days", "5", "--seed", "11", "--scale", "2", "--log"},
                                          "generated.txt");
  for (const std::string& file : {sample_, generated}) {
    // The sample is still in the store when the second file's turn comes, so the store is emptied
    // before the import.
    ClearAllLogFiles();
    Import(file);
    std::string expected = "trip,channel,sample,code,parameter,units,time_offset,value,status\n";
    for (int t = 0; t < GetNumTripRecs(); ++t) {
      for (int ch = 0; ch < 5; ++ch) {
        char name[128] = {};
        char units[64] = {};
        GetParameterNameByIndex(t, ch, name);
        GetParameterUnitsByIndex(t, ch, units);
        // Name and units belong to the channel, so this part is built once and repeated in all its
        // rows. The SDK's "-----" for an unused channel becomes an empty field.
        const std::string texts = CsvField(std::strcmp(name, "-----") == 0 ? "" : Utf8(name)) + "," +
                                  CsvField(std::strcmp(units, "-----") == 0 ? "" : Utf8(units));
        // Rows run by trip, then channel, then sample, which is the order the tool must write them
        // in. Missing values give an empty field, and the last field is filled for code 11 alone,
        // so other rows end in a comma.
        for (int i = 0; i < GetNumTripSamples(t, ch); ++i) {
          SampleRecord sample{};
          ASSERT_TRUE(GetSampleRecord(t, ch, i, &sample));
          expected += std::to_string(t + 1) + "," + std::to_string(ch) + "," + std::to_string(i) +
                      "," + std::to_string(sample.code) + "," + texts + "," +
                      Shortest(sample.timeOffset) + "," +
                      (sample.value == TVSDK_NO_DATA_VALUE ? "" : Shortest(sample.value)) + "," +
                      (sample.code == 11 ? CsvField(FuelStatus(sample.value)) : "") + "\n";
        }
      }
    }
    const ToolRun run = Run({"report", file, "--format", "csv", "--table", "samples"});
    ASSERT_EQ(run.status, 0) << run.err;
    // An empty result means the two texts are equal; otherwise the failure shows where they part,
    // which is more useful than two complete tables.
    EXPECT_EQ(FirstDifference(run.out, expected), "") << file;
  }
}

// Walks the document and the SDK's records side by side. The array sizes are asserted before
// elements are read, so a short array ends the test instead of leading to an index past its end.
TEST_F(Tool, JsonOfTheSampleHoldsTheWholeLogAsTheSdkGivesIt) {
  Import(sample_);
  const Counts counts = StoreCounts();
  const json doc = Json({"report", sample_, "--format", "json"});
  EXPECT_EQ(doc["schema"], "tellvar-log");
  EXPECT_EQ(doc["schemaVersion"], 2);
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
    // Numbers are compared exactly: the text in the document must give back the very double that
    // the SDK holds.
    EXPECT_EQ(trip["distance"].get<double>(), record.distance);
    EXPECT_EQ(trip["maxSpeed"].get<double>(), record.maxSpeed);
    EXPECT_EQ(trip["avgSpeed"].get<double>(), record.avgSpeed);
    EXPECT_EQ(trip["disconnected"].get<bool>(), record.disconnected != 0);
    EXPECT_EQ(trip["eventCounts"]["hardBrake"], record.hardBrakeCount);
    EXPECT_EQ(trip["start"]["fields"]["minute"], record.startTime.minute);
    // The SDK splits the duration into fields and the document adds a total: 1 h 2 min 3 s is 3600
    // + 120 + 3 = 3723.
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
      // A channel without a parameter is null in the document; the SDK's dashes must not reach a
      // reader as if they were a name.
      if (std::strcmp(name, "-----") == 0) {
        EXPECT_TRUE(channel["parameter"].is_null());
      } else {
        EXPECT_EQ(channel["parameter"], Utf8(name));
      }
      // Units are compared when the SDK gives some. For "-----" or an empty text this test makes
      // no statement about the field.
      if (std::strcmp(units, "-----") != 0 && units[0] != '\0') {
        EXPECT_EQ(channel["units"], Utf8(units));
      }
      ASSERT_EQ(channel["samples"].size(), static_cast<size_t>(GetNumTripSamples(t, ch)));
      EXPECT_EQ(channel["sampleCount"], GetNumTripSamples(t, ch));
      // Takes samples 0, 17, 34 and so on. The number of samples is checked in full just above,
      // and the CSV test compares all of them.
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
    // The result says whether the code has a freeze frame. Code text and description are compared
    // in either case, while the frame must be null exactly when the result is false.
    const bool frame = GetDiagnosticRecord(i, &record);
    EXPECT_EQ(code["code"], record.troubleCodeText);
    EXPECT_EQ(code["description"], Utf8(record.description));
    ASSERT_EQ(code["freezeFrame"].is_null(), !frame);
    if (frame) {
      const json& ff = code["freezeFrame"];
      // The SDK marks a missing reading with a special number. The document has to say null there,
      // as the number itself would look like a measurement.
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
  // Generated for its size: the output is longer than one block, so joins between blocks are part
  // of the comparison.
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
  // The forms taking an error code do not throw. Where the system refuses quotes in a file name
  // the copy sets the error and the case is left out; the copy also overwrites any error of the
  // removal.
  std::filesystem::remove(awkward, error);
  std::filesystem::copy_file(sample_, awkward, error);
  if (!error) cases.push_back({{"report", awkward, "--format", "json"}, {}});

  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    const ToolRun run = Run(c.args, c.env);
    ASSERT_EQ(run.status, 0) << label << run.err;
    // ordered_json keeps the keys in the order they were read. The plain json type sorts them, and
    // the rewritten document would then differ even if the tool's output were right.
    const auto doc = nlohmann::ordered_json::parse(run.out);
    const std::string rewritten =
        doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    EXPECT_EQ(FirstDifference(run.out, rewritten), "") << label;
  }
}

// --- units, dates and times -------------------------------------------------

TEST_F(Tool, UnitOptionsSelectTheSdksUnitsAndValues) {
  // Pairs command-line options with the SDK calls that must have the same effect. A lambda without
  // captures converts to the plain function pointer, so the calls can stand in the table.
  struct Case {
    std::vector<std::string> options;
    void (*select)();
  };
  // An option takes a unit's name or its number: --velocity-unit mph matches SetVelocityUnit(5),
  // and --distance-unit 11 matches SetDistanceUnit(11). A single-unit option given with --units
  // overrides that unit: after us, the pressure is still inHg.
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

    // Starts again from the selection SetUp makes, so a case does not inherit units from the one
    // before. The case's own units are then selected before the import, and all values read below
    // are in them.
    ClearAllLogFiles();
    SetUnits(1);
    SetMassFlowUnit(19);
    c.select();
    Import(sample_);
    // One buffer serves all the calls. That works because Utf8 copies the text before the next
    // call writes over it.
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
    // Channel 2 of the first trip stands for the samples. Its value has to be converted like the
    // trip's totals, or the document would mix units.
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

// The SDK is called with the format numbers that the options stand for. One import serves all
// cases, because order and clock are arguments of the text functions and not a state of the store.
TEST_F(Tool, DatesAndTimesAreTheSdksTexts) {
  struct Case {
    std::vector<std::string> options;
    int32_t order;
    int32_t clock;
  };
  // Without options the tool must use date order 4 and clock 1. The last case sets both at once
  // and expects clock 0 from --12h.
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
    // Each fifth entry is enough here, as the format does not depend on the entry.
    for (int i = 0; i < GetNumActivityRecs(); i += 5) {
      ActivityRecord record{};
      ASSERT_TRUE(GetActivityRecord(i, &record));
      char date[16] = {};
      char time[16] = {};
      GetDateStr(&record.dateTime, date, c.order);
      GetTimeStr(&record.dateTime, time, c.clock);
      std::string timeText = time;
      // Blanks in front of the SDK's time text, useful in a column, are not part of the document's
      // field.
      timeText.erase(0, timeText.find_first_not_of(' '));
      EXPECT_EQ(doc["activity"][i]["time"]["date"], date);
      EXPECT_EQ(doc["activity"][i]["time"]["time"], timeText);
      char iso[32];
      // This form is built from the fields directly and stays the same in all three cases: the
      // options change the texts for people, not the ISO time.
      std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d", record.dateTime.year,
                    record.dateTime.month, record.dateTime.day, record.dateTime.hour,
                    record.dateTime.minute, record.dateTime.second);
      EXPECT_EQ(doc["activity"][i]["time"]["iso"], iso);
    }
  }
  const ToolRun twelve = Run({"report", sample_, "--12h"});
  ASSERT_EQ(twelve.status, 0) << twelve.err;
  // Looks for the minute pair followed by the half of the day, as in 1:05 PM, anywhere in the text
  // report.
  EXPECT_TRUE(std::regex_search(twelve.out, std::regex("\\d:\\d\\d (AM|PM)")));
}

// --- generated logs ------------------------------------------------------------

TEST_F(Tool, GeneratedLogsReportWhatTheSdkDecodes) {
  // Each case is imported into this process and reported by the tool, and the totals of the two
  // are compared. It covers file kinds and seeds the bundled sample does not have.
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
    // The running number gives each case its own file: generated0.txt, generated1.txt and
    // generated2.txt.
    const std::string file = Simulated(c.options, "generated" + std::to_string(n++) + ".txt");
    ClearAllLogFiles();
    Import(file);
    const Counts counts = StoreCounts();
    const json doc = Json({"report", file, "--format", "json"});
    EXPECT_EQ(doc["trips"].size(), static_cast<size_t>(counts.trips));
    EXPECT_EQ(doc["activity"].size(), static_cast<size_t>(counts.activity));
    EXPECT_EQ(doc["troubleCodes"].size(), static_cast<size_t>(counts.troubleCodes));
    // The document has no overall total, so the samples are added up over trips and channels as
    // StoreCounts does for the SDK.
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
  // Without a file name the report is read from the logger, here the simulated one that the
  // environment points at the memory file.
  const json fromLogger = Json({"report", "--format", "json"}, {{"TELLVAR_SIM_MEMORY", memory}});
  EXPECT_EQ(fromLogger["source"]["kind"], "logger");
  // Asserted first, since the loop below would pass without checking anything if the list were
  // empty.
  ASSERT_FALSE(fromLogger["accidents"].empty());
  for (const json& accident : fromLogger["accidents"]) {
    ASSERT_EQ(accident["speeds"].size(), 20u);
    // Recomputes the maximum from the 20 recorded speeds. Missing speeds are null and are left
    // out; with speeds of null, 12 and 30 the result is 30. If all were missing the expected
    // maximum would be 0.
    double max = 0;
    for (const json& s : accident["speeds"]) {
      if (!s.is_null()) max = std::max(max, s.get<double>());
    }
    EXPECT_EQ(accident["maxSpeed"].get<double>(), max);
  }
}

// --- the logger ---------------------------------------------------------------

TEST_F(Tool, DeviceCommandsShowAndChangeTheLogger) {
  // No connection is kept between the commands: each Run is a process of its own that opens the
  // simulated logger afresh.
  const ToolRun info = Run({"device", "info"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Serial number: +\\S{8}\n")));
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Port: +COM1\n")));
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Device library: +1\\.7\\.2\n")));
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Firmware: +3\\.0\\.1\n")));

  // The simulated clock is set through the environment to a known instant, so the expected text
  // can be written down.
  const ToolRun clock = Run({"device", "clock", "--port", "9"},
                            {{"TELLVAR_SIM_CLOCK", "1157457600"}});  // 2006-09-05 12:00:00 UTC
  ASSERT_EQ(clock.status, 0) << clock.err;
  // The prefix stops within the minutes because the clock runs on while the command works;
  // anything from 12:00:00 to 12:09:59 matches.
  EXPECT_EQ(clock.out.rfind("2006-09-05 12:0", 0), 0u) << clock.out;

  // What was set, then what the logger holds when read back (its clock runs on).
  const ToolRun setClock = Run({"device", "set-clock", "--time", "2007-01-02 03:04:05"});
  ASSERT_EQ(setClock.status, 0) << setClock.err;
  // The read-back may be up to four seconds later than the time set, from :05 to :09. The offset
  // +00:00 requires the tests to run with UTC as local time.
  EXPECT_TRUE(std::regex_match(setClock.out,
                               std::regex("Clock of COM1 set to 2007-01-02 03:04:05 local time "
                                          "\\(UTC\\+00:00\\)\n"
                                          "The logger now reads: +2007-01-02 03:04:0[5-9]\n")))
      << setClock.out;
  // 2008 is a leap year, so February 29 must be accepted. The error cases further down refuse the
  // same day in 2007 and in 2100.
  const ToolRun leapDay = Run({"device", "set-clock", "--time", "2008-02-29 23:59:59"});
  ASSERT_EQ(leapDay.status, 0) << leapDay.err;
  EXPECT_EQ(leapDay.out.rfind("Clock of COM1 set to 2008-02-29 23:59:59 local time (UTC+00:00)\n", 0), 0u)
      << leapDay.out;
  // With --utc the given time is an instant. Local time is UTC in this run, so the logger shows
  // the same hour; a run in another zone is part of the set-clock test below.
  const ToolRun utc = Run({"device", "set-clock", "--utc", "--time", "2010-06-01 10:00:00"});
  ASSERT_EQ(utc.status, 0) << utc.err;
  EXPECT_NE(utc.out.find("The logger now reads:   2010-06-01 10:00:0"), std::string::npos) << utc.out;

  // Every value with its unit: the logger's own, whatever the SDK's selection.
  const ToolRun config = Run({"device", "config"});
  ASSERT_EQ(config.status, 0) << config.err;
  EXPECT_NE(config.out.find("Speed bands:            30.0, 50.0, 70.0 mph\n"), std::string::npos)
      << config.out;
  EXPECT_NE(config.out.find("Braking thresholds:     3.50, 6.00 m/s\xC2\xB2\n"), std::string::npos);
  EXPECT_NE(config.out.find("Accel thresholds:       3.00, 5.00 m/s\xC2\xB2\n"), std::string::npos);
  // The columns are channel, code, name, unit and interval: channel 0 records code 1 every 5
  // seconds.
  EXPECT_TRUE(std::regex_search(config.out, std::regex("0 +1 +Vehicle Speed +kph +5 s\n")))
      << config.out;

  // In 4=8:60 the channel comes first, then the code, then the interval, which is how the row
  // checked below reads: channel 4, code 8, 60 s.
  const ToolRun setConfig =
      Run({"device", "set-config", "--channel", "4=8:60", "--speed-bands", "30,50,70"});
  ASSERT_EQ(setConfig.status, 0) << setConfig.err;
  EXPECT_NE(setConfig.out.find("Speed bands:            30.0, 50.0, 70.0 mph"), std::string::npos)
      << setConfig.out;
  EXPECT_TRUE(std::regex_search(setConfig.out, std::regex("4 +8 +Intake Air Temperature +\\S+ +60 s")))
      << setConfig.out;

  // Values that must reach the logger as typed: decimal, whatever the form.
  struct Good {
    // The text is a regular expression searched in the configuration the tool prints after the
    // change, so it shows what became of the value and not just that the option was accepted.
    std::vector<std::string> options;
    std::string shown;
  };
  const Good good[] = {
      {{"--channel", "1=010"}, "1 +10 +"},                      // decimal ten, not octal eight
      {{"--channel", "2=0:060"}, "2 +0 +.* +60 s"},              // code 0 is "no parameter"
      {{"--speed-bands", "20.5,1e2,158"}, "Speed bands: +20.5, 100.0, 158.0 mph"},
      {{"--brake-thresholds", "0.5,70"}, "Braking thresholds: +0.50, 70.00 m/s"},
      {{"--accel-thresholds", "2,2.5"}, "Accel thresholds: +2.00, 2.50 m/s"},
  };
  for (const Good& g : good) {
    // The options of a case are added behind the fixed command words; options[1], the value typed,
    // names the case in a failure message.
    std::vector<std::string> args = {"device", "set-config"};
    args.insert(args.end(), g.options.begin(), g.options.end());
    const ToolRun run = Run(args);
    EXPECT_EQ(run.status, 0) << g.options[1] << ": " << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(g.shown))) << g.options[1] << "\n" << run.out;
  }

  // Sets all three switches in one command. The two states differ, on and off, so mixing up LED
  // and beep would be noticed.
  const ToolRun switches = Run({"device", "switches", "--led", "on", "--beep", "off", "--car-type", "3"});
  ASSERT_EQ(switches.status, 0) << switches.err;
  EXPECT_TRUE(std::regex_search(switches.out, std::regex("LED: +on\nBeep: +off\n")));
  EXPECT_TRUE(std::regex_search(switches.out, std::regex("Car type: +3\n")));

  for (const char* what : {"logs", "accidents", "trouble-codes"}) {
    // --yes is required because the child has nobody to answer a question; without it the command
    // is refused, as one of the error cases checks.
    const ToolRun clear = Run({"device", "clear", what, "--yes"});
    EXPECT_EQ(clear.status, 0) << what << ": " << clear.err;
    EXPECT_NE(clear.out.find("cleared"), std::string::npos) << what;
  }
}

// --- errors -----------------------------------------------------------------------

TEST_F(Tool, EveryFailureIsOneLineAndANonZeroStatusWithNothingOnStandardOutput) {
  {
    // The stream is a temporary, so the file is written and closed at the end of the statement,
    // before the tool opens it. The second line creates an empty file the same way.
    std::ofstream(Scratch("not-a-log.txt")) << "hello, this is not a log\n";
    std::ofstream(Scratch("empty.txt"));
  }
  const std::string missing = Scratch("missing.txt");
  // Status 1 stands for work that failed, such as a missing file or a logger error, and 2 for a
  // command line that was not accepted. The pattern is a regular expression, so brackets and plus
  // signs meant literally are escaped.
  struct Case {
    std::vector<std::string> args;
    Env env;
    int status;
    std::string pattern;
  };
  // TELLVAR_SIM_FAIL names a device call and the result it shall give, and the message must repeat
  // that number: TellvarOpenPort=7 leads to "(result 7)".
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
      {{"device", "clear", "logs", "--yes"}, {{"TELLVAR_SIM_FAIL", "TellvarClearLogs=4"}}, 1,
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
      // Numbers are read whole, in decimal and in range: nothing wraps, nothing trails.
      {{"device", "set-clock", "--time", "2024-01-01 4294967308:00:00"}, {}, 2,
       "^tellvar: --time: '2024-01-01 4294967308:00:00' is not a local time YYYY-MM-DD HH:MM:SS\n$"},
      {{"device", "set-clock", "--time", "2024-01-01 12:00:00 "}, {}, 2, "--time: .+ is not a local time"},
      {{"device", "set-clock", "--time", "2024-01-01 12:00"}, {}, 2, "--time: .+ is not a local time"},
      {{"device", "set-clock", "--time", "24-01-01 12:00:00"}, {}, 2, "--time: .+ is not a local time"},
      {{"device", "set-clock", "--time", "2024-01-01 -1:00:00"}, {}, 2, "--time: .+ is not a local time"},
      {{"device", "set-clock", "--time", "2024-01-01 12:00:00", "--utc", "--dst"}, {}, 2,
       "--utc names one instant"},
      {{"device", "set-clock", "--utc"}, {}, 2, "apply to --time"},
      {{"device", "set-config", "--channel", "1=0x0C"}, {}, 2, "--channel: '1=0x0C' is not CHANNEL=CODE"},
      {{"device", "set-config", "--channel", "1=2;60"}, {}, 2, "--channel: '1=2;60' is not CHANNEL=CODE"},
      {{"device", "set-config", "--channel", "1=2junk"}, {}, 2, "--channel: '1=2junk' is not CHANNEL=CODE"},
      {{"device", "set-config", "--channel", "4294967297=3"}, {}, 2,
       "--channel: '4294967297=3' is not CHANNEL=CODE"},
      {{"device", "set-config", "--channel", "1=4294967298"}, {}, 2, "--channel: .+ is not CHANNEL=CODE"},
      {{"device", "set-config", "--channel", "1=2:4294967301"}, {}, 2, "--channel: .+ is not CHANNEL=CODE"},
      {{"device", "set-config", "--channel", "1=2:"}, {}, 2, "--channel: .+ is not CHANNEL=CODE"},
      {{"device", "set-config", "--channel", "1:5=2"}, {}, 2, "--channel: .+ is not CHANNEL=CODE"},
      {{"device", "set-config", "--channel", " 1=2"}, {}, 2, "--channel: .+ is not CHANNEL=CODE"},
      {{"device", "set-config", "--speed-bands", "50,30,70"}, {}, 2,
       "^tellvar: --speed-bands: the three speed bands must ascend, each above the one before\n$"},
      {{"device", "set-config", "--speed-bands", "30,30,70"}, {}, 2, "--speed-bands: .+ must ascend"},
      {{"device", "set-config", "--speed-bands", "nan,50,70"}, {}, 2,
       "^tellvar: --speed-bands: 'nan' is not a decimal number\n$"},
      {{"device", "set-config", "--speed-bands", "30,inf,70"}, {}, 2, "--speed-bands: 'inf' is not a decimal number"},
      {{"device", "set-config", "--speed-bands", "30,50,1e300"}, {}, 2,
       "--speed-bands: 1e300 is outside what the logger uses: above 0 and at most 158.4 mph"},
      {{"device", "set-config", "--speed-bands", "0,50,70"}, {}, 2, "--speed-bands: 0 is outside"},
      {{"device", "set-config", "--speed-bands", "0x1E,50,70"}, {}, 2, "--speed-bands: '0x1E' is not a decimal"},
      {{"device", "set-config", "--brake-thresholds", "6,3.5"}, {}, 2,
       "--brake-thresholds: the hard and extreme braking thresholds must ascend"},
      {{"device", "set-config", "--brake-thresholds", "-1,3.5"}, {}, 2, "--brake-thresholds: -1 is outside"},
      {{"device", "set-config", "--accel-thresholds", "3,71"}, {}, 2,
       "--accel-thresholds: 71 is outside what the logger uses: above 0 and at most 70.8 m/s"},
      {{"device", "set-config", "--accel-thresholds", "3,NaN"}, {}, 2, "--accel-thresholds: 'NaN' is not"},
      {{"device", "--port", "0x01", "info"}, {}, 2, "--port: '0x01' is not a whole decimal number"},
      {{"device", "--port", " 1", "info"}, {}, 2, "--port: ' 1' is not a whole decimal number"},
      {{"report", "--port", "1junk"}, {}, 2, "--port: '1junk' is not a whole decimal number"},
      {{"device", "switches", "--car-type", "0x10"}, {}, 2, "--car-type: '0x10' is not a whole decimal"},
      {{"simulate", "--out", Scratch("x.txt"), "--days", "1e1"}, {}, 2, "--days: '1e1' is not a whole"},
      {{"simulate", "--out", Scratch("x.txt"), "--seed", "+5"}, {}, 2, "--seed: '\\+5' is not a whole"},
      {{"simulate", "--out", Scratch("x.txt"), "--seed", "4294967296"}, {}, 2, "--seed"},
      // Erasing the logger's memory needs a yes, and nobody can be asked here.
      {{"device", "clear", "logs"}, {}, 2,
       "^tellvar: device clear erases the log in the logger's memory: give --yes to confirm"},
      {{"simulate"}, {}, 2, "--out is required.+"},
      {{"simulate", "--out", Scratch("no/such/dir/file.txt")}, {}, 1, "cannot write .+file.txt: .+"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    // Run to the end even when an earlier case failed: the checks on status, output and text are
    // non-fatal, so one pass shows all the cases that are wrong.
    const ToolRun run = Run(c.args, c.env);
    EXPECT_EQ(run.status, c.status) << label << run.err;
    EXPECT_TRUE(run.out.empty()) << label << run.out;
    ASSERT_FALSE(run.err.empty()) << label;
    // Exactly one line end: a message without one, or with a second line of usage text, fails.
    EXPECT_EQ(Lines(run.err), 1u) << label << run.err;
    EXPECT_EQ(run.err.rfind("tellvar: ", 0), 0u) << label << run.err;
    // The pattern may match anywhere in the message unless it begins with ^. A dot does not match
    // a line end, so a pattern that has to cover the end of the message writes it out.
    EXPECT_TRUE(std::regex_search(run.err, std::regex(c.pattern))) << label << run.err;
  }
}

// --- what version 2 of the report adds --------------------------------------

// Every value of the schema-1 document (captured from the tool before
// streaming) is in today's, unchanged; today's adds only the named fields.
void ExpectSameExceptAdditions(const json& old, const json& now, const std::string& path,
                               std::set<std::string>* added) {
  // Compares recursively, led by the old document: objects key by key, arrays element by element,
  // anything else by value. Keys found in the new document alone are collected in added. The path
  // grows with the depth, as in /trips/0/start, and names the place in a failure.
  if (old.is_object()) {
    ASSERT_TRUE(now.is_object()) << path;
    for (auto it = old.begin(); it != old.end(); ++it) {
      ASSERT_TRUE(now.contains(it.key())) << path << "/" << it.key();
      ExpectSameExceptAdditions(it.value(), now[it.key()], path + "/" + it.key(), added);
    }
    for (auto it = now.begin(); it != now.end(); ++it) {
      // Records the bare key without its path, so a field added at a thousand places appears once.
      // What lies below an added key is not looked at.
      if (!old.contains(it.key())) added->insert(it.key());
    }
  } else if (old.is_array()) {
    ASSERT_TRUE(now.is_array()) << path;
    // Arrays must keep their length; a new element is not an allowed addition, and the equal sizes
    // make the shared index below valid.
    ASSERT_EQ(old.size(), now.size()) << path;
    for (size_t i = 0; i < old.size(); ++i) {
      ExpectSameExceptAdditions(old[i], now[i], path + "/" + std::to_string(i), added);
      // A fatal failure returns from the recursive call alone, so the loop has to stop itself;
      // otherwise one difference could be followed by thousands of messages.
      if (::testing::Test::HasFatalFailure()) return;
    }
  } else {
    ASSERT_EQ(old, now) << path;
  }
}

TEST_F(Tool, JsonIsTheSchemaOneDocumentPlusWhatVersionTwoAdds) {
  // Both documents are changeable copies because two known differences are evened out before the
  // comparison.
  json old = json::parse(ReadFile(TV_TOOL_FIXTURES "/demo-log-schema1.json"));
  json now = Json({"report", sample_, "--format", "json"});
  ASSERT_EQ(old["schemaVersion"], 1);
  EXPECT_EQ(now["schemaVersion"], 2);
  EXPECT_EQ(now["source"]["name"], sample_);
  // The path of the copy the test reads, and the version, differ by design.
  old["schemaVersion"] = now["schemaVersion"];
  // Done after the new name was checked against the file given, so evening it out hides nothing.
  old["source"]["name"] = now["source"]["name"];
  std::set<std::string> added;
  ExpectSameExceptAdditions(old, now, "", &added);
  // The whole set is compared: a further new field fails the test just as a missing one does, and
  // has to be listed here on purpose.
  EXPECT_EQ(added, (std::set<std::string>{"isoOffset", "status"}));
  // The fixture's times are UTC: each offset is +00:00 on the same local time.
  const json& start = now["trips"][0]["start"];
  EXPECT_EQ(start["isoOffset"], start["iso"].get<std::string>() + "+00:00");
}

// The SDK stores a fuel-system-status sample as its status bytes plus 1.0, so
// the text of the stored value names the wrong status; the tool names the raw one.
TEST_F(Tool, FuelSystemStatusSamplesShowTheTextOfTheRawStatus) {
  // Both logs are checked for the number, which must remain as stored, and for the text, in JSON
  // and in CSV.
  const std::string generated = Simulated({"--days", "3", "--seed", "4", "--log"}, "generated.txt");
  for (const std::string& file : {sample_, generated}) {
    ClearAllLogFiles();
    Import(file);
    const json doc = Json({"report", file, "--format", "json"});
    const ToolRun csv = Run({"report", file, "--format", "csv", "--table", "samples"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    int checked = 0, differs = 0;
    for (int t = 0; t < GetNumTripRecs(); ++t) {
      for (int ch = 0; ch < 5; ++ch) {
        for (int i = 0; i < GetNumTripSamples(t, ch); ++i) {
          SampleRecord sample{};
          ASSERT_TRUE(GetSampleRecord(t, ch, i, &sample));
          const json& object = doc["trips"][t]["channels"][ch]["samples"][i];
          // Code 11 is the fuel system status. Samples of other codes must not have the key at
          // all, which is different from having it as null.
          if (sample.code != 11) {
            EXPECT_FALSE(object.contains("status"));
            continue;
          }
          const std::string text = FuelStatus(sample.value);
          EXPECT_EQ(object["value"].get<double>(), sample.value) << "the number stays";
          // An empty text means the SDK names no status for the raw bytes. JSON then has the key
          // with null, where CSV has an empty field.
          if (text.empty()) {
            EXPECT_TRUE(object["status"].is_null());
          } else {
            EXPECT_EQ(object["status"], text);
          }
          const std::string row = std::to_string(t + 1) + "," + std::to_string(ch) + "," +
                                  std::to_string(i) + ",11,";
          // The line end in front ties the match to the start of a row. Without it, "1,0,5,11,"
          // would also be found inside the row that begins with "11,0,5,11,".
          const size_t at = csv.out.find("\n" + row);
          ASSERT_NE(at, std::string::npos) << row;
          // Cuts out the row without its line ends. Status is the last column, so the text after
          // the last comma is compared.
          const std::string line = csv.out.substr(at + 1, csv.out.find('\n', at + 1) - at - 1);
          EXPECT_EQ(line.substr(line.rfind(',') + 1), CsvField(text)) << line;
          char stored[64] = {};
          GetFuelStatusStr(sample.value, stored);
          // Counts the samples for which the text of the stored number is a different one. They
          // are the samples that can show whether the tool used the raw status.
          differs += Utf8(stored) != text;
          ++checked;
        }
      }
    }
    EXPECT_GT(checked, 0) << file;
    // If the two texts were the same for all samples, the comparison above would pass with the
    // wrong text as well, so at least one difference is required.
    EXPECT_GT(differs, 0) << file << ": the stored value's text would have served";
  }
}

// Seconds from 1970 of "YYYY-MM-DDTHH:MM:SS+HH:MM".
int64_t InstantOf(const std::string& iso) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, oh = 0, om = 0;
  char sign = 0;
  // All nine parts must be read. A time without its offset gives six, which is reported as a
  // failure and returned as 0.
  if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d%c%d:%d", &y, &mo, &d, &h, &mi, &s, &sign, &oh,
                  &om) != 9) {
    ADD_FAILURE() << "not an ISO time with offset: " << iso;
    return 0;
  }
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the end.
  const int64_t yy = y - (mo <= 2);
  // An era is 400 years or 146097 days. For negative years the division is shifted by 399 so that
  // it rounds down and not towards zero.
  const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
  const int64_t yoe = yy - era * 400;
  // Day of the year counted from March 1, which gives 0. October 29 gives (153 * 7 + 2) / 5 + 29 -
  // 1 = 214 + 28 = 242.
  const int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // For 2006-10-29, era is 5 and yoe is 6: 730485 + 2190 + 1 - 0 + 242 - 719468 = 13450 days since
  // 1970-01-01.
  const int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  // Local time is ahead of UTC by a positive offset, so the offset is subtracted at the end: 02:00
  // at +02:00 is midnight UTC.
  const int64_t offset = (sign == '-' ? -1 : 1) * (oh * 3600 + om * 60);
  return days * 86400 + h * 3600 + mi * 60 + s - offset;
}

// Central European time by its POSIX rule, so that no zone database is needed.
const char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// The logger's stamps are instants; the SDK shows them in local time. With
// their offsets they must name the same instants in any zone: across the end
// of summer time on 2006-10-29 the offset goes from +02:00 to +01:00.
TEST_F(Tool, TimesCarryTheirUtcOffsetAcrossTheEndOfSummerTime) {
#ifndef TV_TOOL_POSIX
  // The skip returns from the test at once, so nothing below it runs on such a platform, although
  // it is still compiled.
  GTEST_SKIP() << "summer-time rules from TZ are the POSIX runtime's";
#endif
  // The 60 days have to reach past the change of 2006-10-29; the check on the collected offsets at
  // the end fails if they do not.
  const std::string log = Simulated({"--days", "60", "--seed", "2", "--log"}, "autumn.txt");
  // The same file is reported twice with a different TZ in the child. The UTC run gives the true
  // instants against which the local times are measured.
  const json utc = Json({"report", log, "--format", "json"}, {{"TZ", "UTC"}});
  const json local = Json({"report", log, "--format", "json"}, {{"TZ", kCentralEurope}});
  const ToolRun csv =
      Run({"report", log, "--format", "csv", "--table", "activity"}, {{"TZ", kCentralEurope}});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::istringstream rows(csv.out);
  std::string row;
  // Drops the header so that the rows and the activity entries of the document advance together.
  std::getline(rows, row);
  ASSERT_EQ(utc["activity"].size(), local["activity"].size());
  std::set<std::string> offsets;
  for (size_t i = 0; i < local["activity"].size(); ++i) {
    const json& here = local["activity"][i]["time"];
    const json& there = utc["activity"][i]["time"];
    ASSERT_TRUE(here["isoOffset"].is_string()) << here;
    const std::string zoned = here["isoOffset"];
    // The first 19 characters are the local time, as in 2006-10-29T02:30:00, and what follows is
    // the offset.
    EXPECT_EQ(zoned.substr(0, 19), here["iso"].get<std::string>());
    offsets.insert(zoned.substr(19));
    // The repeated hour is shown with its first offset: a stamp of its second
    // occurrence then reads an hour early.
    const bool repeated = zoned.rfind("2006-10-29T02:", 0) == 0;
    // Normally zero. A stamp at 01:30 UTC on that day is the second 02:30; shown as 02:30 with
    // +02:00 it reads as 00:30 UTC, which is 3600 seconds early. That difference is accepted for
    // the repeated hour and nowhere else.
    const int64_t shift = InstantOf(there["isoOffset"]) - InstantOf(zoned);
    EXPECT_TRUE(shift == 0 || (repeated && shift == 3600)) << zoned << " vs " << there["isoOffset"];
    EXPECT_EQ(there["isoOffset"], there["iso"].get<std::string>() + "+00:00");
    ASSERT_TRUE(std::getline(rows, row));
    // The offset time is the last column of the activity table and must be the same text as in the
    // JSON document.
    EXPECT_EQ(row.substr(row.rfind(',') + 1), zoned);
  }
  // Both offsets have to occur and no other, which proves that the log crosses the change and that
  // the offset follows the date of the stamp.
  EXPECT_EQ(offsets, (std::set<std::string>{"+02:00", "+01:00"}));
  for (const json& trip : local["trips"]) {
    EXPECT_EQ(trip["start"]["isoOffset"].get<std::string>().substr(0, 19), trip["start"]["iso"]);
  }
}

TEST_F(Tool, SetClockRefusesLocalTimesThatDoNotExistOrOccurTwiceUnlessTold) {
#ifndef TV_TOOL_POSIX
  GTEST_SKIP() << "summer-time rules from TZ are the POSIX runtime's";
#endif
  // Under this rule the clocks go from 02:00 to 03:00 on the last Sunday of March and from 03:00
  // back to 02:00 on the last Sunday of October.
  const Env zone = {{"TZ", kCentralEurope}};
  // In 2024 that Sunday in March is the 31st, so 02:30 lies in the hour that is left out and no
  // flag could make it a real time.
  const ToolRun skipped = Run({"device", "set-clock", "--time", "2024-03-31 02:30:00"}, zone);
  EXPECT_EQ(skipped.status, 2);
  EXPECT_EQ(skipped.err,
            "tellvar: --time: 2024-03-31 02:30:00 does not exist in local time (the clocks skip it "
            "when summer time starts); give the time meant, or a UTC time with --utc\n");
  // On 2024-10-27 the time 02:30 comes first at +02:00 and an hour later at +01:00. The message
  // has to name both offsets so that the user can choose.
  const ToolRun twice = Run({"device", "set-clock", "--time", "2024-10-27 02:30:00"}, zone);
  EXPECT_EQ(twice.status, 2);
  EXPECT_EQ(twice.err,
            "tellvar: --time: 2024-10-27 02:30:00 occurs twice in local time (UTC+02:00 and "
            "UTC+01:00); say which with --dst or --no-dst, or give a UTC time with --utc\n");
  EXPECT_TRUE(twice.out.empty());

  // Told which: set as asked, or refused when the SDK's SetDateTime, which takes
  // local fields and lets the runtime choose, would set the other occurrence.
  int set = 0;
  for (const auto& [flag, offset] : {std::pair<std::string, std::string>{"--dst", "+02:00"},
                                     {"--no-dst", "+01:00"}}) {
    const ToolRun run = Run({"device", "set-clock", "--time", "2024-10-27 02:30:00", flag}, zone);
    // Either outcome is accepted for a flag, as the choice of the runtime decides which occurrence
    // can be set. A success must name the offset asked for, and a refusal has status 1 because the
    // command line itself was right.
    if (run.status == 0) {
      ++set;
      EXPECT_EQ(run.out.rfind("Clock of COM1 set to 2024-10-27 02:30:00 local time (UTC" + offset + ")\n", 0),
                0u)
          << flag << ": " << run.out;
    } else {
      EXPECT_EQ(run.status, 1) << flag;
      EXPECT_NE(run.err.find("it cannot set the other one"), std::string::npos) << run.err;
    }
  }
  // The runtime chooses one of the two occurrences, so the flag that names it must succeed; two
  // refusals would mean that the time cannot be set at all.
  EXPECT_GE(set, 1);
  // A UTC time names one instant; the logger gets its local time.
  const ToolRun summer = Run({"device", "set-clock", "--utc", "--time", "2024-06-01 10:00:00"}, zone);
  ASSERT_EQ(summer.status, 0) << summer.err;
  EXPECT_TRUE(std::regex_match(summer.out,
                               std::regex("Clock of COM1 set to 2024-06-01 12:00:00 local time "
                                          "\\(UTC\\+02:00\\)\nThe logger now reads: +2024-06-01 "
                                          "12:00:0[0-4]\n")))
      << summer.out;
}

// --- texts from a crafted log ---------------------------------------------------

uint32_t Crc32(const std::vector<uint8_t>& bytes, size_t from) {
  // The common CRC-32: the register starts with all bits set, takes the bytes from index from
  // onwards and is inverted at the end. An offset at or past the end processes nothing and gives
  // 0.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    // Works from the lowest bit up. The term 0 - (crc & 1) is all ones when the bit shifted out is
    // 1 and zero otherwise, so the polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The bytes of a hexadecimal log file as `tellvar simulate --log` writes it.
std::vector<uint8_t> LogBytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The bytes stand between the first ": " and an optional " (". Without the bracket, end is
    // npos and the length runs past the line, which substr cuts at its end. Lines without ": " are
    // skipped.
    const size_t colon = line.find(": ");
    const size_t end = line.find(" (");
    if (colon == std::string::npos) continue;
    std::istringstream pairs(line.substr(colon + 2, end - colon - 2));
    std::string pair;
    while (pairs >> pair) bytes.push_back(static_cast<uint8_t>(std::stoi(pair, nullptr, 16)));
  }
  return bytes;
}

// The counterpart of LogBytes: 16 bytes to a line behind their offset in hexadecimal, without a
// bracketed part at the end. LogBytes reads the result back to the same bytes.
std::string LogText(const std::vector<uint8_t>& bytes) {
  std::string text;
  char part[16];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) {
      std::snprintf(part, sizeof part, "%08X:", static_cast<unsigned>(i));
      text += part;
    }
    std::snprintf(part, sizeof part, " %02X", bytes[i]);
    text += part;
    // Ends a line after its sixteenth byte and after the very last one. 20 bytes give a full line
    // at 00000000 and one with 4 bytes at 00000010; 16 bytes give one line and no empty second.
    if (i % 16 == 15 || i + 1 == bytes.size()) text += "\r\n";
  }
  return text;
}

TEST_F(Tool, ControlCharactersInALogCannotDriveTheTerminal) {
  // Starts from a valid generated log, so that everything but the VIN is well-formed and the
  // report reaches the point where it prints the text.
  std::vector<uint8_t> image = LogBytes(ReadFile(Simulated({"--days", "1", "--log"}, "plain.txt")));
  // Every VIN becomes a colour change, a line break, a bell and a C1 control
  // (0x9D, undefined in Windows-1252 and so U+009D): the same 17 bytes.
  const std::string vin = "TVSIMLOG";
  // The literal is split after \x9D because a hexadecimal escape takes all the hex digits that
  // follow, and ABCDEF would be read as part of it.
  const std::string crafted = "\x1B[31mEV\r\n\x07\x9D" "ABCDEF";
  ASSERT_EQ(crafted.size(), 17u);
  int replaced = 0;
  // Starts behind the 16 bytes of the header, and the bound leaves room for 17 bytes from i, so
  // the copy stays inside the image. Equal length matters: nothing after the VIN moves.
  for (size_t i = 16; i + 17 <= image.size(); ++i) {
    if (std::equal(vin.begin(), vin.end(), image.begin() + static_cast<std::ptrdiff_t>(i))) {
      std::copy(crafted.begin(), crafted.end(), image.begin() + static_cast<std::ptrdiff_t>(i));
      ++replaced;
    }
  }
  ASSERT_GT(replaced, 0);
  const uint32_t crc = Crc32(image, 16);
  // Stores the new checksum in bytes 12 to 15, lowest byte first: 0x11223344 becomes 44 33 22 11.
  // It has to be computed after the replacement and covers the bytes from 16 on, so writing it
  // does not change it.
  for (int k = 0; k < 4; ++k) image[12 + k] = static_cast<uint8_t>(crc >> (8 * k));
  const std::string log = Scratch("crafted.txt");
  // Binary mode keeps the line ends that LogText wrote; the temporary stream closes the file
  // before the tool reads it.
  std::ofstream(log, std::ios::binary) << LogText(image);

  const ToolRun text = Run({"report", log});
  ASSERT_EQ(text.status, 0) << text.err;
  for (char c : text.out) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass this check because they are parts of UTF-8 characters. A C1 control
    // is made of two such bytes, C2 9D, and is therefore looked for separately below.
    ASSERT_TRUE(byte >= 0x20 || c == '\n') << "control byte " << int{byte} << " on the terminal";
  }
  EXPECT_EQ(text.out.find("\xC2\x9D"), std::string::npos);
  // The whole VIN must still be there with its control characters written out, so removing them
  // silently would fail too.
  EXPECT_NE(text.out.find("(VIN \\x1B[31mEV\\x0D\\x0A\\x07\\x9DABCDEF)"), std::string::npos) << text.out;
  // JSON escapes by its own rules and keeps the text as it is.
  const json doc = Json({"report", log, "--format", "json"});
  // After parsing, the control characters are back. The single byte 0x9D has become U+009D, which
  // is C2 9D in UTF-8.
  EXPECT_EQ(doc["trips"][0]["vin"], "\x1B[31mEV\r\n\x07\xC2\x9D" "ABCDEF");
}

// --out writes what standard output gets; a report that fails leaves the
// file as it was.
TEST_F(Tool, ReportOutWritesTheReportOrLeavesTheFileAsItWas) {
  // Covers all three report formats; the empty list is the text report. The file of one round is
  // overwritten by the next, which also shows that an existing file is replaced completely.
  for (const std::vector<std::string>& format :
       {std::vector<std::string>{"--format", "json"}, {"--format", "csv", "--table", "samples"}, {}}) {
    std::vector<std::string> args = {"report", sample_};
    args.insert(args.end(), format.begin(), format.end());
    const ToolRun toStdout = Run(args);
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    const std::string file = Scratch("report.out");
    // Added after the first run, so both runs have the same arguments except for the destination.
    args.push_back("--out");
    args.push_back(file);
    const ToolRun toFile = Run(args);
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_TRUE(toFile.out.empty());
    EXPECT_EQ(FirstDifference(ReadFile(file), toStdout.out), "");
  }
  const std::string kept = Scratch("kept.txt");
  std::ofstream(kept, std::ios::binary) << "what was there\n";
  // Two failures at different points: the log is missing, status 1, and the options do not fit
  // together, status 2. In both the earlier contents must survive, so the tool may not empty the
  // file when it starts.
  const ToolRun missing = Run({"report", Scratch("missing.txt"), "--out", kept});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(ReadFile(kept), "what was there\n");
  const ToolRun badOption = Run({"report", sample_, "--format", "csv", "--out", kept});
  EXPECT_EQ(badOption.status, 2);
  EXPECT_EQ(ReadFile(kept), "what was there\n");
  for (const auto& entry : std::filesystem::directory_iterator(scratch_)) {
    // Lists what the runs left in the directory. Besides the files the test made and the two from
    // RunProgram there must be none, so an unfinished output under another name would be reported.
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "kept.txt" || name == "report.out" || name == "demo-log.txt" ||
                name == "stdout.txt" || name == "stderr.txt")
        << "left behind: " << name;
  }
#ifdef TV_TOOL_POSIX
  // Opening this device succeeds and writing to it fails, so the error appears late, when output
  // is already under way. The message names the file and the system's reason.
  const ToolRun full = Run({"report", sample_, "--format", "json", "--out", "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "tellvar: cannot write /dev/full: No space left on device\n");
#endif
}

}  // namespace
