#include "ui/qt/qt_front_end.h"

#include <QApplication>

#include "base/log.h"
#include "engine/update_run.h"
#include "platform/windows.h"
#include "ui/qt/artwork.h"
#include "ui/qt/checking_window.h"
#include "ui/qt/dialog_frame.h"
#include "ui/qt/notice_dialog.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/skin.h"
#include "ui/qt/update_dialog.h"
#include "ui/texts.h"

namespace ovl {
namespace {

class QtFrontEnd : public FrontEnd {
 public:
  QtFrontEnd(int& argc, char** argv, bool yes) {
    if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setWindowIcon(ProgramIcon());
    setup_.unattended = yes;
  }

  void PrepareSkin(Settings& settings) override {
    if (!settings.skinEnabled) return;
    const std::optional<QString> sheet = LoadSkin(kSkinResource, settings.skinColour);
    if (!sheet) {
      OVL_LOG("the skin cannot be loaded: the dialogs keep the desktop's look");
      settings.skinEnabled = false;
      return;
    }
    skin_ = *sheet;
    skinHue_ = SkinHue(settings.skinColour);
    OVL_LOG("skin hue " + std::to_string(SkinHue(settings.skinColour)) + " degrees");
  }

  ServerChoice RunCheck(const UpdateCheck& check) override { return RunCheckInWindow(check, Setup(true)); }

  void ShowNotice(Notice notice) override { RunNoticeDialog(notice, Setup(true)); }

  void ShowNothingNew(const Offer& offer) override {
    RunNoticeDialog(Notice::NothingNew, Setup(true), nullptr, FromCp1252(texts::InstalledVersions(offer)));
  }

  void ShowNoServerAccepted(NoServerCause cause) override {
    // Servers that answered with an update nobody trusted signed: the network was fine, so the notice that
    // asks to check it would send the user the wrong way.
    if (cause == NoServerCause::NoSignedUpdate) {
      NoticeDialog notice(FromCp1252(texts::NoticeCaption(Notice::Unreachable)),
                          FromCp1252(texts::kNoSignedUpdateHeadline), FromCp1252(texts::kNoSignedUpdate),
                          Setup(true));
      notice.exec();
      return;
    }
    RunNoticeDialog(Notice::Unreachable, Setup(true));
  }

  void ShowSigningFault(SigningFault fault) override {
    NoticeDialog notice(FromCp1252(texts::kErrorCaption), FromCp1252(texts::SigningFaultText(fault)),
                        Setup(true));
    notice.exec();
  }

  void ShowAnotherCopyRunning(bool windowRaised) override {
    // The other copy's update dialog and its checking window bear the program's caption: one of them in front
    // says more than any message. Without either (a message of its own is up, or no display reaches it), say
    // so.
    if (windowRaised || platform::BringWindowToFront(texts::kUpdateCaption)) return;
    NoticeDialog notice(FromCp1252(texts::NoticeCaption(Notice::NothingNew)),
                        FromCp1252(texts::kAnotherCopyRunning), Setup(true));
    notice.exec();
  }

  DialogEnd RunUpdateDialog(const RunInputs& inputs) override {
    auto dialog = std::make_unique<UpdateDialog>(inputs, Setup(inputs.settings.skinEnabled));
    dialog->exec();
    const DialogEnd end = dialog->End();
    // The run goes with the dialog: a transfer still under way can no longer reach either.
    dialog.reset();
    return end;
  }

 private:
  DialogSetup Setup(bool skinEnabled) const {
    DialogSetup setup = setup_;
    if (skinEnabled) {
      setup.styleSheet = skin_;
      setup.skinHue = skinHue_;
    }
    return setup;
  }

  std::unique_ptr<QApplication> app_;
  DialogSetup setup_;
  QString skin_;  // empty unless the skin was loaded
  int skinHue_ = 0;
};

}  // namespace

std::unique_ptr<FrontEnd> CreateQtFrontEnd(int& argc, char** argv, bool yes) {
  return std::make_unique<QtFrontEnd>(argc, argv, yes);
}

}  // namespace ovl

ovl::FrontEnd* ovl_create_dialogs(int* argc, char** argv, int yes) {
  return ovl::CreateQtFrontEnd(*argc, argv, yes != 0).release();
}
