// A report's samples are formatted by worker threads in chunks and written in
// order: the bytes must not depend on the number of threads or on where the
// chunks end (inside a channel, inside a trip, between two texts).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run_tool.h"
#include "support/text_diff.h"

namespace {

using tvtest::FirstDifference;

TEST(ToolParallelOutput, SamplesAreTheSameBytesWhateverTheThreadsAndChunks) {
  const std::string scratch = std::string(TV_TEST_SCRATCH) + "/ToolParallelOutput";
  std::filesystem::create_directories(scratch);
  const std::string demo = scratch + "/demo-log.txt";
  std::filesystem::remove(demo);
  std::filesystem::copy_file(TV_SAMPLE_LOG, demo);
  // Several trips of five channels, with fuel-status samples among them.
  const std::string generated = scratch + "/generated.txt";
  const ToolRun made = RunProgram(
      TV_TOOL_PATH, {"simulate", "--log", "--days", "3", "--seed", "4", "--out", generated}, {}, scratch);
  ASSERT_EQ(made.status, 0) << made.err;

  struct Case {
    const std::string* log;
    const char* threads;  // "" for the default
    const char* chunk;    // samples a chunk holds, "" for the default
  };
  const std::vector<Case> cases = {
      {&demo, "1", "1"},  {&demo, "3", "1"},         {&demo, "2", "7"},
      {&generated, "1", "64"}, {&generated, "4", "100"}, {&generated, "3", "4999"},
      {&generated, "", ""},
  };
  for (const std::vector<std::string>& format :
       {std::vector<std::string>{"--format", "csv", "--table", "samples"}, {"--format", "json"}}) {
    for (const std::string* log : {&demo, &generated}) {
      std::vector<std::string> args = {"report", *log};
      args.insert(args.end(), format.begin(), format.end());
      // The reading thread formats and writes every chunk itself.
      const ToolRun alone = RunProgram(TV_TOOL_PATH, args, {{"TELLVAR_TEST_OUTPUT_THREADS", "0"}}, scratch);
      ASSERT_EQ(alone.status, 0) << alone.err;
      ASSERT_GT(alone.out.size(), 100000u);
      for (const Case& c : cases) {
        if (c.log != log) continue;
        const ToolRun run = RunProgram(
            TV_TOOL_PATH, args,
            {{"TELLVAR_TEST_OUTPUT_THREADS", c.threads}, {"TELLVAR_TEST_OUTPUT_CHUNK", c.chunk}}, scratch);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FirstDifference(run.out, alone.out), "")
            << *log << " " << format[1] << " threads " << c.threads << " chunk " << c.chunk;
      }
    }
  }
}

}  // namespace
