// The notices and messages, the checking window and the skin's colours, through their windows.
#include "ui/win32/message_dialog.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/wide_names.h"
#include "tests/ui/win32/dialog_driver.h"
#include "ui/texts.h"
#include "ui/win32/checking_window.h"
#include "ui/win32/control_ids.h"

namespace ovl {
namespace {

using namespace test;

// The size and line count are lower bounds: a notice may be larger than its template, never
// smaller.
struct NoticeCase {
  Notice notice;
  SIZE templateSize;  // in dialog units
  int lines;          // of its text
};

// Each notice: its caption and text, at least its template's size, every line of its text in sight, above
// other windows; OK closes it.
TEST(NoticeDialog, EachShowsItsWholeTextAndClosesWithOk) {
  const NoticeCase cases[] = {
      {Notice::NoServerList, {288, 54}, 1},
      {Notice::NothingNew, {183, 54}, 1},
      {Notice::Unreachable, {211, 81}, 7},
      {Notice::NothingSelected, {151, 58}, 1},
  };
  const win32::Look look;
  for (const NoticeCase& c : cases) {
    // ShowNoticeDialog holds this thread until the notice closes, so the checks and the press on
    // OK need a thread of their own. It borrows the loop's case by reference, which the join at
    // the end of each turn keeps valid.
    std::thread person([&] {
      const HWND notice = WaitForDialog(texts::NoticeCaption(c.notice));
      // A failed ASSERT leaves just this lambda, not the test, and the notice is then not pressed
      // closed from here.
      ASSERT_NE(notice, nullptr);
      EXPECT_EQ(Text(notice, OVL_MESSAGE_TEXT), texts::NoticeText(c.notice));
      const SIZE size = ClientSizeInDialogUnits(notice);
      EXPECT_GE(size.cx, c.templateSize.cx);
      EXPECT_GE(size.cy, c.templateSize.cy);
      RECT text{};
      GetClientRect(GetDlgItem(notice, OVL_MESSAGE_TEXT), &text);
      TEXTMETRICW metrics{};
      const HDC dc = GetDC(notice);
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(notice, WM_GETFONT, 0, 0)));
      GetTextMetricsW(dc, &metrics);
      ReleaseDC(notice, dc);
      // A client rectangle starts at zero, so its bottom is the control's height. With a 13-pixel
      // font, the seven-line notice needs at least 91 pixels.
      EXPECT_GE(text.bottom, c.lines * metrics.tmHeight) << static_cast<int>(c.notice);
      EXPECT_TRUE(GetWindowLongPtrW(notice, GWL_EXSTYLE) & WS_EX_TOPMOST);
      EXPECT_NE(SendDlgItemMessageW(notice, OVL_MESSAGE_ICON, STM_GETICON, 0, 0), 0);
      Press(notice, IDOK);
    });
    win32::ShowNoticeDialog(nullptr, c.notice, {&look, false, nullptr});
    person.join();
  }
}

// Gives a control's rectangle in the dialog's client coordinates, so that controls can be compared
// with each other and with the client area. The rectangle is mapped as two points, its top left
// and bottom right corners.
RECT PlaceOf(HWND dialog, int id) {
  RECT place{};
  GetWindowRect(GetDlgItem(dialog, id), &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// Nothing new, with what is installed under the notice's text and above its OK button, all in sight.
TEST(NoticeDialog, NothingNewSaysWhatIsInstalled) {
  const win32::Look look;
  const std::string installed = "Ondaleo 2.1, Liste des radios 2024.01";
  std::thread person([&] {
    const HWND notice = WaitForDialog(texts::NoticeCaption(Notice::NothingNew));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(Text(notice, OVL_MESSAGE_DETAIL), installed);
    const RECT text = PlaceOf(notice, OVL_MESSAGE_TEXT);
    const RECT detail = PlaceOf(notice, OVL_MESSAGE_DETAIL);
    const RECT ok = PlaceOf(notice, IDOK);
    RECT client{};
    GetClientRect(notice, &client);
    // Each comparison takes the bottom of one part and the top of the next, so an overlap fails as
    // well as a wrong order.
    EXPECT_GT(detail.top, text.bottom);
    EXPECT_GT(detail.bottom - detail.top, 0);
    EXPECT_GT(ok.top, detail.bottom);
    EXPECT_LE(ok.bottom, client.bottom);
    Press(notice, IDOK);
  });
  win32::ShowNoticeDialog(nullptr, Notice::NothingNew, {&look, false, nullptr}, installed);
  person.join();
}

// A question: "Oui" and "Non", Escape as "Non".
TEST(MessageDialog, QuestionsAnswerYesNoAndEscapeIsNo) {
  const win32::Look look;
  const win32::Message question{texts::QuestionCaption(Question::AddNewStationsToPersonalList),
                                texts::QuestionText(Question::AddNewStationsToPersonalList),
                                win32::MessageIcon::Question, true};
  // Each answer gets a fresh box. IDCANCEL stands for Escape, which a dialog turns into that
  // command, and of the three only IDOK must make ShowMessage return true.
  for (const int button : {IDOK, IDNO, IDCANCEL}) {
    std::thread person([&] {
      const HWND box = WaitForDialog(question.caption);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(Text(box, IDOK), "Oui");
      EXPECT_EQ(Text(box, IDNO), "Non");
      EXPECT_EQ(WideText(GetDlgItem(box, OVL_MESSAGE_TEXT)), WideName(question.text));
      // The whole text in sight: its box at least as tall as the text needs at its width.
      RECT box_rect{};
      GetClientRect(GetDlgItem(box, OVL_MESSAGE_TEXT), &box_rect);
      RECT needed = box_rect;
      const std::wstring text = WideName(question.text);
      const HDC dc = GetDC(box);
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
      // DT_CALCRECT draws nothing: it keeps the width and moves the bottom to fit the wrapped
      // text. DT_NOPREFIX measures an ampersand as a character instead of an underline mark.
      DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      ReleaseDC(box, dc);
      EXPECT_GE(box_rect.bottom, needed.bottom);
      Press(box, button);
    });
    EXPECT_EQ(win32::ShowMessage(nullptr, question, {&look, false, nullptr}), button == IDOK);
    person.join();
  }
}

// Unattended, a message closes by itself.
TEST(MessageDialog, UnattendedMessagesCloseAlone) {
  const win32::Look look;
  // No second thread presses anything here, so the call can return only if the message closes
  // itself. The expected answer is true, the same as for OK.
  EXPECT_TRUE(win32::ShowMessage(
      nullptr, {texts::kErrorCaption, texts::kRunFailed, win32::MessageIcon::Warning, false},
      {&look, true, nullptr}));
}

// The skin's colours are its hue's; without the skin, the system's.
TEST(Skin, DialogsTakeTheHueOfTheSkinColour) {
  struct Case {
    bool skinned;
    int colour;
  };
  // The second colour lies past a full turn: 560 % 360 is 200, so it must give the same background
  // as hue 200. The third has a colour but no skin, and the system's background is expected.
  for (const Case c : {Case{true, 96}, Case{true, 200 + 360}, Case{false, 96}}) {
    const win32::Look look = c.skinned ? win32::Look::Skin(c.colour) : win32::Look();
    // Written by the other thread and read after the join, so it needs no lock.
    COLORREF background = 0;
    std::thread person([&] {
      const HWND notice = WaitForDialog(texts::NoticeCaption(Notice::NothingNew));
      ASSERT_NE(notice, nullptr);
      const HDC dc = GetDC(notice);
      // Sends the message a static control sends its parent before painting, so the dialog answers
      // with the brush it would use behind the text. Its colour is read while the notice is still
      // open; with no brush, the background stays 0.
      const auto brush = reinterpret_cast<HBRUSH>(
          SendMessageW(notice, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(GetDlgItem(notice, OVL_MESSAGE_TEXT))));
      ReleaseDC(notice, dc);
      LOGBRUSH logBrush{};
      if (brush != nullptr) GetObjectW(brush, sizeof logBrush, &logBrush);
      background = logBrush.lbColor;
      Press(notice, IDOK);
    });
    win32::ShowNoticeDialog(nullptr, Notice::NothingNew, {&look, false, nullptr});
    person.join();
    // High contrast overrides the skin, so on such a desktop even the skinned cases expect the
    // system's colour.
    if (c.skinned && !win32::HighContrast()) {
      EXPECT_EQ(background, win32::HueColour(c.colour % 360, 36, 88));
    } else {
      EXPECT_EQ(background, GetSysColor(COLOR_BTNFACE));
    }
  }
  EXPECT_NE(win32::HueColour(96, 36, 88), win32::HueColour(200, 36, 88));
  EXPECT_EQ(win32::HueColour(0, 100, 50), RGB(255, 0, 0));
  // A lightness of 25 at full saturation puts the green channel at half of 255, 127.5, which
  // rounds to 128.
  EXPECT_EQ(win32::HueColour(120, 100, 25), RGB(0, 128, 0));
}

// The check is shown once it takes longer than its delay, names the server it asks, and "Arrêter" stops it.
TEST(CheckingWindow, ShowsTheServerAndStops) {
  const win32::Look look;
  bool stopSeen = false;
  std::thread person([&] {
    const HWND window = WaitForDialog(texts::kUpdateCaption);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Text(window, OVL_CHECKING_TEXT), texts::kLookingForUpdates);
    EXPECT_TRUE(WaitUntil([&] { return Text(window, OVL_CHECKING_SERVER) == "Serveur : 127.0.0.1:1/ovl"; }))
        << Text(window, OVL_CHECKING_SERVER);
    EXPECT_EQ(Text(window, IDCANCEL), texts::kStopButton);
    Press(window, IDCANCEL);
  });
  const ServerChoice choice = win32::RunCheckInWindow(
      [&](const CheckHooks& hooks) {
        hooks.onAsking("http://127.0.0.1:1/ovl");
        // The check stays busy until the button is pressed, or until the default limit passes.
        // Reading the flag again afterwards tells these two endings apart.
        WaitUntil([&] { return hooks.stop->Stopped(); });
        stopSeen = hooks.stop->Stopped();
        ServerChoice stopped;
        stopped.stopped = true;
        return stopped;
      },
      look, std::chrono::milliseconds(0));
  person.join();
  EXPECT_TRUE(stopSeen);
  EXPECT_TRUE(choice.stopped);
}

// A quick check passes unseen.
TEST(CheckingWindow, AQuickCheckShowsNothing) {
  const win32::Look look;
  // Starts as true so that the test fails if the check is never run.
  bool shown = true;
  win32::RunCheckInWindow(
      [&](const CheckHooks&) {
        // A window that exists but is hidden counts as unseen. The delay of 60000 ms is far longer
        // than this check takes, so it should still be hidden or absent here.
        shown = FindWindowW(L"#32770", WideName(texts::kUpdateCaption).c_str()) != nullptr &&
                IsWindowVisible(FindWindowW(L"#32770", WideName(texts::kUpdateCaption).c_str()));
        return ServerChoice{};
      },
      look, std::chrono::milliseconds(60000));
  EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace ovl
