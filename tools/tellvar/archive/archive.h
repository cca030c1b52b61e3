// tellvar archive: logs of many loggers in one database, and what a fleet
// manager asks of them. Native builds only (SQLite and libpq).
#ifndef TELLVAR_TOOL_ARCHIVE_ARCHIVE_H
#define TELLVAR_TOOL_ARCHIVE_ARCHIVE_H

#include <CLI/CLI.hpp>

#include "output_buffer.h"

namespace tellvar {

// Adds `archive` and its commands to the tool; each runs when parsed and
// writes what it reports into `out`.
void RegisterArchive(CLI::App* app, OutputBuffer* out);

}  // namespace tellvar

#endif
