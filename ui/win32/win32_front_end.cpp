#include "ui/win32/win32_front_end.h"

#include <windows.h>

#include <commctrl.h>

#include "base/log.h"
#include "engine/update_run.h"
#include "platform/windows.h"
#include "records/settings.h"
#include "ui/texts.h"
#include "ui/win32/checking_window.h"
#include "ui/win32/look.h"
#include "ui/win32/message_dialog.h"
#include "ui/win32/update_window.h"

namespace ovl {
namespace {

class Win32FrontEnd : public FrontEnd {
 public:
  explicit Win32FrontEnd(bool yes) : yes_(yes) {
    const INITCOMMONCONTROLSEX classes{sizeof classes,
                                       ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
  }

  void PrepareSkin(Settings& settings) override {
    if (!settings.skinEnabled) return;
    skin_ = win32::Look::Skin(settings.skinColour);
    if (skin_.Skinned()) {
      OVL_LOG("skin hue " + std::to_string(skin_.Hue()) + " degrees");
    } else {
      OVL_LOG("high contrast is on: the dialogs keep the system's look");
    }
  }

  ServerChoice RunCheck(const UpdateCheck& check) override { return win32::RunCheckInWindow(check, skin_); }

  void ShowNotice(Notice notice) override { win32::ShowNoticeDialog(nullptr, notice, Setup()); }

  void ShowNothingNew(const Offer& offer) override {
    win32::ShowNoticeDialog(nullptr, Notice::NothingNew, Setup(), texts::InstalledVersions(offer));
  }

  void ShowNoServerAccepted(NoServerCause cause) override {
    // Servers that answered with an update nobody trusted signed: the network was fine, so the notice that
    // asks to check it would send the user the wrong way.
    if (cause == NoServerCause::NoSignedUpdate) {
      win32::ShowMessage(nullptr,
                         {texts::NoticeCaption(Notice::Unreachable),
                          std::string(texts::kNoSignedUpdateHeadline) + "\n\n" + texts::kNoSignedUpdate,
                          win32::MessageIcon::Warning, false},
                         Setup());
      return;
    }
    ShowNotice(Notice::Unreachable);
  }

  void ShowSigningFault(SigningFault fault) override {
    win32::ShowMessage(
        nullptr, {texts::kErrorCaption, texts::SigningFaultText(fault), win32::MessageIcon::Warning, false},
        Setup());
  }

  void ShowAnotherCopyRunning(bool windowRaised) override {
    // The other copy's update dialog and its checking window bear the program's caption: one of them in front
    // says more than any message. Without either (a message of its own is up), say so.
    if (windowRaised || platform::BringWindowToFront(texts::kUpdateCaption)) return;
    win32::ShowMessage(nullptr,
                       {texts::NoticeCaption(Notice::NothingNew), texts::kAnotherCopyRunning,
                        win32::MessageIcon::Information, false},
                       Setup());
  }

  DialogEnd RunUpdateDialog(const RunInputs& inputs) override {
    const win32::Look plain;
    win32::UpdateWindow dialog(inputs, inputs.settings.skinEnabled ? skin_ : plain, yes_);
    return dialog.Run();
  }

 private:
  win32::MessageSetup Setup() const { return {&skin_, yes_, nullptr}; }

  const bool yes_;
  win32::Look skin_;  // the system's look unless the skin is on
};

}  // namespace

std::unique_ptr<FrontEnd> CreateWin32FrontEnd(bool yes) {
  return std::make_unique<Win32FrontEnd>(yes);
}

}  // namespace ovl
