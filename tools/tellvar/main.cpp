// tellvar: reports of the logger's decoded log, and the logger itself, from
// the command line. Everything goes through the SDK's exported interface.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include <CLI/CLI.hpp>

#include "TellvarSDK.h"
#include "archive/archive.h"
#include "check.h"
#include "device.h"
#include "device_save.h"
#include "html_report.h"
#include "input.h"
#include "log.h"
#include "os.h"
#include "output.h"
#include "output_buffer.h"
#include "output_target.h"
#include "parse.h"
#include "progress.h"
#include "simulate.h"
#include "units.h"

namespace tellvar {
namespace {

// Exit status for a command line that cannot be carried out as given. It sits apart from 1, the
// default status of a ToolError, and 70, which main returns for an exception nobody expected.
constexpr int kUsageStatus = 2;

// Run binds CLI11 options to these fields by reference, so the object must outlive the parse. A
// field whose option is absent keeps its initial value, which is how the defaults take effect.
// `hasFile` is no option: Run sets it after the parse.
struct ReportOptions {
  std::string file;
  bool hasFile = false;  // FILE given, even as "" (which is refused, not a download)
  std::string out;  // "" or "-": standard output
  int32_t port = 1;
  std::string format = "text";
  std::string table;
  std::string dateOrder = "ymd";
  bool twelveHour = false;
  UnitOptions units;
};

// Fills the SDK's stores, by importing a file or downloading from the logger, and notes in *log
// only where the data came from. The counts are left alone: OpenLog takes them afterwards from the
// filled stores.
void Acquire(const ReportOptions& options, Log* log) {
  if (options.hasFile) {
    const PreparedInput input = PrepareInput(options.file);
    bool imported = false;
    {
      // The inner block ends the life of `progress` as soon as the import returns, so it is gone
      // before a refusal is thrown below.
      ElapsedProgress progress("importing " + input.name());
      imported = ImportLogs(input.importName().c_str()) != 0;
    }
    if (!imported) ThrowImportRefusal(input.path(), input.name());
    log->sourceKind = "file";
    log->source = input.name();
    return;
  }
  // DownloadLogBuffer takes no port number: the port is chosen by this session, which therefore
  // comes first and lasts until its name has been read.
  PortSession session(options.port);
  if (!DownloadLogBuffer()) {
    throw ToolError("downloading the log from " + session.name() +
                    " failed (the SDK gives no reason for a failed download)");
  }
  log->sourceKind = "logger";
  log->source = session.name();
}

void Report(const ReportOptions& options, OutputBuffer* out) {
  // Both checks on format and table come before Acquire, so a combination that cannot work is
  // refused before an import or a long download starts.
  if (options.format == "csv" && options.table.empty()) {
    throw ToolError("--format csv needs --table (one of trips, samples, speed-events, activity, "
                    "accidents, trouble-codes)",
                    kUsageStatus);
  }
  if (options.format != "csv" && !options.table.empty()) {
    throw ToolError("--table applies to --format csv only", kUsageStatus);
  }
  // The unit selection is the SDK's own state, and OpenLog takes the unit texts of the current
  // selection, so this has to come before it.
  ApplyUnits(options.units);
  DateStyle style;
  // The numbers are GetDateStr's orders: "mdy" gives 2, "dmy" 3, and what remains, "ymd", gives 4.
  style.order = options.dateOrder == "mdy" ? 2 : options.dateOrder == "dmy" ? 3 : 4;
  style.clock = options.twelveHour ? 0 : 1;

  // OpenLog returns a fresh Log and can count records only once the stores are filled. The source
  // is therefore collected in a separate Log first, and its two texts are copied over afterwards.
  Log source;
  Acquire(options, &source);
  Log log = OpenLog(style);
  log.sourceKind = source.sourceKind;
  log.source = source.source;
  if (options.format == "json") {
    JsonDocument(log, out);
  } else if (options.format == "csv") {
    CsvTable(log, options.table, out);
  } else if (options.format == "html") {
    HtmlReport(log, style, out);
  } else {
    // Only "text" gets here: the option's check admits four formats and the other three are taken
    // above.
    TextReport(log, out);
  }
}

std::string VersionText() {
  char version[32] = {};
  char date[128] = {};
  GetSDKVersion(version, date);
  return std::string("tellvar with TellvarSDK ") + version + " (" + date + ")";
}

// CLI11 reads "0x10", " 1" and "+1" as numbers too, and "010" as octal 8; a
// value the user did not mean must not reach the logger. Runs before CLI11's
// own conversion and range check, and hands it the plain decimal form.
CLI::Validator DecimalInteger() {
  // CLI11 takes a returned text as the error and "" as success. Attach this with transform(), not
  // check(): check() throws away changes to the text, and transform() also puts the validator
  // ahead of the range check.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        int64_t value = 0;
        // The longest 64-bit value, "-9223372036854775808", has exactly 20 characters, so longer
        // text is refused without being parsed.
        if (text.empty() || text.size() > 20 || !ParseInteger(text, INT64_MIN, INT64_MAX, &value)) {
          return "'" + text + "' is not a whole decimal number";
        }
        text = std::to_string(value);
        return "";
      },
      "");
}

// The first word that is not a command where one is due, as a message.
std::string UnknownCommand(const CLI::App& app, int argc, char** argv) {
  // Walks the words again, going down one command level for each name it recognizes. For "tellvar
  // device foo", `level` becomes the device command and `path` "tellvar device"; "foo" is not
  // among its commands, so the message names it and lists those that are.
  const CLI::App* level = &app;
  std::string path = "tellvar";
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (!word.empty() && word[0] == '-') {
      // The value of an option given as "--port 2" is not a command.
      const CLI::Option* option = level->get_option_no_throw(word);
      // A flag has type size 0 and uses up no further word. An option with a value skips the next
      // word, unless the value is joined to it as in "--port=2".
      if (option != nullptr && option->get_type_size() > 0 && word.find('=') == std::string::npos) ++i;
      continue;
    }
    if (word.empty()) continue;
    // With a filter, CLI11 returns the defined subcommands that pass it; without one it would
    // return only those already parsed, which is no help after a failed parse.
    const auto commands = level->get_subcommands([](const CLI::App*) { return true; });
    // A command without subcommands takes operands: in "report trip.hex" the last word is a file
    // name, not a mistaken command. An empty result makes Run print CLI11's own message.
    if (commands.empty()) return "";
    const CLI::App* next = nullptr;
    std::string names;
    for (const CLI::App* command : commands) {
      if (command->get_name() == word) next = command;
      names += (names.empty() ? "" : ", ") + command->get_name();
    }
    if (next == nullptr) return "'" + word + "' is not a command of " + path + "; commands: " + names;
    level = next;
    path += " " + word;
  }
  return "";
}

// Declares the commands, parses, then carries out the one that was chosen. Options write into
// local variables, so each must be declared before its option and stay alive through the parse.
// Failures of a command leave as exceptions for main to turn into an exit status.
int Run(int argc, char** argv) {
  CLI::App app{"tellvar: reports of the Tellvar logger's log, and the logger from the command line.",
               "tellvar"};
  // Paths start with '/' under Wine: they are never Windows-style options.
  app.allow_windows_style_options(false);
  // Exactly one command: none, or two in one call, is a parse error.
  app.require_subcommand(1);
  app.set_version_flag("--version", VersionText);
  app.get_formatter()->column_width(34);

  // Written as it is produced: a report of any size in the same memory.
  OutputBuffer out(stdout);

  // report
  ReportOptions report;
  CLI::App* reportCmd = app.add_subcommand(
      "report", "Report a saved log FILE, or without FILE the log downloaded from the logger.");
  reportCmd->add_option("FILE", report.file, "Saved hexadecimal log or memory file to import");
  reportCmd->add_option("--out", report.out, "File to write the report to (- for standard output)");
  reportCmd->add_option("--port", report.port, "Logger port 1-255 when no FILE is given (default 1)")
      ->transform(DecimalInteger())
      ->check(CLI::Range(1, 255));
  reportCmd->add_option("--format", report.format, "Output: text (default), csv, json or html")
      ->check(CLI::IsMember({"text", "csv", "json", "html"}));
  reportCmd->add_option("--table", report.table,
                        "CSV table: trips, samples, speed-events, activity, accidents, trouble-codes")
      ->check(CLI::IsMember(CsvTables()));
  reportCmd->add_option("--units", report.units.preset, "Unit preset: metric, si or us")
      ->check(CLI::IsMember({"metric", "si", "us"}));
  // Sized before the loop because each option keeps a reference to its element. Growing the vector
  // later could move the elements and leave those references dangling.
  report.units.perCategory.resize(UnitCategories().size());
  for (size_t i = 0; i < UnitCategories().size(); ++i) {
    const UnitCategory& category = UnitCategories()[i];
    reportCmd->add_option("--" + std::string(category.option), report.units.perCategory[i],
                          std::string("Unit of ") + category.label + ": " + UnitChoices(category));
  }
  reportCmd->add_option("--date-order", report.dateOrder, "Dates as ymd (default), mdy or dmy")
      ->check(CLI::IsMember({"ymd", "mdy", "dmy"}));
  reportCmd->add_flag("--12h", report.twelveHour, "Times of day on the 12-hour clock");
  AddQuietOption(reportCmd);

  // device
  CLI::App* deviceCmd = app.add_subcommand("device", "Read and change the logger's settings.");
  deviceCmd->require_subcommand(1);
  // Subcommands inherit this setting when they are created, so it must stand before the first
  // add_subcommand. It passes options they do not know up to `device`, so "device info --port 2"
  // works as well as "device --port 2 info".
  deviceCmd->fallthrough();
  int32_t port = 1;
  deviceCmd->add_option("--port", port, "Logger port 1-255 (default 1)")
      ->transform(DecimalInteger())
      ->check(CLI::Range(1, 255));
  CLI::App* infoCmd = deviceCmd->add_subcommand("info", "Serial number, identity, versions, clock.");
  CLI::App* clockCmd = deviceCmd->add_subcommand("clock", "The logger's clock, local time.");
  ClockOptions clock;
  CLI::App* setClockCmd =
      deviceCmd->add_subcommand("set-clock", "Set the logger's clock (default: the host's clock).");
  setClockCmd->add_option("--time", clock.time, "Local time \"YYYY-MM-DD HH:MM:SS\"");
  setClockCmd->add_flag("--utc", clock.utc, "The --time is UTC");
  setClockCmd->add_flag("--dst", clock.dst, "Of a local time that occurs twice, the summer-time one");
  setClockCmd->add_flag("--no-dst", clock.noDst, "Of a local time that occurs twice, the standard-time one");
  CLI::App* configCmd =
      deviceCmd->add_subcommand("config", "Speed bands, thresholds, channel parameters.");
  SetConfigOptions config;
  CLI::App* setConfigCmd = deviceCmd->add_subcommand(
      "set-config", "Change the configuration; what is not given is kept.");
  // Read as texts: DeviceSetConfig parses them strictly and says what it refused.
  setConfigCmd->add_option("--speed-bands", config.speedBands, "Three speed band limits")
      ->expected(3)->delimiter(',')->type_name("FLOAT");
  // The delimiter allows one word, "6,9", as well as two separate words.
  setConfigCmd->add_option("--brake-thresholds", config.brakeThresholds, "Two braking thresholds")
      ->expected(2)->delimiter(',')->type_name("FLOAT");
  setConfigCmd->add_option("--accel-thresholds", config.accelThresholds,
                           "Two acceleration thresholds")
      ->expected(2)->delimiter(',')->type_name("FLOAT");
  setConfigCmd->add_option("--channel", config.channels,
                           "CHANNEL=CODE[:SECONDS], channel 0-4, code 0-24, 5/10/20/30/60 s");
  setConfigCmd->add_flag("--progressive", config.progressive, "Leave channel 0 as it is");
  SwitchOptions switches;
  CLI::App* switchesCmd =
      deviceCmd->add_subcommand("switches", "LED, beep, VIN mode, car type, trouble byte.");
  switchesCmd->add_option("--led", switches.led, "on or off")->check(CLI::IsMember({"on", "off"}));
  switchesCmd->add_option("--beep", switches.beep, "on or off")->check(CLI::IsMember({"on", "off"}));
  switchesCmd->add_option("--vin-mode", switches.vinMode, "on or off")
      ->check(CLI::IsMember({"on", "off"}));
  // The logger keeps 32-bit values, and intptr_t is 32 bits on Windows.
  switchesCmd->add_option("--car-type", switches.carType, "Car type number")
      ->transform(DecimalInteger())
      ->check(CLI::Range(int64_t{0}, int64_t{INT32_MAX}));
  std::string clearWhat;
  int64_t clearValue = 0;
  CLI::App* clearCmd = deviceCmd->add_subcommand("clear", "Erase part of the logger's memory.");
  clearCmd->add_option("WHAT", clearWhat, "logs, accidents or trouble-codes")
      ->required()
      ->check(CLI::IsMember({"logs", "accidents", "trouble-codes"}));
  // The bounds are those of a 32-bit integer, written as int64_t to match the type of
  // `clearValue`.
  clearCmd->add_option("--value", clearValue, "Value passed with trouble-codes (default 0)")
      ->transform(DecimalInteger())
      ->check(CLI::Range(int64_t{INT32_MIN}, int64_t{INT32_MAX}));
  bool clearConfirmed = false;
  clearCmd->add_flag("--yes", clearConfirmed, "Erase without asking");

  // Takes the address of `port`, since its value is not known until the parse.
  AddDeviceSaveCommand(deviceCmd, &port);
  AddCheckCommands(app);

  // simulate
  SimulateOptions simulate;
  CLI::App* simulateCmd =
      app.add_subcommand("simulate", "Write a logger memory file from the simulated logger.");
  simulateCmd->add_option("--out", simulate.out, "File to write (- for standard output)")->required();
  simulateCmd->add_option("--days", simulate.days, "Driving days (default 3)")
      ->transform(DecimalInteger())
      ->check(CLI::Range(1, 3650));
  simulateCmd->add_option("--seed", simulate.seed, "Scenario seed (default 1)")->transform(DecimalInteger());
  simulateCmd->add_option("--scale", simulate.scale, "Trip length factor (default 1)")
      ->transform(DecimalInteger())
      ->check(CLI::Range(1, 1000));
  simulateCmd->add_flag("--log", simulate.logOnly,
                        "Write the log alone, as a logger's saved log (no accident areas)");
  AddQuietOption(simulateCmd);

  // Must precede the parse, or the archive's commands would be unknown to it. It is given the same
  // buffer over standard output that the commands below write to.
  RegisterArchive(&app, &out);

  // Help and version requests are exceptions derived from ParseError, so they are caught before
  // it; otherwise they would be reported as usage errors. For them app.exit prints the text and
  // gives status 0.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // CLI11 calls an unknown command a missing one; name it instead.
    const std::string unknown = UnknownCommand(app, argc, argv);
    if (!unknown.empty()) {
      std::cerr << "tellvar: " << unknown << " (see tellvar --help)\n";
      return kUsageStatus;
    }
    std::cerr << "tellvar: " << e.what() << " (see tellvar --help)\n";
    return kUsageStatus;
  }

  // `report.file` is empty both when FILE is absent and when it is given as "". The count tells
  // them apart, so that an empty name does not start a download.
  report.hasFile = reportCmd->count("FILE") > 0;
  if (reportCmd->parsed()) {
    // Report has to write to the buffer it is handed, not to `out`, because --out may name a file.
    WriteToTarget(report.out, &out, [&](OutputBuffer* to) { Report(report, to); });
  }
  // These tests need no else: `device` requires exactly one subcommand, so at most one of them
  // holds.
  if (infoCmd->parsed()) out.Append(DeviceInfo(port));
  if (clockCmd->parsed()) out.Append(DeviceClock(port));
  if (setClockCmd->parsed()) out.Append(DeviceSetClock(port, clock));
  if (configCmd->parsed()) out.Append(DeviceConfig(port));
  if (setConfigCmd->parsed()) out.Append(DeviceSetConfig(port, config));
  if (switchesCmd->parsed()) out.Append(DeviceSwitches(port, switches));
  if (clearCmd->parsed()) out.Append(DeviceClear(port, clearWhat, clearValue, clearConfirmed));
  if (simulateCmd->parsed()) {
    const std::string summary = Simulate(simulate);  // empty when the file went to standard output
    out.Append(summary);
  }

  // Text may still be waiting in the buffer, so it is written out before success is returned.
  out.Flush();
  return 0;
}

}  // namespace
}  // namespace tellvar

// Standard output and the time zone are set up first, before any output or time conversion. The
// handlers go from the particular to the general: ToolError and bad_alloc both derive from
// std::exception and would otherwise be reported as internal errors.
int main(int argc, char** argv) {
  tellvar::PrepareStandardOutput();
  tellvar::PinLocalZone();
  try {
    // UTF-8 words whatever the system's code page.
    std::vector<std::string> words = tellvar::Utf8Arguments(argc, argv);
    // The parser wants an argv, so this holds pointers into `words`, which must not change from
    // here on. The closing null follows argv's convention and is not counted: two words give three
    // pointers and an argc of 2.
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return tellvar::Run(static_cast<int>(words.size()), pointers.data());
  } catch (const tellvar::ToolError& e) {
    // A reader that went away is told nothing: it is not listening.
    if (*e.what() != '\0') std::fprintf(stderr, "tellvar: %s\n", e.what());
    // The status chosen where the error was thrown: 1 unless the thrower gave another, such as
    // kUsageStatus.
    return e.status();
  } catch (const std::bad_alloc&) {
    // A log or a simulation too large for this machine is not a bug.
    std::fprintf(stderr, "tellvar: not enough memory\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tellvar: internal error: %s\n", e.what());
    return 70;
  }
}
