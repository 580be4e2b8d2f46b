// The update dialog driven through its controls, from another thread, as a person would: the offer, a whole
// run to "Terminer", a failure, a cancel, the empty choice, the about box, an unattended run.
#include "ui/win32/update_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/wide_names.h"
#include "tests/support/update_site.h"
#include "tests/ui/win32/dialog_driver.h"
#include "ui/progress_share.h"
#include "ui/texts.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/win32_front_end.h"

namespace ovl {
namespace {

using namespace test;

// Runs `act` on a thread of its own, as the person in front of the dialog; whatever happens to it, the dialog
// is closed afterwards, so that a failure never leaves the test waiting.
std::thread Person(std::function<void()> act) {
  return std::thread([act = std::move(act)] {
    act();
    if (HWND dialog = FindWindowW(L"#32770", WideName(texts::kUpdateCaption).c_str()))
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

HWND Tree(HWND dialog) {
  return GetDlgItem(dialog, OVL_TREE);
}

struct OfferCase {
  bool software;
  bool radioList;
  std::vector<std::string> items;
  const char* versionLine;
};

// Two items come unticked, a lone one ticked; the first item's notes show; the run's controls are hidden.
TEST(UpdateDialogOffer, ShowsTheItemsAsTheTemplateLaysThemOut) {
  const OfferCase cases[] = {
      {true, true, {"Ondaleo 2.2", "Liste des radios 2025.03"}, "Version 2.2 - 14/03/25"},
      {false, true, {"Liste des radios 2025.03"}, "Version 2025.03 - 16/03/25"},
  };
  for (const OfferCase& c : cases) {
    UpdateSite site;
    RunInputs inputs = site.Inputs();
    inputs.offer.softwareNewer = c.software;
    inputs.offer.radioListNewer = c.radioList;
    const win32::Look look;
    win32::UpdateWindow window(inputs, look, false);
    std::thread person = Person([&] {
      const HWND dialog = WaitForDialog(texts::kUpdateCaption);
      ASSERT_NE(dialog, nullptr);
      std::vector<std::string> items;
      for (HTREEITEM item : TreeItems(Tree(dialog))) {
        items.push_back(ItemText(Tree(dialog), item));
        EXPECT_EQ(Ticked(Tree(dialog), item), c.items.size() == 1);
      }
      EXPECT_EQ(items, c.items);
      EXPECT_EQ(Text(dialog, OVL_DOWNLOAD), texts::kDownloadButton);
      EXPECT_EQ(Text(dialog, IDCANCEL), texts::kCancelButton);
      EXPECT_EQ(Text(dialog, OVL_INSTRUCTION), texts::kInstruction);
      EXPECT_EQ(Text(dialog, OVL_COUNT), c.items.size() == 1 ? "1" : "0");
      EXPECT_EQ(Text(dialog, OVL_COUNT_LABEL), texts::kOneSelected);
      EXPECT_EQ(Text(dialog, OVL_VERSION_LINE), c.versionLine);
      EXPECT_FALSE(Text(dialog, OVL_NOTES).empty());
      for (const int hidden : {OVL_PROGRESS, OVL_STATUS, OVL_SERVER}) EXPECT_FALSE(Visible(dialog, hidden));
      // 247 x 175 dialog units, above other windows, with the about box at the end of the system menu.
      const SIZE size = ClientSizeInDialogUnits(dialog);
      EXPECT_EQ(size.cx, 247);
      EXPECT_EQ(size.cy, 175);
      EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
      const HMENU menu = GetSystemMenu(dialog, FALSE);
      wchar_t entry[64] = {};
      GetMenuStringW(menu, OVL_ABOUT_COMMAND, entry, 64, MF_BYCOMMAND);
      EXPECT_EQ(NarrowName(entry), texts::kAboutMenuEntry);
      Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(window.Run(), DialogEnd::Cancelled);
    person.join();
  }
}

// A click on a check box ticks it and counts it; the item ticked shows its notes.
TEST(UpdateDialogOffer, ClicksOnTheCheckBoxesAreCounted) {
  UpdateSite site;
  const win32::Look look;
  win32::UpdateWindow window(site.Inputs(), look, false);
  std::thread person = Person([&] {
    const HWND dialog = WaitForDialog(texts::kUpdateCaption);
    ASSERT_NE(dialog, nullptr);
    const std::vector<HTREEITEM> items = TreeItems(Tree(dialog));
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(ClickCheckBox(Tree(dialog), items[1]));
    EXPECT_TRUE(WaitUntil([&] { return Text(dialog, OVL_COUNT) == "1"; })) << Text(dialog, OVL_COUNT);
    EXPECT_TRUE(Ticked(Tree(dialog), items[1]));
    EXPECT_FALSE(Ticked(Tree(dialog), items[0]));
    EXPECT_EQ(Text(dialog, OVL_VERSION_LINE), "Version 2025.03 - 16/03/25");
    ASSERT_TRUE(ClickCheckBox(Tree(dialog), items[0]));
    EXPECT_TRUE(WaitUntil([&] { return Text(dialog, OVL_COUNT) == "2"; })) << Text(dialog, OVL_COUNT);
    EXPECT_EQ(Text(dialog, OVL_COUNT_LABEL), texts::kManySelected);
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(window.Run(), DialogEnd::Cancelled);
  person.join();
  EXPECT_FALSE(site.Installed());
}

// "Télécharger >" with nothing ticked: the notice, and the choice goes on.
TEST(UpdateDialogOffer, AnEmptyChoiceGetsItsNotice) {
  UpdateSite site;
  const win32::Look look;
  win32::UpdateWindow window(site.Inputs(), look, false);
  std::thread person = Person([&] {
    const HWND dialog = WaitForDialog(texts::kUpdateCaption);
    ASSERT_NE(dialog, nullptr);
    Press(dialog, OVL_DOWNLOAD);
    const HWND notice = WaitForDialog(texts::NoticeCaption(Notice::NothingSelected));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(GetWindow(notice, GW_OWNER), dialog);
    EXPECT_EQ(Text(notice, OVL_MESSAGE_TEXT), texts::NoticeText(Notice::NothingSelected));
    Press(notice, IDOK);
    EXPECT_TRUE(WaitUntilClosed(notice));
    EXPECT_EQ(Text(dialog, OVL_DOWNLOAD), texts::kDownloadButton);
    EXPECT_TRUE(Visible(dialog, OVL_DESCRIPTION));
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(window.Run(), DialogEnd::Cancelled);
  person.join();
}

// Tick both, "Télécharger >", "Patientez..." while it runs, then "Terminé." with the summary, the bar full,
// the whole update's sizes under it, Annuler greyed; "Terminer" ends the dialog.
TEST(UpdateDialogRun, ClicksDriveAWholeRunToTerminer) {
  UpdateSite site;
  const win32::Look look;
  win32::UpdateWindow window(site.Inputs(), look, false);
  std::string waitCaption;
  std::thread person = Person([&] {
    const HWND dialog = WaitForDialog(texts::kUpdateCaption);
    ASSERT_NE(dialog, nullptr);
    for (HTREEITEM item : TreeItems(Tree(dialog))) ASSERT_TRUE(ClickCheckBox(Tree(dialog), item));
    ASSERT_TRUE(WaitUntil([&] { return Text(dialog, OVL_COUNT) == "2"; }));
    Press(dialog, OVL_DOWNLOAD);
    ASSERT_TRUE(WaitUntil([&] { return Text(dialog, OVL_DOWNLOAD) != texts::kDownloadButton; }));
    waitCaption = Text(dialog, OVL_DOWNLOAD);
    ASSERT_TRUE(WaitUntil([&] { return Text(dialog, OVL_DOWNLOAD) == texts::kFinishButton; }));
    EXPECT_EQ(Text(dialog, OVL_STATUS), texts::kFinished);
    EXPECT_EQ(Text(dialog, OVL_RUN_NOTE), texts::InstalledSummary("Ondaleo 2.2, Liste des radios 2025.03"));
    EXPECT_TRUE(Visible(dialog, OVL_RUN_NOTE));
    EXPECT_FALSE(Visible(dialog, OVL_INSTRUCTION));
    EXPECT_FALSE(Enabled(dialog, IDCANCEL));
    EXPECT_FALSE(Enabled(dialog, OVL_TREE));
    EXPECT_EQ(SendDlgItemMessageW(dialog, OVL_PROGRESS, PBM_GETPOS, 0, 0), kProgressScale);
    EXPECT_NE(Text(dialog, OVL_RUN_LINE).find(" sur "), std::string::npos) << Text(dialog, OVL_RUN_LINE);
    EXPECT_EQ(Text(dialog, OVL_SERVER).rfind("Serveur : 127.0.0.1:", 0), 0u) << Text(dialog, OVL_SERVER);
    Press(dialog, OVL_DOWNLOAD);
  });
  EXPECT_EQ(window.Run(), DialogEnd::Finished);
  person.join();
  EXPECT_EQ(waitCaption, texts::kWaitButton);
  EXPECT_TRUE(site.Installed());
}

// A file the server refuses: its error, then the failure, then the selection view as at the start.
TEST(UpdateDialogRun, AFailureIsToldThenTheChoiceComesBack) {
  UpdateSite site;
  site.Server().SetBehaviour("/soft/notes.txt", {.status = 404});
  const win32::Look look;
  win32::UpdateWindow window(site.Inputs(), look, false);
  std::thread person = Person([&] {
    const HWND dialog = WaitForDialog(texts::kUpdateCaption);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ClickCheckBox(Tree(dialog), TreeItems(Tree(dialog))[0]));
    ASSERT_TRUE(WaitUntil([&] { return Text(dialog, OVL_COUNT) == "1"; }));
    Press(dialog, OVL_DOWNLOAD);
    const HWND error = WaitForDialog(texts::kErrorCaption);
    ASSERT_NE(error, nullptr);
    const std::string first = Text(error, OVL_MESSAGE_TEXT);
    EXPECT_NE(first.find("notes.txt"), std::string::npos) << first;
    Press(error, IDOK);
    ASSERT_TRUE(WaitUntil([&] {
      const HWND next = FindWindowW(L"#32770", WideName(texts::kErrorCaption).c_str());
      return next != nullptr && Text(next, OVL_MESSAGE_TEXT) == texts::kRunFailed;
    }));
    const HWND failed = FindWindowW(L"#32770", WideName(texts::kErrorCaption).c_str());
    EXPECT_EQ(Text(dialog, OVL_DOWNLOAD), texts::kDownloadButton);
    EXPECT_TRUE(Visible(dialog, OVL_DESCRIPTION));
    EXPECT_FALSE(Visible(dialog, OVL_PROGRESS));
    EXPECT_TRUE(Enabled(dialog, OVL_TREE));
    EXPECT_TRUE(Enabled(dialog, IDCANCEL));
    EXPECT_EQ(Text(dialog, OVL_COUNT), "0");
    for (HTREEITEM item : TreeItems(Tree(dialog))) EXPECT_FALSE(Ticked(Tree(dialog), item));
    Press(failed, IDOK);
    EXPECT_TRUE(WaitUntilClosed(failed));
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(window.Run(), DialogEnd::Cancelled);
  person.join();
  EXPECT_EQ(site.Local().Read("app/versions.txt").find("Version=2.2"), std::string::npos);
}

// Annuler while a file is still coming: the dialog ends at once, nothing installed.
TEST(UpdateDialogRun, CancelDuringTheDownloadsEndsAtOnce) {
  UpdateSite site;
  site.Server().SetBehaviour("/soft/notes.txt", {.stall = true});
  const win32::Look look;
  win32::UpdateWindow window(site.Inputs(), look, false);
  std::thread person = Person([&] {
    const HWND dialog = WaitForDialog(texts::kUpdateCaption);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ClickCheckBox(Tree(dialog), TreeItems(Tree(dialog))[0]));
    ASSERT_TRUE(WaitUntil([&] { return Text(dialog, OVL_COUNT) == "1"; }));
    Press(dialog, OVL_DOWNLOAD);
    ASSERT_TRUE(WaitUntil([&] { return site.Server().CountRequests("/soft/notes.txt") > 0; }));
    EXPECT_EQ(Text(dialog, OVL_DOWNLOAD), texts::kWaitButton);
    EXPECT_TRUE(Enabled(dialog, IDCANCEL));
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(window.Run(), DialogEnd::Cancelled);
  person.join();
  EXPECT_FALSE(site.Local().Exists("app/notes.txt"));
}

// The system menu's entry opens the about box, over the dialog.
TEST(UpdateDialogOffer, TheSystemMenuOpensTheAboutBox) {
  UpdateSite site;
  const win32::Look look;
  win32::UpdateWindow window(site.Inputs(), look, false);
  std::thread person = Person([&] {
    const HWND dialog = WaitForDialog(texts::kUpdateCaption);
    ASSERT_NE(dialog, nullptr);
    PostMessageW(dialog, WM_SYSCOMMAND, OVL_ABOUT_COMMAND, 0);
    const HWND about = WaitForDialog(texts::kAboutCaption);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(Text(about, OVL_ABOUT_TITLE), texts::AboutTitle());
    EXPECT_EQ(Text(about, OVL_ABOUT_EDITION), texts::kAboutEditionWindows);
    EXPECT_EQ(GetWindow(about, GW_OWNER), dialog);
    Press(about, IDOK);
    EXPECT_TRUE(WaitUntilClosed(about));
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(window.Run(), DialogEnd::Cancelled);
  person.join();
}

// --yes: everything ticked, the run started and ended as "Terminer" with nobody at the controls.
TEST(UpdateDialogRun, UnattendedRunFinishesAlone) {
  UpdateSite site;
  const std::unique_ptr<FrontEnd> frontEnd = CreateWin32FrontEnd(true);
  EXPECT_EQ(frontEnd->RunUpdateDialog(site.Inputs()), DialogEnd::Finished);
  EXPECT_TRUE(site.Installed());
}

// A second copy gives way: the first copy's window, found by the program's caption, comes to the front, and
// no message is needed.
TEST(SecondCopy, BringsTheFirstCopysWindowToTheFront) {
  const HWND first =
      CreateWindowExW(0, L"Static", WideName(texts::kUpdateCaption).c_str(), WS_POPUP | WS_VISIBLE, 0, 0, 200,
                      100, nullptr, nullptr, nullptr, nullptr);
  const HWND other = CreateWindowExW(0, L"Static", L"autre", WS_POPUP | WS_VISIBLE, 300, 0, 200, 100, nullptr,
                                     nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  SetForegroundWindow(other);
  ASSERT_EQ(GetForegroundWindow(), other);
  // Should a message come instead, it is closed and counted.
  std::atomic<bool> done{false};
  bool messageShown = false;
  std::thread watcher([&] {
    WaitUntil([&] {
      if (const HWND message =
              FindWindowW(L"#32770", WideName(texts::NoticeCaption(Notice::NothingNew)).c_str())) {
        messageShown = true;
        PostMessageW(message, WM_COMMAND, IDOK, 0);
      }
      return done.load();
    });
  });
  CreateWin32FrontEnd(false)->ShowAnotherCopyRunning(false);
  done = true;
  watcher.join();
  EXPECT_FALSE(messageShown);
  EXPECT_EQ(GetForegroundWindow(), first);
  DestroyWindow(other);
  DestroyWindow(first);
}

}  // namespace
}  // namespace ovl
