/*
 * Declares the entry point that lists archived vehicles, and its options; an empty vehicle name
 * means all vehicles.
 */
#ifndef TELLVAR_TOOL_ARCHIVE_LIST_H
#define TELLVAR_TOOL_ARCHIVE_LIST_H

#include <string>

#include "common.h"
#include "output_buffer.h"

namespace tellvar::archive {

struct ListOptions {
  std::string db;
  std::string vehicle;
  std::string format = "text";
};

void List(const ListOptions& options, OutputBuffer* out);

}  // namespace tellvar::archive

#endif
