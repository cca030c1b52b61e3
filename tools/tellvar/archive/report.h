#ifndef TELLVAR_TOOL_ARCHIVE_REPORT_H
#define TELLVAR_TOOL_ARCHIVE_REPORT_H

#include <functional>
#include <map>
#include <string>

#include "common.h"
#include "log.h"
#include "output_buffer.h"

namespace tellvar::archive {

struct ReportOptions {
  CommonOptions common;
  std::string format = "text";
  std::string table;  // for csv
  std::string dateOrder = "ymd";
  bool twelveHour = false;
};

class Database;

// What a renderer is given: the vehicle's log rebuilt for the range, the
// options, and the open database for what it adds from the archive.
struct ArchiveView {
  const Log& log;
  const ReportOptions& options;
  Database* db;
};

// Renderers of a vehicle's log rebuilt from the archive, by --format: the
// tool's own text, CSV and JSON renderers, and its HTML report with the
// vehicle's daily totals over the range added.
using ArchiveRenderer = std::function<void(const ArchiveView&, OutputBuffer*)>;
std::map<std::string, ArchiveRenderer>& ArchiveRenderers();

void Report(const ReportOptions& options, OutputBuffer* out);

}  // namespace tellvar::archive

#endif
