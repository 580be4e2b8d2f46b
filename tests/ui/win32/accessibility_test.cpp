// What a screen reader finds in the dialogs: every control a person reaches has a name.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "base/wide_names.h"
#include "tests/support/update_site.h"
#include "tests/ui/win32/dialog_driver.h"
#include "ui/texts.h"
#include "ui/win32/about_box.h"
#include "ui/win32/checking_window.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/message_dialog.h"
#include "ui/win32/update_window.h"

namespace ovl {
namespace {

using namespace test;

// IAccessible's interface identifier, written out: mingw-w64's import libraries leave it undefined.
constexpr IID kAccessibleInterface = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The name MSAA gives a control's window, as a screen reader asks for it.
std::wstring AccessibleName(HWND control) {
  IAccessible* accessible = nullptr;
  const HRESULT made = AccessibleObjectFromWindow(
      control, static_cast<DWORD>(OBJID_CLIENT), kAccessibleInterface, reinterpret_cast<void**>(&accessible));
  if (FAILED(made) || accessible == nullptr) {
    return L"<AccessibleObjectFromWindow: " + std::to_wstring(made) + L">";
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::wstring result;
  const HRESULT asked = accessible->get_accName(self, &name);
  if (SUCCEEDED(asked) && name != nullptr) {
    result = name;
    SysFreeString(name);
  } else {
    result = L"<get_accName: " + std::to_wstring(asked) + L">";
  }
  accessible->Release();
  return result;
}

// The controls a person sees or reaches, each with the name it must have: a label's text, or the hidden label
// placed before a control that shows no text of its own.
TEST(Accessibility, EveryControlOfTheUpdateDialogHasAName) {
  UpdateSite site;
  const win32::Look look;
  win32::UpdateWindow window(site.Inputs(), look, false);
  std::thread person([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const HWND dialog = WaitForDialog(texts::kUpdateCaption);
    if (dialog == nullptr) {
      ADD_FAILURE() << "no dialog";
      return;
    }
    const struct {
      int id;
      std::string name;
    } expected[] = {
        {OVL_TREE, texts::kTreeName},           {OVL_NOTES, texts::kNotesName},
        {OVL_PROGRESS, texts::kProgressName},   {OVL_DOWNLOAD, texts::kDownloadButton},
        {IDCANCEL, texts::kCancelButton},       {OVL_DESCRIPTION, texts::kDescription},
        {OVL_INSTRUCTION, texts::kInstruction},
    };
    for (const auto& control : expected) {
      EXPECT_EQ(NarrowName(AccessibleName(GetDlgItem(dialog, control.id))), control.name) << control.id;
    }
    CoUninitialize();
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(window.Run(), DialogEnd::Cancelled);
  person.join();
}

struct NamedControl {
  int id;
  std::string name;
};

// Asks MSAA for the name of each control while the dialog of `caption` is open, then closes it with `close`.
void ExpectNames(const std::string& caption, const std::vector<NamedControl>& expected, int close,
                 const std::function<void()>& open) {
  std::thread person([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const HWND dialog = WaitForDialog(caption);
    if (dialog != nullptr) {
      for (const NamedControl& control : expected) {
        EXPECT_EQ(NarrowName(AccessibleName(GetDlgItem(dialog, control.id))), control.name)
            << caption << " " << control.id;
      }
      Press(dialog, close);
    } else {
      ADD_FAILURE() << "no dialog " << caption;
    }
    CoUninitialize();
  });
  open();
  person.join();
}

// The small dialogs: their buttons and texts by what they show.
TEST(Accessibility, EveryControlOfTheSmallDialogsHasAName) {
  const win32::Look look;
  const win32::MessageSetup setup{&look, false, nullptr};
  const win32::Message question{texts::QuestionCaption(Question::AddNewStationsToPersonalList),
                                texts::QuestionText(Question::AddNewStationsToPersonalList),
                                win32::MessageIcon::Question, true};
  ExpectNames(question.caption, {{IDOK, "Oui"}, {IDNO, "Non"}, {OVL_MESSAGE_TEXT, question.text}}, IDNO,
              [&] { win32::ShowMessage(nullptr, question, setup); });
  for (const Notice notice :
       {Notice::NoServerList, Notice::NothingNew, Notice::Unreachable, Notice::NothingSelected}) {
    ExpectNames(texts::NoticeCaption(notice), {{IDOK, "OK"}, {OVL_MESSAGE_TEXT, texts::NoticeText(notice)}},
                IDOK, [&] { win32::ShowNoticeDialog(nullptr, notice, setup); });
  }
  ExpectNames(texts::kAboutCaption, {{IDOK, "OK"}, {OVL_ABOUT_TITLE, texts::AboutTitle()}}, IDOK,
              [&] { win32::RunAboutBox(nullptr, look); });
  ExpectNames(texts::kUpdateCaption,
              {{IDCANCEL, texts::kStopButton}, {OVL_CHECKING_TEXT, texts::kLookingForUpdates}}, IDCANCEL,
              [&] {
                win32::RunCheckInWindow(
                    [](const CheckHooks& hooks) {
                      WaitUntil([&] { return hooks.stop->Stopped(); });
                      ServerChoice stopped;
                      stopped.stopped = true;
                      return stopped;
                    },
                    look, std::chrono::milliseconds(0));
              });
}

}  // namespace
}  // namespace ovl
