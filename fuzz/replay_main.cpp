// Replays every committed corpus through its target, as an ordinary test
// in every build: each file of corpus/<target>/ is one input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace tvfuzz {
namespace {

// Register fills this name-to-entry map, and the test suite takes one parameter per key and looks
// the entry up again to run it. The map is a function-local static, so a Register call during
// static initialization finds it constructed. Registration must finish before GoogleTest expands
// the suite.
std::map<std::string, Entry>& Targets() {
  static std::map<std::string, Entry> targets;
  return targets;
}

std::vector<std::string> TargetNames() {
  std::vector<std::string> names;
  for (const auto& target : Targets()) names.push_back(target.first);
  return names;
}

// The environment variable, when set, overrides the directory fixed at compile time.
std::filesystem::path CorpusRoot() {
  if (const char* root = std::getenv("TV_FUZZ_CORPUS")) return root;
  return TV_FUZZ_CORPUS_DIR;
}

class CorpusReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusReplay, EveryFileRunsCleanly) {
  const std::filesystem::path dir = CorpusRoot() / GetParam();
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  std::vector<std::filesystem::path> files;
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    if (item.is_regular_file()) files.push_back(item.path());
  }
  // Directory iteration order is unspecified; sorting makes the replay order repeatable.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no corpus in " << dir;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    // The extra parentheses stop this from parsing as a function declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    // A broken invariant aborts with its message; name the input first.
    std::fprintf(stderr, "replaying %s\n", file.string().c_str());
    // An empty file reaches the target with size 0 and possibly a null pointer.
    EXPECT_EQ(Targets()[GetParam()](reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0)
        << file;
  }
}

// GoogleTest accepts only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

// A repeated name replaces the earlier entry. The result lets a variable's initializer make the
// call.
bool Register(const char* name, Entry entry) {
  Targets()[name] = entry;
  return true;
}

}  // namespace tvfuzz
