// The archive's tables, their version and the migrations between versions.
#ifndef TELLVAR_TOOL_ARCHIVE_SCHEMA_H
#define TELLVAR_TOOL_ARCHIVE_SCHEMA_H

#include "db.h"

namespace tellvar::archive {

inline constexpr int kSchemaVersion = 1;

// Creates or migrates the schema to kSchemaVersion inside its own
// transaction. Throws ToolError for a schema newer than this tool knows.
void PrepareSchema(Database* db);
// For queries: refuses a database without the schema or of another version.
void CheckSchema(Database* db);

}  // namespace tellvar::archive

#endif
