// The three renderings of a decoded log.
#ifndef TELLVAR_TOOL_OUTPUT_H
#define TELLVAR_TOOL_OUTPUT_H

#include <string>
#include <vector>

#include "log.h"

namespace tellvar {

std::string TextReport(const Log& log);

// Names accepted by --table, in the order help lists them.
const std::vector<std::string>& CsvTables();
std::string CsvTable(const Log& log, const std::string& table);

inline constexpr int kJsonSchemaVersion = 1;
std::string JsonDocument(const Log& log);

}  // namespace tellvar

#endif
