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

// Renderers of a vehicle's log rebuilt from the archive, by --format. The
// tool's own text, CSV and JSON renderers are registered; an HTML report
// with daily-total charts is to be registered here beside them.
using ArchiveRenderer = std::function<void(const Log&, const ReportOptions&, OutputBuffer*)>;
std::map<std::string, ArchiveRenderer>& ArchiveRenderers();

void Report(const ReportOptions& options, OutputBuffer* out);

}  // namespace tellvar::archive

#endif
