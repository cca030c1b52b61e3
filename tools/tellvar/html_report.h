// The visual report: one self-contained HTML file with inline SVG charts.
#ifndef TELLVAR_TOOL_HTML_REPORT_H
#define TELLVAR_TOOL_HTML_REPORT_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log.h"
#include "output_buffer.h"

namespace tellvar {

// Trips shown in full before the rest collapse into a list that expands.
inline constexpr size_t kHtmlFirstPageTrips = 10;

// One day of a vehicle's history as the archive's daily summary gives it.
struct DailyTotal {
  std::string day;  // YYYY-MM-DD, the local day its trips started on
  int64_t trips = 0;
  double distance = 0;                // in `DailyTotals::distanceUnit`
  double drivingSeconds = 0;          // trip time less idle time
  std::optional<double> idleSeconds;  // none when no trip sampled speed and engine speed
  std::array<int64_t, kSpeedEventKinds> events{};
};

// The daily totals an archive report adds to the page, in day order.
struct DailyTotals {
  std::string vehicle;
  std::string range;  // as the user gave it, for the text: "2006-09-01 to 2006-09-30"
  std::string distanceUnit;
  std::vector<DailyTotal> days;
};

// Writes the document as it goes. Trips, events, activity, accidents and
// trouble codes are read from the log's records (the SDK's stores, or what
// `log.records` holds) one by one as they are written,
// each channel's samples while its chart is drawn, so memory stays bounded by
// one chart (and the overview's timeline, a few bytes per trip and entry).
// `daily`, when given, adds a section of charts and a table of those totals.
void HtmlReport(const Log& log, const DateStyle& style, OutputBuffer* out,
                const DailyTotals* daily = nullptr);

}  // namespace tellvar

#endif
