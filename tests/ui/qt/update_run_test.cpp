// Real update runs inside the dialog, against an update server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "base/text_utils.h"
#include "engine/update_run.h"
#include "tests/ui/qt/qt_test_helpers.h"
#include "ui/qt/qt_front_end.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/update_dialog.h"
#include "ui/texts.h"

namespace ovl {
namespace {

using namespace std::chrono_literals;
using test::Behaviour;
using test::ClickCheckBox;
using test::ClickItemText;
using test::ModalAnswerer;
using test::UpdateSite;

constexpr int kRunLimitMs = 20000;

QString Caption(const UpdateDialog& dialog) {
  return dialog.DownloadButton()->text();
}

class UpdateRunInDialog : public ::testing::Test {
 protected:
  void ExpectInstalled() const {
    const test::TempDir& local = site_.Local();
    EXPECT_TRUE(local.Exists("app/html/radio_une.htm"));
    EXPECT_EQ(local.Read("app/html/logo/radio_une.gif"), std::string(test::kLogoBytes, test::kLogoSize));
    EXPECT_EQ(local.Read("app/notes.txt"), "ligne 1\r\nligne 2\r\n");
    EXPECT_NE(local.Read("app/html/haut.htm").find("Radio Une"), std::string::npos);
    const std::string versions = local.Read("app/versions.txt");
    EXPECT_NE(versions.find("Version=2.2"), std::string::npos);
    EXPECT_NE(versions.find("Comment=Nouveaut\xE9s\\nCorrections"), std::string::npos);
    EXPECT_NE(versions.find("Version=2025.03"), std::string::npos);
  }

  UpdateSite site_;
  int argc_ = 1;
  char name_[11] = "test_ui_qt";
  char* argv_[2] = {name_, nullptr};
};

TEST_F(UpdateRunInDialog, ClicksDriveAWholeRunToTerminer) {
  RunInputs inputs = site_.Inputs();
  const std::unique_ptr<FrontEnd> frontEnd = CreateQtFrontEnd(argc_, argv_, false);

  // What a person does: tick both items, press "Télécharger >", wait for "Terminer" and press it.
  int step = 0;
  QStringList captions;
  QTimer person;
  QObject::connect(&person, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<UpdateDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    if (step == 0) {
      step = 1;
      ClickItemText(*dialog->Tree(), *dialog->FirstItem());
      ClickCheckBox(*dialog->Tree(), *dialog->FirstItem());
      ClickCheckBox(*dialog->Tree(), *dialog->SecondItem());
      QTest::mouseClick(dialog->DownloadButton(), Qt::LeftButton);
      captions << Caption(*dialog);
    } else if (step == 1 && Caption(*dialog) == "Terminer") {
      step = 2;
      captions << dialog->StatusLine()->text() << dialog->RunNote()->text();
      // What was done is said in place of the instruction to tick; nothing is left to cancel.
      EXPECT_TRUE(dialog->RunNote()->isVisible());
      EXPECT_FALSE(dialog->Instruction()->isVisible());
      EXPECT_FALSE(dialog->CancelButton()->isEnabled());
      EXPECT_EQ(dialog->ProgressBar()->value(), dialog->ProgressBar()->maximum());
      EXPECT_TRUE(dialog->RunLine()->text().contains(" sur ")) << dialog->RunLine()->text().toStdString();
      EXPECT_TRUE(dialog->ProgressBar()->isVisible());
      EXPECT_TRUE(dialog->ServerLabel()->text().startsWith("Serveur : 127.0.0.1:"));
      QTest::mouseClick(dialog->DownloadButton(), Qt::LeftButton);
    }
  });
  person.start(10);
  QTimer::singleShot(kRunLimitMs, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });

  const DialogEnd end = frontEnd->RunUpdateDialog(inputs);
  EXPECT_EQ(end, DialogEnd::Finished);
  EXPECT_EQ(step, 2);
  EXPECT_EQ(captions, QStringList({"Patientez...", QString::fromUtf8("Termin\xC3\xA9."),
                                   QString::fromUtf8("Mise \xC3\xA0 jour install\xC3\xA9"
                                                     "e : Ondaleo 2.2, Liste des radios 2025.03.")}));
  ExpectInstalled();
}

TEST_F(UpdateRunInDialog, UnattendedRunTicksEverythingAndFinishes) {
  RunInputs inputs = site_.Inputs();
  const std::unique_ptr<FrontEnd> frontEnd = CreateQtFrontEnd(argc_, argv_, true);
  QTimer::singleShot(kRunLimitMs, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  EXPECT_EQ(frontEnd->RunUpdateDialog(inputs), DialogEnd::Finished);
  ExpectInstalled();
}

TEST_F(UpdateRunInDialog, UnattendedRunEndsWithItsFailure) {
  Behaviour late;
  late.delay = 1000ms;
  site_.Server().SetBehaviour("/soft/listfiles.php", late);
  RunInputs inputs = site_.Inputs();
  const std::unique_ptr<FrontEnd> frontEnd = CreateQtFrontEnd(argc_, argv_, true);
  // Nobody would try again: after the failure's messages the dialog ends, as a failure.
  ModalAnswerer answerer;
  EXPECT_EQ(frontEnd->RunUpdateDialog(inputs), DialogEnd::Failed);
  ASSERT_EQ(answerer.Shown().size(), 2u);
  EXPECT_EQ(answerer.Shown()[1].text, FromCp1252(texts::kRunFailed));
}

// Before the install step nothing of the installation has changed: Annuler, Escape or the close box end the
// run at once, without a warning that would not be true.
TEST_F(UpdateRunInDialog, CancelEndsADownloadAtOnce) {
  // The software file never arrives whole: the run waits in its transfer.
  Behaviour stall;
  stall.stall = true;
  site_.Server().SetBehaviour("/soft/notes.txt", stall);
  RunInputs inputs = site_.Inputs();

  {
    // Before a run, Escape closes at once.
    UpdateDialog dialog(inputs, {});
    dialog.show();
    ModalAnswerer answerer;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(answerer.Shown().empty());
    EXPECT_EQ(dialog.End(), DialogEnd::Cancelled);
  }

  UpdateDialog dialog(inputs, {});
  dialog.show();
  ClickCheckBox(*dialog.Tree(), *dialog.FirstItem());
  QTest::mouseClick(dialog.DownloadButton(), Qt::LeftButton);
  // The software file is under way.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return dialog.FileLine()->toolTip().contains("notes.txt"); }, kRunLimitMs));
  EXPECT_EQ(Caption(dialog), "Patientez...");
  EXPECT_TRUE(dialog.ServerLabel()->isVisible());
  EXPECT_FALSE(dialog.DescriptionBox()->isVisible());

  // The choice is fixed while the run goes on: neither a click nor the space bar changes a check mark.
  EXPECT_FALSE(dialog.Tree()->isEnabled());
  ClickCheckBox(*dialog.Tree(), *dialog.FirstItem());
  ClickCheckBox(*dialog.Tree(), *dialog.SecondItem());
  QTest::keyClick(dialog.Tree(), Qt::Key_Space);
  EXPECT_EQ(dialog.FirstItem()->checkState(0), Qt::Checked);
  EXPECT_EQ(dialog.SecondItem()->checkState(0), Qt::Unchecked);
  EXPECT_EQ(dialog.CountText()->text(), "1");

  ModalAnswerer answerer;
  QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
  EXPECT_TRUE(answerer.Shown().empty());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.End(), DialogEnd::Cancelled);
  // The dialog and its run go first; the stalled transfer ends when the server stops, and finds the run gone.
}

// A long step (a slow listing) runs on the run's own thread: the dialog answers meanwhile, and Annuler ends
// the run at once, with nothing installed.
TEST_F(UpdateRunInDialog, CancelDuringAListingEndsAtOnce) {
  Behaviour slow;
  slow.delay = 300ms;
  site_.Server().SetBehaviour("/liste_radio/listfiles.php", slow);
  RunInputs inputs = site_.Inputs();
  inputs.access.timing.second = 100ms;  // 1.2 s per listing attempt: one attempt is enough
  const std::string versionsBefore = site_.Local().Read("app/versions.txt");
  UpdateDialog dialog(inputs, {});
  dialog.show();
  ClickCheckBox(*dialog.Tree(), *dialog.FirstItem());
  ClickCheckBox(*dialog.Tree(), *dialog.SecondItem());
  ModalAnswerer answerer;
  QTest::mouseClick(dialog.DownloadButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return site_.Server().CountRequests("/liste_radio/listfiles.php") == 1; },
                              kRunLimitMs));

  EXPECT_EQ(dialog.Phase(), RunPhase::Running);
  QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.End(), DialogEnd::Cancelled);
  QTest::qWait(50);
  EXPECT_TRUE(answerer.Shown().empty());
  EXPECT_EQ(site_.Local().Read("app/versions.txt"), versionsBefore);
  EXPECT_FALSE(site_.Local().Exists("app/html/radio_une.htm"));
}

TEST_F(UpdateRunInDialog, FailedListingBringsTheSelectionViewBack) {
  // The software folder's listing answers too late, twice.
  Behaviour late;
  late.delay = 1000ms;
  site_.Server().SetBehaviour("/soft/listfiles.php", late);
  UpdateDialog dialog(site_.Inputs(), {});
  dialog.show();
  ClickItemText(*dialog.Tree(), *dialog.FirstItem());
  ClickCheckBox(*dialog.Tree(), *dialog.FirstItem());
  ClickCheckBox(*dialog.Tree(), *dialog.SecondItem());
  ASSERT_EQ(dialog.CountText()->text(), "2");
  ASSERT_FALSE(dialog.Comment()->text().isEmpty());

  // When the last message shows, the selection view is already back.
  QString captionAtMessage;
  bool descriptionAtMessage = false;
  ModalAnswerer answerer;
  answerer.OnShown([&](const test::ShownMessage&) {
    captionAtMessage = Caption(dialog);
    descriptionAtMessage = dialog.DescriptionBox()->isVisible();
  });
  QTest::mouseClick(dialog.DownloadButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.Shown().size() >= 2; }, kRunLimitMs));

  EXPECT_EQ(answerer.Shown()[0].caption, "Erreur");
  // The failure says that nothing was changed and what was downloaded is kept.
  EXPECT_EQ(answerer.Shown()[0].text,
            QString::fromUtf8("Impossible de lister le r\xC3\xA9pertoire HTTP\n\n") +
                FromCp1252(texts::kListingFailedNextStep) + "\n\n" +
                FromCp1252(texts::kInstallationUnchanged));
  EXPECT_EQ(answerer.Shown()[1].caption, "Erreur");
  EXPECT_EQ(answerer.Shown()[1].text, FromCp1252(texts::kRunFailed));
  EXPECT_EQ(captionAtMessage, FromCp1252(texts::kDownloadButton));
  EXPECT_TRUE(descriptionAtMessage);

  EXPECT_EQ(Caption(dialog), FromCp1252(texts::kDownloadButton));
  EXPECT_TRUE(dialog.Tree()->isEnabled()) << "the choice is open again";
  EXPECT_TRUE(dialog.DescriptionBox()->isVisible());
  EXPECT_TRUE(dialog.VersionLine()->isVisible());
  EXPECT_TRUE(dialog.Comment()->isVisible());
  EXPECT_FALSE(dialog.StatusLine()->isVisible());
  EXPECT_FALSE(dialog.ProgressBar()->isVisible());
  EXPECT_FALSE(dialog.ServerLabel()->isVisible());
  EXPECT_EQ(dialog.FirstItem()->checkState(0), Qt::Unchecked);
  EXPECT_EQ(dialog.SecondItem()->checkState(0), Qt::Unchecked);
  EXPECT_EQ(dialog.CountText()->text(), "0");
  EXPECT_EQ(dialog.CountLabel()->text(), QString::fromUtf8("mise \xC3\xA0 jour selectionn\xC3\xA9"
                                                           "e."));
  EXPECT_EQ(dialog.VersionLine()->text(), "");
  EXPECT_EQ(dialog.Comment()->text(), "");
  // The item ticked last, whose notes were in sight, stays the current one.
  EXPECT_EQ(dialog.Tree()->selectedItems(), QList<QTreeWidgetItem*>{dialog.SecondItem()});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.Phase(), RunPhase::Failed);

  // The user may try again straight away.
  site_.Server().SetBehaviour("/soft/listfiles.php", Behaviour{});
  ClickCheckBox(*dialog.Tree(), *dialog.FirstItem());
  QTest::mouseClick(dialog.DownloadButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Caption(dialog) == "Terminer"; }, kRunLimitMs));
}

// After "Terminé." the update is installed and recorded, whichever way the dialog is closed: "Terminer" (the
// default, Enter) hands over to the main program, anything else ends as completed without that hand-off.
TEST_F(UpdateRunInDialog, EveryEndingAfterTermineCompletesTheUpdate) {
  struct EndingCase {
    const char* how;
    std::function<void(UpdateDialog&)> close;
    DialogEnd end;
  };
  const EndingCase cases[] = {
      {"Enter", [](UpdateDialog& d) { QTest::keyClick(d.focusWidget(), Qt::Key_Return); },
       DialogEnd::Finished},
      // Annuler has nothing left to cancel: it is disabled, and a click on it changes nothing.
      {"Annuler, then Escape",
       [](UpdateDialog& d) {
         EXPECT_FALSE(d.CancelButton()->isEnabled());
         QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
         EXPECT_TRUE(d.isVisible());
         QTest::keyClick(&d, Qt::Key_Escape);
       },
       DialogEnd::Completed},
      {"Escape", [](UpdateDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, DialogEnd::Completed},
      {"close box", [](UpdateDialog& d) { d.close(); }, DialogEnd::Completed},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.how);
    UpdateDialog dialog(site_.Inputs(), {});
    dialog.show();
    ModalAnswerer answerer;
    ClickCheckBox(*dialog.Tree(), *dialog.FirstItem());
    QTest::mouseClick(dialog.DownloadButton(), Qt::LeftButton);
    // The person had moved to Annuler meanwhile.
    dialog.CancelButton()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Caption(dialog) == "Terminer"; }, kRunLimitMs));
    EXPECT_EQ(dialog.focusWidget(), dialog.DownloadButton());
    EXPECT_TRUE(dialog.DownloadButton()->isDefault());
    EXPECT_FALSE(dialog.Tree()->isEnabled());

    c.close(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(answerer.Shown().empty()) << "no question once the run is over";
    EXPECT_EQ(dialog.End(), c.end);
  }
}

}  // namespace
}  // namespace ovl
