/*
 * Exercises the process functions against the real Linux system. The StartProgram tests share a
 * fixture that writes a small shell script; started as the program, it logs its arguments and
 * folder, and the test polls for that log because the program runs on its own after the call
 * returns. Other tests look in /proc for ended children that were not reaped, match the system
 * name, and move the working folder of the test process itself.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ovl::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string, not an error. ZombieChildren and WaitForLog
// rely on this: a process may vanish during the scan, and a log may never come.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Zombie children of this process, from /proc/<pid>/stat ("pid (name) state ppid ...").
int ZombieChildren() {
  int zombies = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string stat = ReadFile(entry.path() / "stat");
    // The name may itself hold a parenthesis, so the last one is taken: "12 (a) b) Z 7" leaves " Z
    // 7", that is state Z and parent 7. Entries of /proc that are not processes and have no stat
    // file give no parenthesis and are skipped.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
      continue;
    }
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    fields >> state >> parent;
    if (parent == getpid() && state == 'Z') {
      ++zombies;
    }
  }
  return zombies;
}

class StartProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script prints its folder with pwd -P, which resolves links. The root must be resolved
    // too, or the expected cwd line would differ when the temporary folder lies behind a link.
    root_ = fs::canonical(dir_.Path());
    // The space in the name shows up any start that splits the path into words.
    workDir_ = root_ / "soft dir";
    fs::create_directory(workDir_);
    log_ = root_ / "started.log";
    program_ = workDir_ / "Ondaleo";
    // The program started records what it was given; it writes its log whole, then renames it into place.
    std::ofstream(program_) << "#!/bin/sh\n"
                               "log='"
                            << log_.string()
                            << "'\n"
                               "{ printf 'argc=%s\\n' \"$#\"\n"
                               "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
                               "  printf 'cwd=%s\\n' \"$(pwd -P)\"; } > \"$log.part\"\n"
                               "mv \"$log.part\" \"$log\"\n";
    // The stream above is a temporary, closed at the end of its statement, so the script is
    // complete on disk before it is made executable and started.
    fs::permissions(program_, fs::perms::owner_all);
  }

  // The log of the started program; empty when it did not appear within the bound.
  std::string WaitForLog() const {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!fs::exists(log_) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ReadFile(log_);
  }

  test::TempDir dir_;
  fs::path root_;
  fs::path workDir_;
  fs::path log_;
  fs::path program_;
};

TEST_F(StartProgramTest, ParameterArrivesAsOneUntouchedArgumentInTheWorkFolder) {
  struct Case {
    std::string parameter;
    std::vector<std::string> arguments;
  };
  // An empty parameter means no argument at all (argc=0), not one empty argument. The last case
  // must arrive whole, although a shell would split it and run its three touch commands.
  const std::vector<Case> cases = {
      {"-stop", {"-stop"}},
      {"", {}},
      {"-self_update", {"-self_update"}},
      {"a b; touch injected $(touch injected2) `touch injected3`",
       {"a b; touch injected $(touch injected2) `touch injected3`"}},
  };
  for (const Case& c : cases) {
    // A log left by the previous case would end the next wait at once, and the old text would be
    // compared.
    fs::remove(log_);
    ASSERT_TRUE(StartProgram(program_.string(), c.parameter, workDir_.string())) << c.parameter;

    std::string expected = "argc=" + std::to_string(c.arguments.size()) + "\n";
    for (const std::string& argument : c.arguments) {
      expected += "arg=" + argument + "\n";
    }
    expected += "cwd=" + workDir_.string() + "\n";
    EXPECT_EQ(WaitForLog(), expected) << c.parameter;
  }
  // A relative touch could have run in the program's folder or in that of the test, so both are
  // searched.
  for (const char* name : {"injected", "injected2", "injected3"}) {
    EXPECT_FALSE(fs::exists(workDir_ / name)) << name;
    EXPECT_FALSE(fs::exists(fs::current_path() / name)) << name;
  }
}

TEST_F(StartProgramTest, EndedProgramLeavesNoZombie) {
  ASSERT_TRUE(StartProgram(program_.string(), "-stop", workDir_.string()));
  ASSERT_FALSE(WaitForLog().empty());

  // The log appears before the script has exited, so the child may still be running or waiting to
  // be reaped here; hence a bounded wait rather than a single look.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (ZombieChildren() > 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(ZombieChildren(), 0);
}

TEST_F(StartProgramTest, ProgramThatCannotRunIsReported) {
  const fs::path notExecutable = workDir_ / "readme.txt";
  std::ofstream(notExecutable) << "text\n";

  EXPECT_FALSE(StartProgram((workDir_ / "missing").string(), "-stop", workDir_.string()));
  EXPECT_FALSE(StartProgram(notExecutable.string(), "-stop", workDir_.string()));
  // This program does run in the other tests, so here only the missing folder can make the start
  // fail.
  EXPECT_FALSE(StartProgram(program_.string(), "-stop", (root_ / "no such folder").string()));
  EXPECT_FALSE(fs::exists(log_));
}

TEST(OperatingSystemNameTest, IsSystemNameAndMajorMinorRelease) {
  // The whole name must match: "Linux 6.8" passes, "Linux 6.8.0" does not.
  EXPECT_TRUE(std::regex_match(OperatingSystemName(), std::regex("^Linux [0-9]+\\.[0-9]+$")))
      << OperatingSystemName();
}

// The software folder may lie deeper than the 259 characters a Windows path buffer holds.
TEST(CurrentDirectoryTest, FollowsChangeDirectoryAtAnyDepth) {
  const fs::path before = fs::current_path();
  const test::TempDir dir;
  const fs::path root = fs::canonical(dir.Path());
  fs::path deep = root;
  // Twelve names of 40 letters, each with its separator, add 12 * 41 = 492 characters to the root,
  // well past 259.
  for (int i = 0; i < 12; ++i) {
    deep /= std::string(40, static_cast<char>('a' + i));
  }
  fs::create_directories(deep);

  EXPECT_TRUE(ChangeDirectory(deep.string()));
  EXPECT_EQ(CurrentDirectory(), deep.string());
  EXPECT_FALSE(ChangeDirectory((root / "missing").string()));
  EXPECT_EQ(CurrentDirectory(), deep.string());

  // The working folder belongs to the whole process, so later tests would otherwise start in this
  // temporary one.
  ASSERT_TRUE(ChangeDirectory(before.string()));
}

}  // namespace
}  // namespace ovl::platform
