#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/paths.h"
#include "base/wide_names.h"
#include "platform/durability.h"
#include "platform/file_replace.h"
#include "platform/file_system.h"
#include "tests/support/temp_dir.h"

namespace ovl::platform {
namespace {

// Files received, staged and installed as a run does: each one is flushed in the background from the moment
// it is staged, its flush follows it when it is installed, and nothing is held open once the barrier has
// passed (the staging folder then goes whole).
TEST(PendingFlushesWin, StagedFilesInstalledAndTheirFolderRemoved) {
  test::TempDir dir;
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i) + ".bin";
    const std::string received =
        dir.Write("partial/" + name, std::string(4096, static_cast<char>('a' + i % 26)));
    ASSERT_TRUE(CreateFolders(dir.Path() + "staged/"));
    ASSERT_TRUE(MoveFileReplacing(received, dir.Path() + "staged/" + name));
  }
  EXPECT_TRUE(FlushFileSystems({dir.Path()}));
  ASSERT_TRUE(CreateFolders(dir.Path() + "installed/"));
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i) + ".bin";
    ASSERT_TRUE(MoveFileReplacing(dir.Path() + "staged/" + name, dir.Path() + "installed/" + name)) << name;
  }
  EXPECT_TRUE(FlushFileSystems({dir.Path()}));
  EXPECT_EQ(dir.Read("installed/f7.bin"), std::string(4096, 'h'));
  EXPECT_TRUE(RemoveAll(dir.Path() + "staged"));
  EXPECT_FALSE(PathExists(dir.Path() + "staged"));
}

// A placed file that cannot be flushed (held by another program that lets no one write it) fails the
// barrier, however long the rest took; the next barrier flushes it once it is free.
TEST(PendingFlushesWin, AFileThatCannotBeFlushedFailsTheBarrierUntilItCanBe) {
  test::TempDir dir;
  const std::string received = dir.Write("received.tmp", "new");
  const HANDLE held = CreateFileW(WideName(received).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const bool moved = MoveFileReplacing(received, dir.Path() + "Ondaleo.ini");
  const bool flushedWhileHeld = FlushFileSystems({dir.Path()});
  CloseHandle(held);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(flushedWhileHeld);
  EXPECT_TRUE(FlushFileSystems({dir.Path()}));
  EXPECT_EQ(dir.Read("Ondaleo.ini"), "new");
}

// What an earlier run left staged may never have been flushed (that run may have ended before its flushes):
// the barrier that comes before the install journal naming it flushes it too, and fails while it cannot.
TEST(PendingFlushesWin, WhatAnEarlierRunStagedIsFlushedByTheBarrier) {
  test::TempDir dir;
  const std::string staged = dir.Write(std::string(kStagingFolder) + "soft/Ondaleo.exe", "staged before");
  const HANDLE held = CreateFileW(WideName(staged).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const bool flushedWhileHeld = FlushFileSystems({dir.Path()});
  CloseHandle(held);
  EXPECT_FALSE(flushedWhileHeld);
  EXPECT_TRUE(FlushFileSystems({dir.Path()}));
}

}  // namespace
}  // namespace ovl::platform
