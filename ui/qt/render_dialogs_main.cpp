// ovlupdate-render-dialogs FOLDER: renders every dialog, in the desktop's look and with the skin, to PNG
// files (on the offscreen platform unless QT_QPA_PLATFORM says otherwise). A title bar is drawn above each
// picture, since an offscreen window has no frame to show its caption.
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <optional>

#include "engine/update_run.h"
#include "ui/qt/about_box.h"
#include "ui/qt/artwork.h"
#include "ui/qt/checking_window.h"
#include "ui/qt/message_box.h"
#include "ui/qt/notice_dialog.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/skin.h"
#include "ui/qt/update_dialog.h"
#include "ui/texts.h"

namespace {

using ovl::DialogSetup;

// In device-independent pixels: it is added to the window's height before the ratio is applied.
constexpr int kTitleBarHeight = 26;

// Shows the window just long enough to grab its content, then composes a new image with a drawn
// caption band above it. The window is left hidden, so the same dialog can be changed and pictured
// again.
QImage WithTitleBar(QWidget& window) {
  window.show();
  // Events pending after the show, such as layout and the centring on a zero timer, are handled
  // before the grab.
  QApplication::processEvents();
  const QPixmap content = window.grab();
  window.hide();
  const qreal ratio = content.devicePixelRatio();
  const QSize size = content.deviceIndependentSize().toSize();
  // The image takes the grab's pixel ratio, so the content is copied without resampling: a 300 by
  // 100 window at ratio 2 gives 600 by 252 pixels.
  QImage image(QSize(size.width(), size.height() + kTitleBarHeight) * ratio,
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(QColor(0x3c, 0x3f, 0x44));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const int icon = 16;
  painter.drawPixmap(QRect(6, (kTitleBarHeight - icon) / 2, icon, icon),
                     window.windowIcon().pixmap(icon, icon));
  QFont font = window.font();
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(0xf0, 0xf0, 0xf0));
  // The caption starts 6 pixels after the icon, which ends at 22, and stops 32 before the right
  // edge, clear of the closing cross that begins at 26.
  painter.drawText(QRect(28, 0, size.width() - 60, kTitleBarHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   window.windowTitle());
  painter.drawText(QRect(size.width() - 26, 0, 20, kTitleBarHeight), Qt::AlignCenter,
                   QString::fromUtf8("\xC3\x97"));
  painter.drawPixmap(0, kTitleBarHeight, content);
  return image;
}

// Writes the pictures into one folder and remembers whether one of them failed. A failure is
// reported and the rendering goes on, so a single run names every file that could not be written.
class Renderer {
 public:
  explicit Renderer(QString folder) : folder_(std::move(folder)) {}

  // `name` comes without folder or extension; a second picture of the same name overwrites the
  // first.
  void Save(const QString& name, QWidget& window) {
    const QString path = folder_ + name + ".png";
    if (!WithTitleBar(window).save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      ok_ = false;
    }
  }
  bool Ok() const { return ok_; }

 private:
  QString folder_;
  bool ok_ = true;
};

// Starts from the application's current palette and replaces nine roles. No colour group is given,
// so disabled widgets get the same colours as enabled ones.
QPalette DarkPalette() {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(0x2b, 0x2d, 0x31));
  palette.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
  palette.setColor(QPalette::Base, QColor(0x1e, 0x1f, 0x22));
  palette.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2d, 0x31));
  palette.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
  palette.setColor(QPalette::Button, QColor(0x3a, 0x3d, 0x42));
  palette.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
  palette.setColor(QPalette::Highlight, QColor(0x3d, 0x7e, 0xd6));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  return palette;
}

// One offer with both the software and the radio list newer. Callers get their own copy and change
// what their picture needs.
ovl::RunInputs SampleInputs() {
  ovl::RunInputs inputs;
  ovl::Offer& offer = inputs.offer;
  offer.softwareNewer = true;
  offer.radioListNewer = true;
  // A hexadecimal escape swallows every hexadecimal digit after it: the literal is split after
  // \xE9 where a letter such as c or e follows. The doubled backslash puts a backslash and an n in
  // the comment, not a line break.
  offer.software = {"2.2", "14/03/25",
                    "Nouveaut\xE9s : \xE9"
                    "coute en continu plus stable\\nCorrections : affichage des logos"};
  offer.radioList = {"2025.03", "16/03/25",
                     "12 radios ajout\xE9"
                     "es, 3 adresses corrig\xE9"
                     "es"};
  offer.serverUrl = "http://maj.ondaleo.example/ovl";
  inputs.settings.softwareDir = "/nonexistent/";
  inputs.settings.htmlDir = "/nonexistent/html/";
  return inputs;
}

// Each block builds a dialog of its own, so checked items and progress do not leak from one group
// of pictures into the next. The suffix keeps the plain and the skinned files apart.
void RenderUpdateDialog(Renderer& out, const DialogSetup& setup, const QString& suffix) {
  {
    ovl::UpdateDialog dialog(SampleInputs(), setup);
    dialog.FirstItem()->setCheckState(0, Qt::Checked);
    dialog.Tree()->setCurrentItem(dialog.FirstItem());
    out.Save("update-dialog" + suffix, dialog);

    // The box is declared after the dialog that owns it and so is destroyed first. In the other
    // order the dialog would delete its child and the unique_ptr would delete it again.
    const auto question = ovl::MakeYesNoBox(&dialog, ovl::FromCp1252(ovl::texts::kCancelQuestionCaption),
                                            ovl::FromCp1252(ovl::texts::kCancelQuestion),
                                            ovl::MessageIcon::Warning, QMessageBox::No);
    // The box is shown by Save and never executed, so nothing waits for an answer.
    out.Save("cancel-question" + suffix, *question);
    const auto stations = ovl::MakeYesNoBox(
        &dialog, ovl::FromCp1252(ovl::texts::QuestionCaption(ovl::Question::AddNewStationsToPersonalList)),
        ovl::FromCp1252(ovl::texts::QuestionText(ovl::Question::AddNewStationsToPersonalList)),
        ovl::MessageIcon::Question, QMessageBox::Yes);
    out.Save("new-stations-question" + suffix, *stations);
    // The setups made in main leave `unattended` false, so no timer closes this box.
    const auto error = ovl::MakeErrorBox(&dialog, ovl::FromCp1252(ovl::texts::kRunFailed), setup);
    out.Save("run-failed" + suffix, *error);
  }
  {
    // Long release notes: they wrap and scroll within the description box.
    ovl::RunInputs inputs = SampleInputs();
    inputs.offer.software.version =
        "2.2 (\xE9"
        "dition de printemps, avec le nouveau lecteur)";
    inputs.offer.software.comment =
        "Nouveaut\xE9s :\\n- \xE9"
        "coute en continu plus stable, m\xEAme sur une connexion lente\\n"
        "- reprise automatique apr\xE8s une coupure du r\xE9seau\\n- nouveau lecteur, plus l\xE9ger\\n"
        "Corrections :\\n- affichage des logos\\n- accents dans les titres\\n- volume au d\xE9marrage\\n"
        "- fermeture depuis la zone de notification";
    ovl::UpdateDialog dialog(inputs, setup);
    dialog.FirstItem()->setCheckState(0, Qt::Checked);
    dialog.Tree()->setCurrentItem(dialog.FirstItem());
    out.Save("update-dialog-long-notes" + suffix, dialog);
  }
  {
    ovl::RunInputs inputs = SampleInputs();
    // Only the radio list is left as newer in this offer.
    inputs.offer.softwareNewer = false;
    ovl::UpdateDialog dialog(inputs, setup);
    dialog.Tree()->setCurrentItem(dialog.FirstItem());
    out.Save("update-dialog-radio-list" + suffix, dialog);
  }
  {
    ovl::UpdateDialog dialog(SampleInputs(), setup);
    dialog.FirstItem()->setCheckState(0, Qt::Checked);
    dialog.SecondItem()->setCheckState(0, Qt::Checked);
    // The next four pictures share this dialog and follow a run in its order: a small file, a
    // large one, the installation, the end. Each starts from the state the earlier calls left, so
    // they cannot be reordered freely.
    dialog.OnPhase(ovl::RunPhase::Running);
    using Kind = ovl::Progress::Kind;
    // A 200 MB update: 2 MB of station pages, 0.4 MB of logos, then the program's files.
    constexpr std::int64_t kRunTotal = 209'715'200;
    // Completes a batch's progress with the figures of the whole run. `speed` must not be zero,
    // since it divides; without a speed the time left stays as the caller gave it.
    const auto event = [](ovl::Progress progress, std::int64_t runDone, std::optional<std::uint64_t> speed) {
      progress.runDoneBytes = runDone;
      progress.runTotalBytes = kRunTotal;
      progress.bytesPerSecond = speed;
      if (speed) progress.secondsLeft = (kRunTotal - runDone) / static_cast<std::int64_t>(*speed);
      return progress;
    };
    // The run's 2'184'000 bytes are 2'000'000 of station pages, already done, and 184'000 of the
    // logos' 412'000. No speed is given, as at the start of a transfer.
    dialog.OnProgress(event(
        {ovl::Batch::Logos, 4, 10, 184, 412, "fip.gif", Kind::FileStarted, 184'000, 412'000, 0, 0, {}, {}},
        2'184'000, std::nullopt));
    out.Save("update-dialog-run" + suffix, dialog);

    // Within the largest file: the count, the bar, the speed and the time left move with its bytes.
    dialog.OnProgress(event({ovl::Batch::Software,
                             1,
                             3,
                             91234,
                             207303,
                             "Ondaleo.exe",
                             Kind::Receiving,
                             91'234'567,
                             207'303'200,
                             0,
                             0,
                             {},
                             {}},
                            93'646'567, 3'400'000));
    // The two earlier batches make 2'412'000 bytes; with 91'234'567 of this one the run stands at
    // 93'646'567. The 116'068'633 left at 3'400'000 a second give 34 seconds, rounded down.
    out.Save("update-dialog-large-file" + suffix, dialog);

    // The last batch ends with the run's bytes equal to its total, 2'412'000 + 207'303'200, so the
    // time left comes out as 0.
    dialog.OnProgress(event({ovl::Batch::Software,
                             3,
                             3,
                             207303,
                             207303,
                             "",
                             Kind::BatchDone,
                             207'303'200,
                             207'303'200,
                             0,
                             0,
                             {},
                             {}},
                            kRunTotal, 3'400'000));
    // The installation steps come once the files are in and before the phase turns to Finished.
    dialog.OnStep(ovl::RunStep::ClosingMainProgram);
    dialog.OnStep(ovl::RunStep::BuildingRadioPage);
    out.Save("update-dialog-installing" + suffix, dialog);
    dialog.OnPhase(ovl::RunPhase::Finished);
    out.Save("update-dialog-done" + suffix, dialog);
  }
  {
    // A failed listing is pictured over a dialog that has received no progress.
    ovl::UpdateDialog dialog(SampleInputs(), setup);
    const ovl::RunError listing{ovl::RunErrorKind::ListingFailed, {}, true};
    const auto error = ovl::MakeErrorBox(&dialog, ovl::FromCp1252(ovl::texts::ErrorText(listing)), setup);
    out.Save("listing-failed" + suffix, *error);
  }
}

// Pictures the dialogs that need no update dialog behind them; none is given a parent. They use
// the same setup and suffix as the update dialog's pictures.
void RenderSmallDialogs(Renderer& out, const DialogSetup& setup, const QString& suffix) {
  // Notice and file name stay paired here: a new notice is pictured once it has a line in this
  // table.
  const std::pair<ovl::Notice, const char*> notices[] = {
      {ovl::Notice::NoServerList, "notice-no-server-list"},
      {ovl::Notice::NothingNew, "notice-nothing-new"},
      {ovl::Notice::Unreachable, "notice-unreachable"},
      {ovl::Notice::NothingSelected, "notice-nothing-selected"}};
  // Only the installed versions are filled in, for the detail under the nothing-new notice.
  ovl::Offer installed;
  installed.installedSoftware = "2.1";
  installed.installedRadioList = "45";
  for (const auto& [notice, name] : notices) {
    // Start-up says what is installed under the nothing-new notice.
    const QString detail = notice == ovl::Notice::NothingNew
                               ? ovl::FromCp1252(ovl::texts::InstalledVersions(installed))
                               : QString();
    // An empty detail adds no label, so the other three notices keep the height their text needs.
    ovl::NoticeDialog dialog(notice, setup, nullptr, detail);
    out.Save(name + suffix, dialog);
  }
  // The same caption, headline and detail as the front end uses when no server had a signed
  // update.
  ovl::NoticeDialog unsignedOnly(ovl::FromCp1252(ovl::texts::NoticeCaption(ovl::Notice::Unreachable)),
                                 ovl::FromCp1252(ovl::texts::kNoSignedUpdateHeadline),
                                 ovl::FromCp1252(ovl::texts::kNoSignedUpdate), setup);
  out.Save("notice-unreachable-unsigned" + suffix, unsignedOnly);
  // This constructor takes the shape of the nothing-new notice but, with no icon given, shows the
  // warning icon.
  ovl::NoticeDialog anotherCopy(ovl::FromCp1252(ovl::texts::NoticeCaption(ovl::Notice::NothingNew)),
                                ovl::FromCp1252(ovl::texts::kAnotherCopyRunning), setup);
  out.Save("notice-another-copy" + suffix, anotherCopy);
  ovl::NoticeDialog signingFault(
      ovl::FromCp1252(ovl::texts::kErrorCaption),
      ovl::FromCp1252(ovl::texts::SigningFaultText(ovl::SigningFault::kRecordUnwritable)), setup);
  out.Save("notice-signing-fault" + suffix, signingFault);
  ovl::CheckingWindow checking(setup);
  // The label has its final width once the constructor is done, and ShowServer shortens the
  // address to that width.
  checking.ShowServer("http://maj.ondaleo.example/ovl");
  out.Save("checking-window" + suffix, checking);
  ovl::AboutBox about(setup);
  out.Save("about" + suffix, about);
}

}  // namespace

// Sets up a screen, font and skin that do not vary with the desktop, then renders the dialogs
// plain and skinned, on a dark palette and in a second hue. It returns 2 for wrong arguments and 1
// when the skin or a picture fails.
int main(int argc, char** argv) {
  // The offscreen screen is 800 pixels wide unless told otherwise, and message boxes take their width from
  // the screen's: a common desktop screen gives them the width they have on one.
  QTemporaryFile screens(QDir::tempPath() + "/ovlupdate-render-screens.XXXXXX.json");
  // The file is declared outside this block because it is deleted with its object, and Qt reads it
  // only when the application is built. A platform chosen by the user is left alone and no file is
  // created.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && screens.open()) {
    screens.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080}]})");
    // Qt opens the file by name, so the text must have left this object's buffer.
    screens.flush();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.fileName()).toLocal8Bit());
  }
  QApplication app(argc, argv);
  // Tested after the application is built, which takes Qt's own options out of argc.
  if (argc != 2) {
    std::fprintf(stderr, "usage: ovlupdate-render-dialogs FOLDER\n");
    return 2;
  }
  // Creates missing parent folders too; if it cannot, the saves report it.
  QDir().mkpath(QString::fromLocal8Bit(argv[1]));
  // The pictures should not depend on the machine that renders them: a common desktop font and size.
  QFont font("DejaVu Sans");
  font.setPointSize(9);
  // Set before the first dialog: dialogs measure their font in the constructor and fix their size
  // from it.
  QApplication::setFont(font);
  QApplication::setWindowIcon(ovl::ProgramIcon());

  Renderer out(QString::fromLocal8Bit(argv[1]) + "/");
  // The hue is given twice, here for the style sheet and below as skinHue for the side picture;
  // the two must agree.
  const std::optional<QString> skin = ovl::LoadSkin(ovl::kSkinResource, 96);
  if (!skin) {
    std::fprintf(stderr, "the skin cannot be loaded\n");
    return 1;
  }
  for (const bool skinned : {false, true}) {
    DialogSetup setup;
    if (skinned) {
      setup.styleSheet = *skin;
      setup.skinHue = 96;
    }
    const QString suffix = skinned ? "-skinned" : "";
    RenderUpdateDialog(out, setup, suffix);
    RenderSmallDialogs(out, setup, suffix);
  }
  // A dark desktop, in its own look and with the skin.
  const QPalette light = QApplication::palette();
  // The palette applies to the whole application, so it is changed only after the light pictures
  // are done and put back after this loop.
  QApplication::setPalette(DarkPalette());
  for (const bool skinned : {false, true}) {
    DialogSetup setup;
    if (skinned) {
      setup.styleSheet = *skin;
      setup.skinHue = 96;
    }
    ovl::UpdateDialog dialog(SampleInputs(), setup);
    dialog.FirstItem()->setCheckState(0, Qt::Checked);
    dialog.Tree()->setCurrentItem(dialog.FirstItem());
    out.Save(skinned ? "update-dialog-dark-desktop-skinned" : "update-dialog-dark-desktop", dialog);
  }
  QApplication::setPalette(light);

  // Another hue, to show what "Couleur du skin" does.
  DialogSetup blue;
  // If the sheet cannot be loaded, an empty one stands in, which means the desktop's own look.
  blue.styleSheet = ovl::LoadSkin(ovl::kSkinResource, 200).value_or(QString());
  blue.skinHue = 200;
  ovl::UpdateDialog dialog(SampleInputs(), blue);
  // The sample offers both updates, so there is a second item to select.
  dialog.Tree()->setCurrentItem(dialog.SecondItem());
  out.Save("update-dialog-skinned-hue-200", dialog);
  return out.Ok() ? 0 : 1;
}
