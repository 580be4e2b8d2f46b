// The four message dialogs: caption, text, OK, placement, and their skin.
#include "ui/qt/notice_dialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>

#include "tests/ui/qt/qt_test_helpers.h"
#include "ui/qt/qt_text.h"
#include "ui/texts.h"

namespace ovl {
namespace {

// Expected strings are kept as UTF-8 bytes and decoded with fromUtf8 when compared.
struct NoticeCase {
  Notice notice;
  const char* caption;  // UTF-8
  const char* text;     // UTF-8
};

TEST(NoticeDialogs, ShowTheirCaptionAndWholeTextCentredOnTop) {
  const DialogSetup plain;
  // A hex escape swallows every hex digit that follows it, so a literal is split where the next
  // letter is one of a to f: "\xAA" then "che", since "\xAAc" would be read as a single escape.
  const NoticeCase cases[] = {
      {Notice::NoServerList, "Probl\xC3\xA8me",
       "Impossible de trouver la liste des URL de mise \xC3\xA0 jour dans URLs_update.txt."},
      {Notice::NothingNew, "Information", "Aucune mise \xC3\xA0 jour disponible pour l'instant."},
      {Notice::Unreachable, "Probl\xC3\xA8me",
       "Impossible de se connecter au site internet pour\nv\xC3\xA9rifier les mises a jours.\n\n"
       "V\xC3\xA9rifiez que vous \xC3\xAAtes bien connect\xC3\xA9 \xC3\xA0 Internet.\n"
       "V\xC3\xA9rifiez qu'aucun firewall emp\xC3\xAA"
       "che votre connexion.\n\n"
       "Vous pouvez d\xC3\xA9sactiver cette fonction dans les options."},
      {Notice::NothingSelected, "Erreur",
       "Aucune mise \xC3\xA0 jour s\xC3\xA9lectionn\xC3\xA9"
       "e."},
  };
  const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
  for (const NoticeCase& c : cases) {
    const auto dialog = std::make_unique<NoticeDialog>(c.notice, plain);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(dialog->Text()->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(dialog->OkButton()->text(), "OK");
    EXPECT_TRUE(dialog->OkButton()->isDefault());
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    // The window's frame may become known only some time after show(), so the position is polled
    // for up to two seconds. The one-pixel tolerance covers the rounding of a centre when a side
    // has an even length.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (dialog->frameGeometry().center() - centre).manhattanLength() <= 1; }, 2000))
        << c.caption;

    // Every line fits its label, and the label fits the dialog above the OK button.
    const QLabel& label = *dialog->Text();
    // Without a wrap flag, only the line breaks in the text split it, so this is the size of the
    // text with each line whole. The Unreachable text has six breaks and so needs seven lines, two
    // of them blank.
    const QSize needed =
        QFontMetrics(label.font()).boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignLeft, label.text()).size();
    EXPECT_GE(label.width(), needed.width()) << c.caption;
    EXPECT_GE(label.height(), needed.height()) << c.caption;
    EXPECT_LE(label.geometry().right(), dialog->width());
    EXPECT_LE(label.geometry().bottom(), dialog->OkButton()->geometry().top());

    // The dialog was opened with show(), not exec(), so control comes back here after the click
    // and the result can be read while the dialog still exists.
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
  }
}

// What start-up knows beyond the notice: wrapped under its text, every line shown above OK.
TEST(NoticeDialogs, ADetailWrapsUnderTheTextAndTheDialogGrowsForIt) {
  // 48 characters four times make 192, too long for one line of the dialog.
  const QString detail = QString("Aucun serveur n'a fourni de mise a jour signee. ").repeated(4);
  // The same notice without a detail, as the measure for the growth checked at the end. It is
  // never shown, so its geometry is what construction gave it.
  NoticeDialog plain(Notice::Unreachable, DialogSetup{});
  NoticeDialog dialog(Notice::Unreachable, DialogSetup{}, nullptr, detail);
  dialog.show();
  EXPECT_EQ(plain.Detail(), nullptr);
  ASSERT_NE(dialog.Detail(), nullptr);
  const QLabel& label = *dialog.Detail();
  EXPECT_EQ(label.text(), detail);
  EXPECT_TRUE(label.wordWrap());
  // heightForWidth gives the height the wrapped text needs at the label's real width; a lower
  // label would cut off its last lines.
  EXPECT_GE(label.height(), label.heightForWidth(label.width()));
  EXPECT_GT(label.height(), 2 * label.fontMetrics().height()) << "several lines";
  EXPECT_GT(label.geometry().top(), dialog.Text()->geometry().bottom());
  EXPECT_LE(label.geometry().bottom(), dialog.OkButton()->geometry().top());
  EXPECT_LE(label.geometry().right(), dialog.width());
  // The dialog must grow by just as much as OK moves down, which keeps the margin under the
  // button: if OK sits 60 pixels lower, the dialog is 60 pixels taller.
  EXPECT_EQ(dialog.height() - plain.height(), dialog.OkButton()->y() - plain.OkButton()->y());
}

// A long message of ours (a signing fault) wraps within a usual message's width instead of making the dialog
// as wide as its line; every line shows above OK.
TEST(NoticeDialogs, ALongTextOfOursWrapsWithinTheScreen) {
  const QString text = FromCp1252(texts::SigningFaultText(SigningFault::kRecordUnwritable));
  NoticeDialog dialog(FromCp1252(texts::kErrorCaption), text, DialogSetup{});
  dialog.show();
  const QLabel& label = *dialog.Text();
  EXPECT_EQ(label.text(), text);
  EXPECT_TRUE(label.wordWrap());
  EXPECT_GE(label.height(), label.heightForWidth(label.width()));
  EXPECT_GT(label.height(), 3 * label.fontMetrics().height()) << "several lines";
  // The text's width on a single line is the yardstick: if that were 1200 pixels, the dialog would
  // have to stay under 600.
  EXPECT_LT(dialog.width(), label.fontMetrics().horizontalAdvance(text) / 2);
  EXPECT_LE(label.geometry().right(), dialog.width());
  EXPECT_LE(label.geometry().bottom(), dialog.OkButton()->geometry().top());
  EXPECT_LE(dialog.OkButton()->geometry().right(), dialog.width());
}

// "Nothing new" informs; the others warn.
TEST(NoticeDialogs, NothingNewBearsTheInformationIcon) {
  for (const Notice notice :
       {Notice::NoServerList, Notice::NothingNew, Notice::Unreachable, Notice::NothingSelected}) {
    // The dialog is not shown here: its icon, title and accessible texts must be in place once it
    // is constructed.
    NoticeDialog dialog(notice, {});
    EXPECT_EQ(dialog.Icon(), notice == Notice::NothingNew ? MessageIcon::Information : MessageIcon::Warning)
        << static_cast<int>(notice);
    // A screen reader names the window and reads its message.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&dialog);
    // The query can return null, and the lines below dereference the result, so the test stops
    // here in that case.
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), dialog.windowTitle());
    EXPECT_EQ(face->text(QAccessible::Description), dialog.Text()->text());
  }
}

TEST(NoticeDialogs, EscapeClosesThem) {
  NoticeDialog dialog{Notice::NothingNew, DialogSetup{}};
  dialog.show();
  // The key goes to the dialog itself, so closing does not depend on which child has the focus.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace ovl
