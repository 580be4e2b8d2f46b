/*
 * Checks that a folder lock excludes other holders, in the same process and in another, for as
 * long as the returned object lives. A forked child plays the second program and answers through
 * its exit status.
 */
#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace ovl::platform {
namespace {

namespace fs = std::filesystem;

// Whether another process could take the lock of `folder` right now.
bool OtherProcessAcquires(const std::string& folder) {
  const pid_t child = fork();
  if (child == 0) {
    // _exit ends the child at once, without the exit handlers and buffered output it inherited
    // from the test runner. Status 0 means the lock was taken.
    _exit(FolderLock::TryAcquire(folder) ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    ADD_FAILURE() << "the child process did not end normally";
    return false;
  }
  return WEXITSTATUS(status) == 0;
}

class FolderLockTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // Initialised from dir_, so it must stay declared after it.
  std::string folder_ = dir_.Path();
};

TEST_F(FolderLockTest, SecondRunOfTheSameFolderGivesWayWhileTheFirstHoldsIt) {
  auto first = FolderLock::TryAcquire(folder_);
  ASSERT_NE(first, nullptr);

  EXPECT_FALSE(OtherProcessAcquires(folder_));
  // Each acquisition opens the folder anew, so a second one in the same process conflicts too.
  EXPECT_EQ(FolderLock::TryAcquire(folder_), nullptr);
  EXPECT_TRUE(fs::is_empty(folder_)) << "the lock must leave no file in the software folder";

  // Destroying the object releases the lock, after which both the child and this process can take
  // it.
  first.reset();
  EXPECT_TRUE(OtherProcessAcquires(folder_));
  EXPECT_NE(FolderLock::TryAcquire(folder_), nullptr);
}

TEST_F(FolderLockTest, OtherFoldersAreIndependent) {
  const std::string other = folder_ + "/other";
  fs::create_directory(other);
  auto first = FolderLock::TryAcquire(folder_);
  ASSERT_NE(first, nullptr);
  // The other folder lies inside the locked one, so a lock does not extend to subfolders.
  EXPECT_TRUE(OtherProcessAcquires(other));
}

TEST_F(FolderLockTest, MissingFolderCannotBeLocked) {
  EXPECT_EQ(FolderLock::TryAcquire(folder_ + "/missing"), nullptr);
}

}  // namespace
}  // namespace ovl::platform
