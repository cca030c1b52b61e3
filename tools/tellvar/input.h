// Log files as users name them: a path, "-" for standard input, a pipe, a
// FIFO or /dev/stdin. The SDK sizes a file by its size, which a pipe does not
// have, so anything but a regular file is first read to a private temporary
// file, up to the largest memory file the format can hold.
#ifndef TELLVAR_TOOL_INPUT_H
#define TELLVAR_TOOL_INPUT_H

#include <string>

namespace tellvar {

class PreparedInput {
 public:
  PreparedInput() = default;
  PreparedInput(PreparedInput&& other) noexcept;
  PreparedInput& operator=(PreparedInput&&) = delete;
  PreparedInput(const PreparedInput&) = delete;
  ~PreparedInput();  // removes the temporary copy, if one was made

  // The 8-bit name to pass to ImportLogs.
  const std::string& importName() const { return importName_; }
  // The file to read (a copy, for a stream), in UTF-8.
  const std::string& path() const { return path_; }
  // What messages call it: the path given, or "standard input".
  const std::string& name() const { return name_; }

 private:
  friend PreparedInput PrepareInput(const std::string& file);
  std::string importName_, path_, name_, temp_;
};

// Throws ToolError for an empty name (status 2), and when a stream cannot be
// read or is longer than any log.
PreparedInput PrepareInput(const std::string& file);

// The longest memory file in the project's form: the largest log image and
// both accident areas full.
unsigned long long LargestMemoryFileText();

}  // namespace tellvar

#endif
