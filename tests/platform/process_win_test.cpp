/*
 * Checks the Windows side of the process, folder lock and window functions on the real system.
 * Names go in and come back as Windows-1252 bytes with forward slashes, while the system calls
 * made here directly use wide strings. A batch file serves as the started program and a window
 * made by the test as the one to find, so nothing has to be installed.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "base/text_utils.h"
#include "base/wide_names.h"
#include "platform/folder_lock.h"
#include "platform/process.h"
#include "platform/windows.h"
#include "tests/support/temp_dir.h"

namespace ovl::platform {
namespace {

TEST(ProcessWinTest, SystemNameAndFoldersByWindows1252Names) {
  EXPECT_TRUE(std::regex_match(OperatingSystemName(), std::regex("Windows [0-9]+\\.[0-9]+")))
      << OperatingSystemName();
  test::TempDir dir;
  // In Windows-1252 the bytes C9 and E9 are accented letters; they are not valid UTF-8 here, so a
  // conversion with the wrong code page would miss the folder.
  dir.Write("\xC9t\xE9/file", "x");
  const std::string before = CurrentDirectory();
  ASSERT_TRUE(ChangeDirectory(dir.Path() + "\xC9t\xE9"));
  const std::string now = CurrentDirectory();
  EXPECT_TRUE(now.ends_with("/\xC9t\xE9")) << now;
  EXPECT_EQ(now.find('\\'), std::string::npos) << now;
  // A relative name opens only if the working folder really moved, whatever CurrentDirectory
  // reports.
  EXPECT_EQ(ReadWholeFile("file"), "x");
  // Windows does not delete a folder that is a process's current one, so the test steps out of it
  // before dir ends.
  EXPECT_TRUE(ChangeDirectory(before));
  EXPECT_FALSE(ChangeDirectory(dir.Path() + "missing"));
}

// The main program is started with its parameter as one argument, in its folder; a batch file stands in.
TEST(ProcessWinTest, StartsAProgramWithItsParameterInItsFolder) {
  test::TempDir dir;
  const std::string folder = dir.Path() + "soft dir/";
  // %~1 is the first argument without surrounding quotes, and cd without arguments prints the
  // current folder. The final move lets started.log appear only once both lines are in it.
  dir.Write("soft dir/Ondaleo.cmd",
            "@echo arg=%~1> started.part\r\n@cd>> started.part\r\n@move started.part started.log >nul\r\n");
  ASSERT_TRUE(StartProgram(folder + "Ondaleo.cmd", "-stop", folder));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!dir.Exists("soft dir/started.log") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string log = dir.Read("soft dir/started.log");
  EXPECT_TRUE(log.starts_with("arg=-stop\r\n")) << log;
  EXPECT_NE(LowerAnsi(log).find("soft dir"), std::string::npos) << log;
  EXPECT_FALSE(StartProgram(folder + "missing.exe", "", folder));
}

TEST(FolderLockWinTest, OneRunPerFolderWhateverItsSpelling) {
  test::TempDir dir;
  dir.Write("Soft/file", "x");
  auto first = FolderLock::TryAcquire(dir.Path() + "Soft");
  ASSERT_NE(first, nullptr);
  // As long as first is held, neither another letter case nor a trailing slash yields a second
  // lock on the folder.
  EXPECT_EQ(FolderLock::TryAcquire(dir.Path() + "soft/"), nullptr);
  EXPECT_EQ(FolderLock::TryAcquire(dir.Path() + "Soft"), nullptr);
  dir.Write("Other/file", "x");
  // This lock is a temporary and ends with the statement; it shows that first blocks its own
  // folder alone.
  EXPECT_NE(FolderLock::TryAcquire(dir.Path() + "Other"), nullptr);
  EXPECT_EQ(FolderLock::TryAcquire(dir.Path() + "missing"), nullptr);
  EXPECT_EQ(FolderLock::TryAcquire(dir.Path() + "Soft/file"), nullptr);
  // Giving up the lock must free the folder at once, again under another spelling.
  first.reset();
  EXPECT_NE(FolderLock::TryAcquire(dir.Path() + "soft"), nullptr);
}

// The main program's window, found by its class and title as another program of the desktop would be.
TEST(WindowsWinTest, FindsAWindowByTitleAndClass) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"OVLTestClass";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  const HWND window = CreateWindowExW(0, L"OVLTestClass", L"Ondaleo \u00E9t\u00E9", WS_OVERLAPPEDWINDOW, 0, 0,
                                      100, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(WindowExists("Ondaleo \xE9t\xE9", "OVLTestClass"));
  EXPECT_TRUE(WindowExists("Ondaleo \xE9t\xE9"));
  EXPECT_FALSE(WindowExists("Ondaleo \xE9t\xE9", "OtherClass"));
  EXPECT_FALSE(WindowExists("Ondaleo"));
  EXPECT_TRUE(BringWindowToFront("Ondaleo \xE9t\xE9"));
  DestroyWindow(window);
  EXPECT_FALSE(WindowExists("Ondaleo \xE9t\xE9", "OVLTestClass"));
  EXPECT_FALSE(BringWindowToFront("Ondaleo \xE9t\xE9"));
}

}  // namespace
}  // namespace ovl::platform
