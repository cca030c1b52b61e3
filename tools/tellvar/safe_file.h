// Files the tool writes, written so that no failure loses what was there.
//
// A regular target (or one that does not exist yet) is written to a temporary
// file in its directory, and only a complete, flushed file is renamed over it
// (the file and then the directory synced), so the target is either the
// complete new file or exactly what it was. A symbolic link is written through:
// the file it points to is replaced and the link stays. A target that is not a
// regular file (a FIFO, a terminal, /dev/null) is written directly, and "-" is
// standard output. Nothing but the temporary file the tool made is ever removed.
#ifndef TELLVAR_TOOL_SAFE_FILE_H
#define TELLVAR_TOOL_SAFE_FILE_H

#include <cstdio>
#include <string>

namespace tellvar {

class OutputFile {
 public:
  // Throws ToolError naming the path and the reason (a directory, a missing or
  // read-only directory, ...). Nothing is created at the target itself.
  static OutputFile Open(const std::string& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Without Commit: the temporary file is discarded and the target is untouched.
  ~OutputFile();

  // Where to write. Check it with ferror or let Commit find the error.
  std::FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }
  // Whether the target is replaced on Commit (false: written directly).
  bool replaces() const { return replace_; }

  // Flushes, syncs and puts the file in place; throws ToolError on any failure,
  // the target then as it was.
  void Commit();

 private:
  OutputFile() = default;
  // The names that open no file: "" is refused, "-" is standard output.
  // True when `path` was one of them and `file` is ready.
  static bool OpenWithoutFile(const std::string& path, OutputFile* file);
  void Discard() noexcept;

  std::string path_;     // as the user gave it, for messages
  std::string target_;   // the file replaced (a symbolic link resolved)
  std::string temp_;     // the named temporary file, if there is one
  std::FILE* stream_ = nullptr;
  bool standardOutput_ = false;
  bool replace_ = false;  // written to a temporary file, renamed on Commit
  bool unnamed_ = false;  // the temporary file has no name until Commit
  bool committed_ = false;
};

}  // namespace tellvar

#endif
