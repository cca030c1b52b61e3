// Output a command writes either to standard output or to a file named with
// --out, the file opened before any work (a target that cannot be written is
// refused at once) and replaced only by a complete output.
#ifndef TELLVAR_TOOL_OUTPUT_TARGET_H
#define TELLVAR_TOOL_OUTPUT_TARGET_H

#include <string>

#include "output_buffer.h"
#include "safe_file.h"

namespace tellvar {

// `render(OutputBuffer*)` writes the output; "" and "-" are standard output.
template <class Render>
void WriteToTarget(const std::string& path, OutputBuffer* standardOutput, Render render) {
  if (path.empty() || path == "-") {
    render(standardOutput);
    return;
  }
  OutputFile file = OutputFile::Open(path);
  OutputBuffer fileOut(file.stream(), OutputBuffer::kCapacity, path);
  render(&fileOut);
  fileOut.Flush();
  file.Commit();
}

}  // namespace tellvar

#endif
