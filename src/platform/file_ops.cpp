// The file table in use: the system's, unless a test stood another in.
#include "platform/platform.h"

namespace tv::platform {
namespace {
const FileOps* g_files = nullptr;
}  // namespace

const FileOps& Files() { return g_files ? *g_files : SystemFiles(); }

const FileOps* SetFilesForTesting(const FileOps* ops) {
  const FileOps* previous = g_files ? g_files : &SystemFiles();
  g_files = ops;
  return previous;
}

}  // namespace tv::platform
