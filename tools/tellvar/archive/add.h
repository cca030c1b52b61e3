#ifndef TELLVAR_TOOL_ARCHIVE_ADD_H
#define TELLVAR_TOOL_ARCHIVE_ADD_H

#include <string>
#include <vector>

#include "output_buffer.h"

namespace tellvar::archive {

struct AddOptions {
  std::string db;
  std::string vehicle;
  std::vector<std::string> files;
  int32_t port = 0;  // 0: files
};

// Adds each log in its own transaction; a refused log is reported on
// standard error and the others still go in. Throws ToolError (status 1)
// at the end when any was refused.
void Add(const AddOptions& options, OutputBuffer* out);

}  // namespace tellvar::archive

#endif
