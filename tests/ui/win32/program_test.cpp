// ovlupdate.exe itself with its dialogs, driven from this process by window messages as a person would: the
// update dialog comes with its title, an item ticked and "Télécharger >" install it, Escape cancels.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <future>

#include "app/exit_status.h"
#include "base/wide_names.h"
#include "tests/support/run_program.h"
#include "tests/support/update_site.h"
#include "tests/ui/win32/dialog_driver.h"
#include "ui/texts.h"
#include "ui/win32/control_ids.h"

namespace ovl {
namespace {

using namespace test;

std::future<ProgramResult> StartProgram(const UpdateSite& site) {
  return std::async(std::launch::async, [dir = site.SoftwareDir()] {
    return RunProgram(BuiltProgram("ovlupdate"), {"--dir", dir}, {}, 120);
  });
}

// The update dialog, not the checking window that bears the same caption while the servers are asked.
HWND WaitForUpdateDialog() {
  HWND dialog = nullptr;
  WaitUntil([&] {
    dialog = FindWindowW(L"#32770", WideName(texts::kUpdateCaption).c_str());
    return dialog != nullptr && GetDlgItem(dialog, OVL_TREE) != nullptr && IsWindowVisible(dialog);
  });
  return dialog != nullptr && GetDlgItem(dialog, OVL_TREE) != nullptr ? dialog : nullptr;
}

TEST(ProgramDialogs, TickingAnItemAndDownloadingInstallsIt) {
  UpdateSite site;
  std::future<ProgramResult> program = StartProgram(site);
  const HWND dialog = WaitForUpdateDialog();
  ASSERT_NE(dialog, nullptr);
  // The tree's first item is selected: Space ticks it, as from the keyboard.
  const HWND tree = GetDlgItem(dialog, OVL_TREE);
  PostMessageW(tree, WM_KEYDOWN, VK_SPACE, 0);
  PostMessageW(tree, WM_KEYUP, VK_SPACE, 0);
  EXPECT_TRUE(WaitUntil([&] { return Text(dialog, OVL_COUNT) == "1"; })) << Text(dialog, OVL_COUNT);
  Press(dialog, OVL_DOWNLOAD);
  EXPECT_TRUE(WaitUntil([&] { return Text(dialog, OVL_DOWNLOAD) == texts::kFinishButton; }))
      << Text(dialog, OVL_DOWNLOAD) << " / " << Text(dialog, OVL_STATUS);
  EXPECT_EQ(Text(dialog, OVL_STATUS), texts::kFinished);
  Press(dialog, OVL_DOWNLOAD);
  const ProgramResult result = program.get();
  EXPECT_EQ(result.status, kExitOk) << result.err;
  // The first item, the software: its file in place, its version recorded.
  EXPECT_EQ(site.Local().Read("app/notes.txt"), "ligne 1\r\nligne 2\r\n");
  EXPECT_NE(site.Local().Read("app/versions.txt").find("Version=2.2"), std::string::npos);
}

TEST(ProgramDialogs, EscapeCancels) {
  UpdateSite site;
  std::future<ProgramResult> program = StartProgram(site);
  const HWND dialog = WaitForUpdateDialog();
  ASSERT_NE(dialog, nullptr);
  PostMessageW(GetDlgItem(dialog, OVL_TREE), WM_KEYDOWN, VK_ESCAPE, 0);
  const ProgramResult result = program.get();
  EXPECT_EQ(result.status, kExitCancelled) << result.err;
  EXPECT_FALSE(site.Local().Exists("app/notes.txt"));
}

}  // namespace
}  // namespace ovl
