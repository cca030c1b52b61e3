// The `tellvar archive` commands on the command line.
#include <memory>

#include "add.h"
#include "archive.h"
#include "list.h"
#include "output.h"
#include "output_target.h"
#include "report.h"
#include "summary.h"
#include "units.h"

namespace tellvar {
namespace {

void UnitOptionsOf(CLI::App* command, UnitOptions* units) {
  command->add_option("--units", units->preset, "Unit preset: metric, si or us")
      ->check(CLI::IsMember({"metric", "si", "us"}));
  // The vector gets its full size before the loop, because add_option keeps a reference to each
  // element. Growing it later could move the strings and leave the options writing into freed
  // memory.
  units->perCategory.resize(UnitCategories().size());
  for (size_t i = 0; i < UnitCategories().size(); ++i) {
    const UnitCategory& category = UnitCategories()[i];
    // Element i belongs to category i of UnitCategories(), so whoever reads perCategory has to use
    // the same order. The element of an option that is not given stays an empty string.
    command->add_option("--" + std::string(category.option), units->perCategory[i],
                        std::string("Unit of ") + category.label + ": " + UnitChoices(category));
  }
}

// Both bounds are taken over as plain text; nothing is parsed at this stage.
void RangeOptionsOf(CLI::App* command, archive::CommonOptions* common) {
  command->add_option("--from", common->from, "First day or time, YYYY-MM-DD[THH:MM:SS]");
  command->add_option("--to", common->to, "Last day or time, YYYY-MM-DD[THH:MM:SS]");
}

}  // namespace

// Parsing writes into the static variables and the callbacks read them afterwards. The callbacks
// capture only the out pointer, so the buffer has to live until the parse is over. There is one
// set of variables: a second call would bind its options to the same ones.
void RegisterArchive(CLI::App* app, OutputBuffer* out) {
  // Held for the life of the parse: the callbacks read them.
  static archive::AddOptions add;
  static archive::SummaryOptions summary;
  static archive::ListOptions list;
  static archive::ReportOptions report;
  static std::string db;
  static std::string summaryOut;
  static std::string reportOut;

  CLI::App* archiveCmd = app->add_subcommand(
      "archive", "Keep the logs of many loggers in a database, and summarise them.");
  archiveCmd->require_subcommand(1);
  // Lets a subcommand pass an option it does not know up to its parent, so that --db may also
  // follow "add" or "report". Subcommands copy this setting when they are created, so it has to be
  // made before the first add_subcommand below.
  archiveCmd->fallthrough();
  archiveCmd->add_option("--db", db,
                         "SQLite file (default $TELLVAR_DB or tellvar.db) or postgresql:// URL");

  CLI::App* addCmd = archiveCmd->add_subcommand(
      "add", "Add saved log FILEs, or with --port the logger's log, to the archive.");
  addCmd->add_option("FILE", add.files, "Saved hexadecimal log or memory files");
  addCmd->add_option("--vehicle", add.vehicle,
                     "Vehicle name (default: the logger's serial number, or a file's VIN)");
  // The range starts at 1 because port 0 is the value that means files in AddOptions.
  addCmd->add_option("--port", add.port, "Download from the logger on port 1-255")
      ->check(CLI::Range(1, 255));
  addCmd->callback([out] {
    // --db belongs to the archive command, so each callback copies it into its own options. At
    // registration the string is still empty; its value is known only once the parse has run.
    add.db = db;
    archive::Add(add, out);
  });

  CLI::App* summaryCmd = archiveCmd->add_subcommand(
      "summary", "Trips, distance, idle, speed bands, events, codes per vehicle and period.");
  summaryCmd->add_option("--vehicle", summary.common.vehicle, "One vehicle (default: all)");
  RangeOptionsOf(summaryCmd, &summary.common);
  summaryCmd->add_option("--by", summary.by, "Periods: day, week or month (default: the whole range)")
      ->check(CLI::IsMember({"day", "week", "month"}));
  summaryCmd->add_option("--format", summary.format, "Output: text (default), csv or json")
      ->check(CLI::IsMember({"text", "csv", "json"}));
  // Exactly three numbers are taken, and commas may separate them: 50,80,100 fills the three
  // limits, while 50,80 is refused by the parser.
  summaryCmd->add_option("--bands", summary.bands,
                         "Three speed band limits in the output unit (default: the logger's)")
      ->expected(3)
      ->delimiter(',');
  UnitOptionsOf(summaryCmd, &summary.common.units);
  summaryCmd->add_option("--out", summaryOut, "File to write the summary to (- for standard output)");
  summaryCmd->callback([out] {
    summary.common.db = db;
    // The inner lambda needs no capture, because summary is static; the report callback works the
    // same way.
    WriteToTarget(summaryOut, out, [](OutputBuffer* to) { archive::Summary(summary, to); });
  });

  CLI::App* listCmd = archiveCmd->add_subcommand("list", "The vehicles and the logs added for each.");
  listCmd->add_option("--vehicle", list.vehicle, "One vehicle (default: all)");
  listCmd->add_option("--format", list.format, "Output: text (default) or json")
      ->check(CLI::IsMember({"text", "json"}));
  listCmd->callback([out] {
    list.db = db;
    archive::List(list, out);
  });

  CLI::App* reportCmd = archiveCmd->add_subcommand(
      "report", "A report of one vehicle's archived log over a time range.");
  // Required here, because a report covers one vehicle, whereas summary and list take all of them
  // when none is named.
  reportCmd->add_option("--vehicle", report.common.vehicle, "Vehicle name")->required();
  RangeOptionsOf(reportCmd, &report.common);
  reportCmd->add_option("--format", report.format, "Output: text (default), csv, json or html")
      ->check(CLI::IsMember({"text", "csv", "json", "html"}));
  reportCmd->add_option("--table", report.table,
                        "CSV table: trips, samples, speed-events, activity, accidents, trouble-codes")
      ->check(CLI::IsMember(CsvTables()));
  UnitOptionsOf(reportCmd, &report.common.units);
  reportCmd->add_option("--date-order", report.dateOrder, "Dates as ymd (default), mdy or dmy")
      ->check(CLI::IsMember({"ymd", "mdy", "dmy"}));
  reportCmd->add_flag("--12h", report.twelveHour, "Times of day on the 12-hour clock");
  reportCmd->add_option("--out", reportOut, "File to write the report to (- for standard output)");
  reportCmd->callback([out] {
    report.common.db = db;
    WriteToTarget(reportOut, out, [](OutputBuffer* to) { archive::Report(report, to); });
  });
}

}  // namespace tellvar
