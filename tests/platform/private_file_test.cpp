/*
 * Checks in a real folder that WriteNewPrivateFile stores the exact bytes it is given with mode
 * 0600, and that it refuses a path already taken, even by a link. A refusal must carry both a
 * fault and a nonzero error, and must leave the folder as it was.
 */
#include "platform/private_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace ovl::platform {
namespace {

TEST(PrivateFileTest, ANewFileIsWrittenWholeForItsOwnerOnly) {
  test::TempDir dir;
  // Even with a umask that would let others read: the mode is the file's own.
  const mode_t previous = ::umask(0);
  // The length 4 is spelled out because a plain literal would end at its zero byte and keep only
  // "a".
  const PrivateFileWriting writing = WriteNewPrivateFile(dir.Path() + "cle.pem", std::string("a\0b\n", 4));
  ::umask(previous);
  ASSERT_EQ(writing.fault, PrivateFileFault::kNone) << writing.error;
  EXPECT_EQ(dir.Read("cle.pem"), std::string("a\0b\n", 4));
  struct stat status {};
  ASSERT_EQ(::stat((dir.Path() + "cle.pem").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(PrivateFileTest, NothingIsEverReplacedOrWrittenThroughALink) {
  test::TempDir dir;
  dir.Write("existante.pem", "ancienne");
  // The link's target does not exist, so a write that followed the link would create ailleurs.pem,
  // which the last checks would see.
  std::filesystem::create_symlink(dir.Path() + "ailleurs.pem", dir.Path() + "lien.pem");
  const struct {
    const char* name;
    PrivateFileFault fault;
  } cases[] = {
      {"existante.pem", PrivateFileFault::kExists},
      {"lien.pem", PrivateFileFault::kExists},
      {"absent/cle.pem", PrivateFileFault::kCreate},
  };
  for (const auto& c : cases) {
    const PrivateFileWriting writing = WriteNewPrivateFile(dir.Path() + c.name, "nouvelle");
    EXPECT_EQ(writing.fault, c.fault) << c.name;
    EXPECT_NE(writing.error, 0) << c.name;
  }
  EXPECT_EQ(dir.Read("existante.pem"), "ancienne");
  EXPECT_FALSE(dir.Exists("ailleurs.pem"));
  EXPECT_FALSE(dir.Exists("absent"));
}

}  // namespace
}  // namespace ovl::platform
