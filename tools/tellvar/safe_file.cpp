// What the two systems' safe writes share: the names that open no file,
// handing the file over, and discarding it, the temporary file removed
// through the OS layer.
#include <cstdio>
#include <utility>

#include "log.h"
#include "os.h"
#include "safe_file.h"

namespace tellvar {

bool OutputFile::OpenWithoutFile(const std::string& path, OutputFile* file) {
  file->path_ = path;
  if (path.empty()) throw ToolError("an empty name was given as the file to write", 2);
  if (path != "-") return false;
  file->stream_ = stdout;
  file->standardOutput_ = true;
  return true;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      stream_(other.stream_),
      standardOutput_(other.standardOutput_),
      replace_(other.replace_),
      unnamed_(other.unnamed_),
      committed_(other.committed_) {
  other.stream_ = nullptr;
  other.temp_.clear();
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() noexcept {
  if (stream_ != nullptr && !standardOutput_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temp_.empty()) RemoveFile(temp_);
  temp_.clear();
}

}  // namespace tellvar
