#ifndef TELLVAR_TOOL_ARCHIVE_SUMMARY_H
#define TELLVAR_TOOL_ARCHIVE_SUMMARY_H

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "common.h"
#include "output_buffer.h"

namespace tellvar::archive {

class Database;

struct SummaryOptions {
  CommonOptions common;
  std::string by;                  // "", "day", "week" or "month"
  std::string format = "text";     // text, csv, json
  std::vector<double> bands;       // 3 limits in the output velocity unit, or none
};

void Summary(const SummaryOptions& options, OutputBuffer* out);

// Column names of the CSV and JSON rows, in order.
const std::vector<std::string>& SummaryColumns();

// One vehicle and period: its figures by column name, in column order, as
// every format writes them (null where a figure cannot be known). The
// archive's HTML report draws its daily totals from these, so the two agree.
using SummaryRow = std::vector<std::pair<std::string, nlohmann::json>>;
// In the units already applied to the SDK; options.format is not read.
std::vector<SummaryRow> SummaryRows(Database* db, const SummaryOptions& options);

}  // namespace tellvar::archive

#endif
