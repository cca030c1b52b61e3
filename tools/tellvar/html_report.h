// The visual report: one self-contained HTML file with inline SVG charts.
#ifndef TELLVAR_TOOL_HTML_REPORT_H
#define TELLVAR_TOOL_HTML_REPORT_H

#include "log.h"
#include "output_buffer.h"

namespace tellvar {

// Trips shown in full before the rest collapse into a list that expands.
inline constexpr size_t kHtmlFirstPageTrips = 10;

// Writes the document as it goes. Trips, events, activity, accidents and
// trouble codes are read from the log's records (the SDK's stores, or what
// `log.records` holds) one by one as they are written,
// each channel's samples while its chart is drawn, so memory stays bounded by
// one chart (and the overview's timeline, a few bytes per trip and entry).
void HtmlReport(const Log& log, const DateStyle& style, OutputBuffer* out);

}  // namespace tellvar

#endif
