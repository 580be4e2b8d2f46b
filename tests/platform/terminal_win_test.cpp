#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/terminal.h"
#include "tests/support/temp_dir.h"

namespace ovl::platform {
namespace {

// Standard output leaves the program when the front end flushes it, never a byte at a time (a system call
// for each byte, and UTF-8 characters cut in two on a console).
TEST(TerminalWin, StandardOutputReachesTheSystemWhenFlushed) {
  const test::TempDir dir;
  const std::string file = dir.Path() + "out.txt";
  const std::string line =
      "T\xC3\xA9l\xC3\xA9"
      "chargement : f500.bin";
  std::fflush(stdout);
  const int saved = _dup(_fileno(stdout));
  const int redirected = _open(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IWRITE);
  ASSERT_GE(saved, 0);
  ASSERT_GE(redirected, 0);
  ASSERT_EQ(_dup2(redirected, _fileno(stdout)), 0);
  _close(redirected);
  // As the C runtime leaves it on a console or a device (the bench's /dev/null).
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  PrepareTerminal();
  std::fputs(line.c_str(), stdout);
  const std::optional<std::uint64_t> beforeFlush = RegularFileSize(file, Links::NotFollowed);
  std::fflush(stdout);
  const std::optional<std::uint64_t> afterFlush = RegularFileSize(file, Links::NotFollowed);

  _dup2(saved, _fileno(stdout));
  _close(saved);
  EXPECT_EQ(beforeFlush, 0u);
  EXPECT_EQ(afterFlush, line.size());
}

}  // namespace
}  // namespace ovl::platform
