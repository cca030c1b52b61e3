// Every command that writes a file, against every situation its target can
// be in: afterwards the target is the complete new file or exactly what it
// was, links and special files are what they were, and no temporary file is
// left. And log input from pipes, FIFOs and standard input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_tool.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string. On a FIFO the open waits for a writer,
// and the read goes on until the writer closes.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

std::vector<std::string> With(std::vector<std::string> args, const std::string& target) {
  for (std::string& arg : args) {
    if (arg == "TARGET") arg = target;
  }
  return args;
}

// Runs the tool in the background and returns its pid, which the caller must hand to Wait so that
// no zombie stays. Both output streams go to one file in scratch, which therefore must not be the
// directory whose entries a test compares.
pid_t Start(const std::vector<std::string>& args, const std::string& scratch) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string out = scratch + "/bg-stdout.txt";
    freopen(out.c_str(), "w", stdout);
    freopen(out.c_str(), "a", stderr);
    std::vector<char*> argv{const_cast<char*>(TV_TOOL_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(TV_TOOL_PATH, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream flushing the child
    // inherited from the test process, and 127 then fails the caller's check for status 0.
    _exit(127);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  // An exit status is at most 255, so adding 1000 keeps death by a signal apart from it: SIGKILL,
  // signal 9, gives 1009.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

class FileSituations : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(TV_TEST_SCRATCH) / (std::string("FileSituations.") +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // A read-only directory left behind would stop the next run's cleanup.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      // fs::permissions follows links, so links to directories are skipped and only real
      // directories under root_ are changed.
      if (entry.is_directory() && !entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
  }
  ToolRun Run(const std::vector<std::string>& args) { return RunProgram(TV_TOOL_PATH, args, {}, root_.string()); }
  fs::path root_;
};

TEST_F(FileSituations, EveryWritingCommandLeavesTheTargetCompleteOrAsItWas) {
  // A damaged log for recover: a generated one cut in a record.
  const std::string generated = (root_ / "generated.txt").string();
  ASSERT_EQ(Run({"simulate", "--log", "--days", "2", "--out", generated}).status, 0);
  const std::string damaged = (root_ / "damaged.txt").string();
  WriteFile(damaged, ReadFile(generated).substr(0, 40000));

  struct Command {
    std::string name;
    std::vector<std::string> args;  // TARGET stands for the file written
    std::vector<std::string> longArgs;  // a run long enough to be killed in the middle
  };
  const std::vector<Command> commands = {
      {"simulate", {"simulate", "--days", "2", "--out", "TARGET"},
       {"simulate", "--days", "30", "--scale", "10", "--out", "TARGET"}},
      {"recover", {"recover", damaged, "--out", "TARGET"}, {}},
      {"device save", {"device", "save", "--out", "TARGET"}, {}},
      {"report", {"report", generated, "--format", "json", "--out", "TARGET"}, {}},
  };
  const std::string old = "the user's own file\n";
  const bool root = geteuid() == 0;
  // Counts on across the commands, so the same situation gets a new directory each time:
  // case0-new-file for simulate and, when not root, case12-new-file for recover.
  int row = 0;

  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    // One plain run into a new file gives the bytes that the later situations are compared with,
    // so the output must be the same from run to run and must not depend on the target's name.
    const fs::path fresh = root_ / "expected.txt";
    fs::remove(fresh);
    ASSERT_EQ(Run(With(command.args, fresh.string())).status, 0);
    const std::string expected = ReadFile(fresh);
    ASSERT_FALSE(expected.empty());
    fs::remove(fresh);

    // Each situation in a directory named after it, so a failure's paths say which.
    const auto situation = [&](std::string what) {
      for (char& c : what) c = c == ' ' ? '-' : c;
      const fs::path dir = root_ / ("case" + std::to_string(row++) + "-" + what);
      fs::create_directories(dir);
      return dir;
    };
    const auto noTemporaries = [&](const fs::path& dir, const std::set<std::string>& names) {
      EXPECT_EQ(Entries(dir), names) << dir;
    };

    {  // a new file
      SCOPED_TRACE("new file");
      const fs::path dir = situation("new file");
      const ToolRun run = Run(With(command.args, (dir / "out.txt").string()));
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ReadFile(dir / "out.txt"), expected);
      noTemporaries(dir, {"out.txt"});
    }
    {  // an existing file keeps its permissions
      SCOPED_TRACE("existing file");
      const fs::path dir = situation("existing file");
      WriteFile(dir / "out.txt", old);
      // Mode 0640 is not what a newly created file usually gets: with a umask of 022 that would be
      // 0644. A tool that puts a new file in the old one's place must carry the mode over.
      fs::permissions(dir / "out.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      const ToolRun run = Run(With(command.args, (dir / "out.txt").string()));
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ReadFile(dir / "out.txt"), expected);
      EXPECT_EQ(fs::status(dir / "out.txt").permissions(),
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      noTemporaries(dir, {"out.txt"});
    }
    for (const bool dangling : {false, true}) {  // a link stays a link; its target is written
      SCOPED_TRACE(dangling ? "dangling symlink" : "symlink");
      const fs::path dir = situation(dangling ? "dangling symlink" : "symlink");
      fs::create_directories(dir / "elsewhere");
      if (!dangling) WriteFile(dir / "elsewhere" / "real.txt", old);
      // The link's text is relative and is resolved from the directory that holds the link. In the
      // dangling case elsewhere exists but real.txt does not, so the tool has to create it through
      // the link.
      fs::create_symlink("elsewhere/real.txt", dir / "link.txt");
      const ToolRun run = Run(With(command.args, (dir / "link.txt").string()));
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
      EXPECT_EQ(ReadFile(dir / "elsewhere" / "real.txt"), expected);
      noTemporaries(dir, {"elsewhere", "link.txt"});
      noTemporaries(dir / "elsewhere", {"real.txt"});
    }
    {  // a FIFO is written into, and stays a FIFO
      SCOPED_TRACE("FIFO");
      const fs::path dir = situation("FIFO");
      ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
      std::string received;
      // Opening a FIFO blocks until both ends are open, so the reader needs its own thread while
      // Run waits for the tool. The join must come before received is read, or the two threads
      // would race for it.
      std::thread reader([&] { received = ReadFile(dir / "fifo"); });
      const ToolRun run = Run(With(command.args, (dir / "fifo").string()));
      reader.join();
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(received, expected);
      EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
      noTemporaries(dir, {"fifo"});
    }
    {  // standard output
      const ToolRun run = Run(With(command.args, "-"));
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, expected);
    }
    {  // a device that fails every write is reported, and is still there
      // /dev/full fails writes with ENOSPC. Renaming a finished file over the target would swap
      // the device for a regular file, hence the last check.
      const ToolRun run = Run(With(command.args, "/dev/full"));
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "tellvar: cannot write /dev/full: No space left on device\n");
      EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
    {  // a directory is refused and left alone
      SCOPED_TRACE("directory");
      const fs::path dir = situation("directory");
      fs::create_directories(dir / "sub");
      const ToolRun run = Run(With(command.args, (dir / "sub").string()));
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "tellvar: cannot write " + (dir / "sub").string() + ": it is a directory\n");
      noTemporaries(dir / "sub", {});
    }
    {  // a missing directory: nothing is created
      SCOPED_TRACE("missing directory");
      const fs::path dir = situation("missing directory");
      const ToolRun run = Run(With(command.args, (dir / "no" / "out.txt").string()));
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "tellvar: cannot write " + (dir / "no" / "out.txt").string() +
                             ": No such file or directory\n");
      noTemporaries(dir, {});
    }
    if (!root) {  // a read-only directory (the superuser writes anyway)
      SCOPED_TRACE("read-only directory");
      const fs::path dir = situation("read-only directory");
      WriteFile(dir / "out.txt", old);
      // The directory can still be listed, but no entry can be created or renamed in it. out.txt
      // itself stays writable, so the expected refusal also rules out falling back to overwriting
      // it in place.
      fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
      const ToolRun run = Run(With(command.args, (dir / "out.txt").string()));
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "tellvar: cannot write " + (dir / "out.txt").string() + ": Permission denied\n");
      fs::permissions(dir, fs::perms::owner_all);
      EXPECT_EQ(ReadFile(dir / "out.txt"), old);
      noTemporaries(dir, {"out.txt"});
    }
    if (!root) {  // a file its owner made read-only is not replaced behind its back
      SCOPED_TRACE("read-only file");
      const fs::path dir = situation("read-only file");
      WriteFile(dir / "out.txt", old);
      // The reverse of the case above: the directory allows a rename over out.txt whatever the
      // mode of the file, so the tool has to look at the file's own permission to refuse.
      fs::permissions(dir / "out.txt", fs::perms::owner_read);
      const ToolRun run = Run(With(command.args, (dir / "out.txt").string()));
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "tellvar: cannot write " + (dir / "out.txt").string() + ": Permission denied\n");
      EXPECT_EQ(ReadFile(dir / "out.txt"), old);
      noTemporaries(dir, {"out.txt"});
    }
    {  // a full disk: a file size limit below the output
      SCOPED_TRACE("full disk");
      const fs::path dir = situation("full disk");
      WriteFile(dir / "out.txt", old);
      // After -c and the script, sh takes the next argument as $0 and the rest as $@, so paths
      // need no quoting, and exec leaves the tool's own status. The limit counts blocks of 512 or,
      // in some shells, 1024 bytes: 16 of them are 8 or 16 KiB, and the assertion below asks for
      // more output than either.
      std::vector<std::string> args = {"-c", "ulimit -f 16 && exec \"$0\" \"$@\"", TV_TOOL_PATH};
      for (const std::string& arg : With(command.args, (dir / "out.txt").string())) args.push_back(arg);
      ASSERT_GT(expected.size(), 16u * 1024);
      const ToolRun run = RunProgram("/bin/sh", args, {}, root_.string());
      // Passing the limit also raises SIGXFSZ, whose default action kills the process, so status 1
      // with a message needs the tool to outlive that signal.
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "tellvar: cannot write " + (dir / "out.txt").string() + ": File too large\n");
      EXPECT_EQ(ReadFile(dir / "out.txt"), old);
      noTemporaries(dir, {"out.txt"});
    }
    {  // two writers at once: one complete file, never a mix
      SCOPED_TRACE("concurrent writers");
      const fs::path dir = situation("concurrent writers");
      WriteFile(dir / "out.txt", old);
      // The parent of dir takes bg-stdout.txt, which keeps it out of the entries compared below.
      // Both runs produce the same bytes, so the expected result does not depend on which ends
      // last.
      const pid_t a = Start(With(command.args, (dir / "out.txt").string()), dir.string() + "/..");
      const pid_t b = Start(With(command.args, (dir / "out.txt").string()), dir.string() + "/..");
      EXPECT_EQ(Wait(a), 0);
      EXPECT_EQ(Wait(b), 0);
      EXPECT_EQ(ReadFile(dir / "out.txt"), expected);
      noTemporaries(dir, {"out.txt"});
    }
    if (!command.longArgs.empty()) {  // killed in the middle: as it was, nothing left
      SCOPED_TRACE("SIGKILL");
      const fs::path dir = situation("SIGKILL");
      WriteFile(dir / "out.txt", old);
      const pid_t child = Start(With(command.longArgs, (dir / "out.txt").string()), dir.string() + "/..");
      // Let it get into its writing; whenever the kill lands, the rule holds.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // The child has not been waited for, so its pid cannot have been reused even if it has
      // already finished; the signal then has no effect and Wait gives the tool's own exit status.
      kill(child, SIGKILL);
      const int status = Wait(child);
      const std::string after = ReadFile(dir / "out.txt");
      // The long run's output is not the one in expected, so a run that finished in time is only
      // checked for having replaced old. A killed process cannot clean up after itself, so the
      // entry check below also catches a temporary file that is removed only on exit.
      if (status == 1000 + SIGKILL) {
        EXPECT_EQ(after, old);
      } else {
        EXPECT_EQ(status, 0);
        EXPECT_NE(after, old);
      }
      noTemporaries(dir, {"out.txt"});
    }
  }
}

// --- input ------------------------------------------------------------------

TEST_F(FileSituations, LogsFromPipesFifosAndStandardInputReportAsTheFile) {
  const std::string log = (root_ / "log.txt").string();
  ASSERT_EQ(Run({"simulate", "--log", "--days", "2", "--out", log}).status, 0);
  const ToolRun plain = Run({"report", log, "--format", "csv", "--table", "trips"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string tool = TV_TOOL_PATH;
  const std::string fifo = (root_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string table = " --format csv --table trips";
  // The status of each line is the tool's: it comes last in the pipelines, and in the FIFO line
  // only cat goes to the background. Only the second line, which redirects a regular file, gives
  // the tool an input it can seek in.
  for (const std::string& shell : {
           "cat '" + log + "' | '" + tool + "' report -" + table,
           "'" + tool + "' report /dev/stdin" + table + " < '" + log + "'",
           "cat '" + log + "' | '" + tool + "' report /dev/stdin" + table,
           "cat '" + log + "' > '" + fifo + "' & '" + tool + "' report '" + fifo + "'" + table,
       }) {
    const ToolRun run = RunProgram("/bin/sh", {"-c", shell}, {}, root_.string());
    EXPECT_EQ(run.status, 0) << shell << ": " << run.err;
    EXPECT_EQ(run.out, plain.out) << shell;
  }
  // A damaged stream is named as such; no temporary copy stays behind.
  const ToolRun damaged = RunProgram("/bin/sh", {"-c", "printf 'hello\\n' | '" + tool + "' report -"}, {}, root_.string());
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.err,
            "tellvar: standard input is not hexadecimal text: no line holds bytes after an address and a colon "
            "(\"00000000: 54 56 4C 47 ...\")\n");
}

}  // namespace
