/*
 * Exercises the file replacement functions on Windows with real files in a temporary folder,
 * checking what each call returns and what is left on disk. Each test makes its own TempDir, so
 * the tests share no files. Names go to the functions as Windows-1252 bytes, and WideName converts
 * them where a test calls the Windows API itself to set up or inspect a file. The disk event
 * recorder outlives a single call, so the test that sets it also clears it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "base/wide_names.h"
#include "platform/durability.h"
#include "platform/file_replace.h"
#include "tests/support/temp_dir.h"

namespace ovl::platform {
namespace {

// Names are Windows-1252 bytes: each one is stored as its own Unicode character and found again by it.
constexpr const char* kAccented = "\xC9t\xE9 \x80\x9C.txt";

TEST(FileReplaceWinTest, ReplacesByWindows1252NamesInBinaryMode) {
  test::TempDir dir;
  const std::string path = dir.Path() + kAccented;
  // The explicit length of 8 keeps the zero byte and the c after it. Text mode would alter the
  // line ends or stop reading at 0x1A.
  const std::string bytes = std::string("a\r\nb\x1A\n\0c", 8);
  ASSERT_TRUE(WriteFileReplacing(path, "old"));
  ASSERT_TRUE(WriteFileReplacing(path, bytes));
  EXPECT_EQ(dir.Read(kAccented), bytes);
  // Stored under its Unicode name, as the system's own programs see it.
  EXPECT_NE(GetFileAttributesW((WideName(dir.Path()) + L"\u00C9t\u00E9 \u20AC\u0153.txt").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ListRegularFiles(dir.Path()), std::vector<std::string>{kAccented});
  // The lookup ignores case beyond ASCII too: 0xE9 finds the stored 0xC9. A name with no match
  // comes back as it was given.
  EXPECT_EQ(ResolveExistingName(dir.Path(), "\xE9t\xE9 \x80\x9C.TXT"), kAccented);
  EXPECT_EQ(ResolveExistingName(dir.Path(), "other.txt"), "other.txt");
}

TEST(FileReplaceWinTest, LeavesReadOnlyFilesAndFoldersAlone) {
  test::TempDir dir;
  const std::string locked = dir.Write("locked.txt", "keep");
  ASSERT_TRUE(SetFileAttributesW(WideName(locked).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WriteFileReplacing(locked, "new"));
  const std::string received = dir.Write("received.tmp", "new");
  // A refused move must leave its source in place, so the received content is not lost.
  EXPECT_FALSE(MoveFileReplacing(received, locked));
  EXPECT_EQ(dir.Read("locked.txt"), "keep");
  EXPECT_EQ(dir.Read("received.tmp"), "new");
  dir.Write("folder/inside", "x");
  EXPECT_FALSE(WriteFileReplacing(dir.Path() + "folder", "new"));
  // DeleteFileW refuses a read-only file, so the attribute is cleared before dir goes out of
  // scope.
  SetFileAttributesW(WideName(locked).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ListRegularFiles(dir.Path()), (std::vector<std::string>{"locked.txt", "received.tmp"}));
}

// An antivirus or an indexer opens a new file to look at it, without letting it be renamed: the replacement
// waits for it briefly instead of failing.
TEST(FileReplaceWinTest, WaitsForAFileHeldOpenForAMoment) {
  test::TempDir dir;
  const std::string target = dir.Write("Ondaleo.ini", "old");
  const std::string received = dir.Write("received.tmp", "new");
  // Without FILE_SHARE_DELETE, the target cannot be replaced until this handle is closed.
  const HANDLE held = CreateFileW(WideName(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    CloseHandle(held);
  });
  std::vector<DiskEvent> events;
  SetDiskEventRecorder([&events](DiskEvent event, const std::string&) { events.push_back(event); });
  const bool moved = MoveFileReplacing(received, target);
  SetDiskEventRecorder({});
  // No ASSERT may stand between the thread's start and this join: returning early would destroy a
  // joinable thread and end the program.
  release.join();
  EXPECT_TRUE(moved);
  EXPECT_EQ(dir.Read("Ondaleo.ini"), "new");
  EXPECT_FALSE(dir.Exists("received.tmp"));
  // Waiting adds no events: one successful move reports one Placed.
  EXPECT_EQ(events, std::vector<DiskEvent>{DiskEvent::Placed});
  EXPECT_TRUE(FlushFileSystems({dir.Path(), dir.Path() + "missing/"}));
}

TEST(FileReplaceWinTest, FreshAndContinuedFilesAndStaleTemporaryFiles) {
  test::TempDir dir;
  std::FILE* fresh = CreateFreshFile(dir.Path() + "temp.tmp");
  ASSERT_NE(fresh, nullptr);
  std::fputs("ab\n", fresh);
  std::fclose(fresh);
  // The file holds 3 bytes, so continuing from 2 is refused and from 3 accepted.
  EXPECT_EQ(OpenToContinue(dir.Path() + "temp.tmp", 2), nullptr);
  std::FILE* continued = OpenToContinue(dir.Path() + "temp.tmp", 3);
  ASSERT_NE(continued, nullptr);
  std::fputs("c\n", continued);
  std::fclose(continued);
  EXPECT_EQ(dir.Read("temp.tmp"), "ab\nc\n");                   // binary: no CR added
  std::FILE* again = CreateFreshFile(dir.Path() + "temp.tmp");  // an old download is replaced by a new file
  ASSERT_NE(again, nullptr);
  std::fputs("z", again);
  std::fclose(again);
  EXPECT_EQ(dir.Read("temp.tmp"), "z");
  dir.Write("folder/inside", "kept");
  EXPECT_EQ(CreateFreshFile(dir.Path() + "folder"), nullptr);
  EXPECT_EQ(dir.Read("folder/inside"), "kept");
  dir.Write(".ovlupdate-tmp.haut.htm.a1B2c3", "left by a kill");
  dir.Write(".haut.htm.a1B2c3", "a user's own");
  // Only the name with the .ovlupdate-tmp. prefix is removed and counted.
  EXPECT_EQ(RemoveStaleReplacementFiles(dir.Path()), 1);
  EXPECT_EQ(ListRegularFiles(dir.Path()), (std::vector<std::string>{".haut.htm.a1B2c3", "temp.tmp"}));
  EXPECT_TRUE(RemoveFile(dir.Path() + "temp.tmp"));
  // Removing a file that is already gone counts as success.
  EXPECT_TRUE(RemoveFile(dir.Path() + "temp.tmp"));
}

}  // namespace
}  // namespace ovl::platform
