// The three renderings of a decoded log.
#ifndef TELLVAR_TOOL_OUTPUT_H
#define TELLVAR_TOOL_OUTPUT_H

#include <string>
#include <vector>

#include "log.h"
#include "output_buffer.h"

namespace tellvar {

// Each writes the report as it reads the stores; ToolError on a failure.
void TextReport(const Log& log, OutputBuffer* out);

// Names accepted by --table, in the order help lists them.
const std::vector<std::string>& CsvTables();
void CsvTable(const Log& log, const std::string& table, OutputBuffer* out);

inline constexpr int kJsonSchemaVersion = 2;
void JsonDocument(const Log& log, OutputBuffer* out);

}  // namespace tellvar

#endif
