// The window of a slow update check, the messages of start-up in the dialogs, against servers on 127.0.0.1.
#include "ui/qt/checking_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/support/sample_manifest.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"
#include "tests/ui/qt/qt_test_helpers.h"
#include "ui/qt/notice_dialog.h"
#include "ui/qt/qt_front_end.h"
#include "ui/qt/qt_text.h"
#include "ui/texts.h"

namespace ovl {
namespace {

using namespace std::chrono_literals;

// What a person sees of the checking window while a check runs, and the stop they may press.
struct Watcher {
  // The check runs inside a modal window's event loop, so a timer does the looking: every 10 ms it
  // takes the active modal widget. The texts are copied before the click, and once the stop has
  // disabled the button, later ticks return early and leave them as they were.
  explicit Watcher(bool pressStop) {
    QObject::connect(&timer, &QTimer::timeout, [this, pressStop] {
      auto* window = qobject_cast<CheckingWindow*>(QApplication::activeModalWidget());
      if (window == nullptr || !window->isVisible() || !window->StopButton()->isEnabled()) return;
      seen = true;
      title = window->windowTitle();
      text = window->Text()->text();
      server = window->ServerLabel()->text();
      if (pressStop) QTest::mouseClick(window->StopButton(), Qt::LeftButton);
    });
    timer.start(10);
  }
  QTimer timer;
  bool seen = false;
  QString title, text, server;
};

// Each test gets a fresh folder with a manifest, a server on that folder and an empty software
// folder to compare with.
class CheckingWindowTest : public ::testing::Test {
 protected:
  CheckingWindowTest() { tree.Write("versions.txt", test::Manifest("01/01/10", "01/01/10")); }

  UpdateCheck CheckOf(const std::string& url) {
    // The check keeps its own copy of the address but reaches the folder and `access` through the
    // fixture. Changes to `access` made before the check runs therefore count, and it must not
    // outlive the test.
    return [this, url](const CheckHooks& hooks) {
      return ChooseServer({url}, software.Path(), access, {}, hooks);
    };
  }

  // The order matters: members are built from top to bottom, and the server takes its root from
  // `tree`.
  test::TempDir software, tree;
  test::TestHttpServer server{tree.Path()};
  ServerAccess access;
};

TEST_F(CheckingWindowTest, ASlowCheckShowsTheServerAskedAndStopsAtOnce) {
  // Only the stop can end this check: its server never answers, and its time limit is an hour.
  server.SetBehaviour("/versions.txt", {.stall = true});
  access.timing.attemptExtra = 1h;
  Watcher person(/*pressStop=*/true);
  // Returns once the watcher has pressed the stop; the expectations below then read what it copied
  // from the window.
  const ServerChoice choice = RunCheckInWindow(CheckOf(server.BaseUrl()), {});
  EXPECT_TRUE(person.seen);
  EXPECT_EQ(person.title, QString::fromUtf8("Mise \xC3\xA0 jour Ondaleo"));
  EXPECT_EQ(person.text, QString::fromUtf8("Recherche des mises \xC3\xA0 jour..."));
  EXPECT_EQ(person.server, QString::fromStdString("Serveur : 127.0.0.1:" + std::to_string(server.Port())));
  EXPECT_TRUE(choice.stopped);
  EXPECT_FALSE(choice.offer);
  // One request shows that the stop did not lead to another attempt.
  EXPECT_EQ(server.CountRequests("/versions.txt"), 1);
}

TEST_F(CheckingWindowTest, AQuickCheckPassesUnseen) {
  Watcher person(/*pressStop=*/false);
  const ServerChoice choice = RunCheckInWindow(CheckOf(server.BaseUrl()), {});
  // The watcher looks every 10 ms all the while, so this fails if the window is visible with its
  // button enabled at one of those moments.
  EXPECT_FALSE(person.seen);
  EXPECT_TRUE(choice.offer);
  EXPECT_FALSE(choice.stopped);
}

TEST(CheckingWindow, EscapeAndTheCloseBoxStopToo) {
  CheckingWindow window({});
  int stops = 0;
  QObject::connect(&window, &CheckingWindow::StopRequested, [&stops] { ++stops; });
  window.show();
  // 300 wide letters make the address far longer than the label. The text must then fit the
  // label's width and still end with the end of the address, so the shortening has to take place
  // further forward.
  window.ShowServer("https://" + std::string(300, 'm') + ".example/ovl");
  EXPECT_LE(window.ServerLabel()->fontMetrics().horizontalAdvance(window.ServerLabel()->text()),
            window.ServerLabel()->width())
      << "a long address keeps to its line";
  EXPECT_TRUE(window.ServerLabel()->text().endsWith(".example/ovl"));
  // Two ways of asking in a row, Escape and then closing, must give a single signal; the first
  // also disables the button.
  QTest::keyClick(&window, Qt::Key_Escape);
  window.close();
  EXPECT_EQ(stops, 1) << "once, however often asked";
  EXPECT_FALSE(window.StopButton()->isEnabled());
}

// Start-up's own messages in the dialogs.
class StartupMessagesInDialogs : public ::testing::Test {
 protected:
  // Qt needs argc and argv to stay valid as long as its application object, so they are members
  // instead of temporaries. The name is a writable array, as argv is not const: 10 characters and
  // the closing zero make 11.
  int argc_ = 1;
  char name_[11] = "test_ui_qt";
  char* argv_[2] = {name_, nullptr};
};

// Servers that answered without a trusted signature: said as such, without the notice that asks to check
// the connection (which was fine).
TEST_F(StartupMessagesInDialogs, NoSignedUpdateIsSaidInsteadOfTheUnreachableNotice) {
  const std::unique_ptr<FrontEnd> frontEnd = CreateQtFrontEnd(argc_, argv_, false);
  test::ModalAnswerer answerer;
  // Both causes go through one answerer, so entry 0 belongs to NoSignedUpdate and entry 1 to
  // NoAnswer.
  frontEnd->ShowNoServerAccepted(NoServerCause::NoSignedUpdate);
  frontEnd->ShowNoServerAccepted(NoServerCause::NoAnswer);
  ASSERT_EQ(answerer.Shown().size(), 2u);
  EXPECT_EQ(answerer.Shown()[0].text, FromCp1252(texts::kNoSignedUpdateHeadline));
  EXPECT_FALSE(answerer.Shown()[0].text.contains("connect"));
  EXPECT_TRUE(answerer.Shown()[1].text.startsWith("Impossible de se connecter au site internet"));
  // The expected text below is split after "\xA9" because a hex escape takes in each hex digit
  // that follows, and the "e" would become part of it. The second notice has no detail.
  const QString details[] = {answerer.Shown()[0].detail, answerer.Shown()[1].detail};
  EXPECT_TRUE(
      details[0].startsWith(QString::fromUtf8("Aucun serveur n'a fourni de mise \xC3\xA0 jour sign\xC3\xA9"
                                              "e par une cl\xC3\xA9 de confiance.")))
      << details[0].toStdString();
  EXPECT_EQ(details[1], QString());
}

// Nothing new: the information notice, with what is installed under it.
TEST_F(StartupMessagesInDialogs, NothingNewSaysWhatIsInstalled) {
  const std::unique_ptr<FrontEnd> frontEnd = CreateQtFrontEnd(argc_, argv_, false);
  test::ModalAnswerer answerer;
  Offer offer;
  // The two versions differ, so a mix-up of software and radio list would show in the detail line.
  offer.installedSoftware = "2.1";
  offer.installedRadioList = "45";
  frontEnd->ShowNothingNew(offer);
  ASSERT_EQ(answerer.Shown().size(), 1u);
  EXPECT_EQ(answerer.Shown()[0].caption, "Information");
  EXPECT_EQ(answerer.Shown()[0].text,
            QString::fromUtf8("Aucune mise \xC3\xA0 jour disponible pour l'instant."));
  EXPECT_EQ(answerer.Shown()[0].detail,
            QString::fromUtf8("Install\xC3\xA9 : Ondaleo 2.1, Liste des radios 45."));
}

TEST_F(StartupMessagesInDialogs, AnotherCopyIsSaidWhenItsWindowCannotBeBroughtForward) {
  const std::unique_ptr<FrontEnd> frontEnd = CreateQtFrontEnd(argc_, argv_, false);
  test::ModalAnswerer answerer;
  frontEnd->ShowAnotherCopyRunning(/*windowRaised=*/true);
  EXPECT_TRUE(answerer.Shown().empty()) << "its window in front says it all";
  // No X display here: no window can be brought forward.
  frontEnd->ShowAnotherCopyRunning(/*windowRaised=*/false);
  // Exactly one in total: the call with windowRaised true added nothing, and the second call
  // showed the notice.
  ASSERT_EQ(answerer.Shown().size(), 1u);
  EXPECT_EQ(answerer.Shown()[0].caption, "Information");
  EXPECT_EQ(answerer.Shown()[0].text,
            QString::fromUtf8("Une autre copie d'OVL Update est d\xC3\xA9j\xC3\xA0 en cours."));
}

}  // namespace
}  // namespace ovl
