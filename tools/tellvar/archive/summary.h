#ifndef TELLVAR_TOOL_ARCHIVE_SUMMARY_H
#define TELLVAR_TOOL_ARCHIVE_SUMMARY_H

#include <string>
#include <vector>

#include "common.h"
#include "output_buffer.h"

namespace tellvar::archive {

struct SummaryOptions {
  CommonOptions common;
  std::string by;                  // "", "day", "week" or "month"
  std::string format = "text";     // text, csv, json
  std::vector<double> bands;       // 3 limits in the output velocity unit, or none
};

void Summary(const SummaryOptions& options, OutputBuffer* out);

// Column names of the CSV and JSON rows, in order.
const std::vector<std::string>& SummaryColumns();

}  // namespace tellvar::archive

#endif
