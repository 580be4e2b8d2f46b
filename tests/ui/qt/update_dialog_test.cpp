// The update dialog's selection side: the tree, the count, the description, the frame, the about box.
#include "ui/qt/update_dialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>

#include "base/version.h"
#include "tests/ui/qt/qt_test_helpers.h"
#include "ui/qt/check_box_style.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/qt_text.h"
#include "ui/texts.h"

namespace ovl {
namespace {

using test::ClickCheckBox;
using test::ClickItemText;
using test::ModalAnswerer;
using test::SampleState;

QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

struct TreeCase {
  bool software;
  bool radioList;
  QStringList items;
};

// Two items come unticked; a lone one comes ticked, so that a first Enter starts it. Either way the first
// item's notes are in sight from the start.
TEST(UpdateDialogTree, HoldsTheAvailableItemsTickedWhenAlone) {
  const TreeCase cases[] = {
      {true, true, {"Ondaleo 2.2", "Liste des radios 2025.03"}},
      {true, false, {"Ondaleo 2.2"}},
      {false, true, {"Liste des radios 2025.03"}},
  };
  for (const TreeCase& c : cases) {
    UpdateDialog dialog(SampleState(c.software, c.radioList), {});
    QStringList items;
    for (int i = 0; i < dialog.Tree()->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = dialog.Tree()->topLevelItem(i);
      items << item->text(0);
      EXPECT_EQ(item->checkState(0), c.items.size() == 1 ? Qt::Checked : Qt::Unchecked);
      EXPECT_EQ(item->childCount(), 0);
      // A line cut by the tree's width can be read whole on hover.
      EXPECT_EQ(item->toolTip(0), item->text(0));
    }
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(dialog.FirstItem(), dialog.Tree()->topLevelItem(0));
    EXPECT_EQ(dialog.SecondItem() != nullptr, c.items.size() == 2);
    EXPECT_EQ(dialog.CountText()->text(), c.items.size() == 1 ? "1" : "0");
    EXPECT_EQ(dialog.CountLabel()->text(), Utf8("mise \xC3\xA0 jour selectionn\xC3\xA9"
                                                "e."));
    EXPECT_EQ(dialog.VersionLine()->text(),
              c.software ? "Version 2.2 - 14/03/25" : "Version 2025.03 - 16/03/25");
    EXPECT_FALSE(dialog.Comment()->text().isEmpty());
  }
}

TEST(UpdateDialogFrame, FollowsTheTemplate) {
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();

  EXPECT_EQ(dialog.windowTitle(), Utf8("Mise \xC3\xA0 jour Ondaleo"));
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(dialog.windowIcon().isNull());
  EXPECT_EQ(dialog.DownloadButton()->text(), Utf8("T\xC3\xA9l\xC3\xA9"
                                                  "charger >"));
  EXPECT_TRUE(dialog.DownloadButton()->isDefault());
  EXPECT_EQ(dialog.focusWidget(), dialog.Tree());
  EXPECT_TRUE(dialog.DescriptionBox()->isVisible());
  EXPECT_FALSE(dialog.StatusLine()->isVisible());
  EXPECT_FALSE(dialog.ProgressBar()->isVisible());
  EXPECT_FALSE(dialog.ServerLabel()->isVisible());

  // 247 x 175 dialog units, the same scale across and down.
  const DialogUnits du(dialog.font());
  const double expected = (247 * du.BaseX() / 4) / (175 * du.BaseY() / 8);
  EXPECT_NEAR(static_cast<double>(dialog.width()) / dialog.height(), expected, 0.01);
  EXPECT_GE(dialog.width(), 247 * du.BaseX() / 4 - 1);

  // Centred with its frame once the platform knows the frame.
  const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return (dialog.frameGeometry().center() - centre).manhattanLength() <= 1; }, 2000))
      << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y();
}

TEST(UpdateDialogCount, FollowsCheckBoxClicksAndKeys) {
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();
  QTreeWidget& tree = *dialog.Tree();
  const QString one = Utf8(
      "mise \xC3\xA0 jour selectionn\xC3\xA9"
      "e.");
  const QString many = Utf8(
      "mises \xC3\xA0 jour selectionn\xC3\xA9"
      "es.");

  ClickCheckBox(tree, *dialog.FirstItem());
  EXPECT_EQ(dialog.FirstItem()->checkState(0), Qt::Checked);
  EXPECT_EQ(dialog.CountText()->text(), "1");
  EXPECT_EQ(dialog.CountLabel()->text(), one);

  ClickCheckBox(tree, *dialog.SecondItem());
  EXPECT_EQ(dialog.CountText()->text(), "2");
  EXPECT_EQ(dialog.CountLabel()->text(), many);

  // A click on an item's text selects it and leaves every check mark as it was.
  ClickItemText(tree, *dialog.FirstItem());
  EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{dialog.FirstItem()});
  EXPECT_EQ(dialog.FirstItem()->checkState(0), Qt::Checked);
  EXPECT_EQ(dialog.SecondItem()->checkState(0), Qt::Checked);
  EXPECT_EQ(dialog.CountText()->text(), "2");

  // The space bar toggles the current item, and the count follows.
  tree.setFocus();
  QTest::keyClick(&tree, Qt::Key_Space);
  EXPECT_EQ(dialog.FirstItem()->checkState(0), Qt::Unchecked);
  EXPECT_EQ(dialog.CountText()->text(), "1");
  EXPECT_EQ(dialog.CountLabel()->text(), one);

  ClickCheckBox(tree, *dialog.SecondItem());
  EXPECT_EQ(dialog.CountText()->text(), "0");
  EXPECT_EQ(dialog.CountLabel()->text(), one);
}

TEST(UpdateDialogDescription, ShowsTheSelectedItem) {
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();
  QTreeWidget& tree = *dialog.Tree();
  // The comment's backslash-n is a line break; the euro sign and the oe ligature are Windows-1252 bytes.
  const QString softwareComment = Utf8("Nouveaut\xC3\xA9s\nCorrections \xE2\x82\xAC \xC5\x93");

  ClickItemText(tree, *dialog.FirstItem());
  EXPECT_EQ(dialog.VersionLine()->text(), "Version 2.2 - 14/03/25");
  EXPECT_EQ(dialog.Comment()->text(), softwareComment);

  ClickItemText(tree, *dialog.SecondItem());
  EXPECT_EQ(dialog.VersionLine()->text(), "Version 2025.03 - 16/03/25");
  EXPECT_EQ(dialog.Comment()->text(), Utf8("Liste \xC3\xA9tendue"));

  ClickItemText(tree, *dialog.FirstItem());
  EXPECT_EQ(dialog.Comment()->text(), softwareComment);
  EXPECT_EQ(dialog.Comment()->text().count('\n'), 1);
  EXPECT_EQ(dialog.FirstItem()->checkState(0), Qt::Unchecked);

  // With only the radio list newer, its single item shows the radio list's record.
  UpdateDialog other(SampleState(false, true), {});
  other.show();
  ClickItemText(*other.Tree(), *other.FirstItem());
  EXPECT_EQ(other.VersionLine()->text(), "Version 2025.03 - 16/03/25");
  EXPECT_EQ(other.Comment()->text(), Utf8("Liste \xC3\xA9tendue"));
}

// From the keyboard alone: the focus starts in the tree, Space ticks the item in sight, and ticking another
// shows its notes.
TEST(UpdateDialogTree, OpensReadyForTheKeyboard) {
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  ASSERT_EQ(dialog.focusWidget(), dialog.Tree());
  EXPECT_EQ(dialog.VersionLine()->text(), "Version 2.2 - 14/03/25");
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Space);
  EXPECT_EQ(dialog.FirstItem()->checkState(0), Qt::Checked);
  EXPECT_EQ(dialog.CountText()->text(), "1");
  ClickCheckBox(*dialog.Tree(), *dialog.SecondItem());
  EXPECT_EQ(dialog.VersionLine()->text(), "Version 2025.03 - 16/03/25");
  EXPECT_EQ(dialog.Comment()->text(), Utf8("Liste \xC3\xA9tendue"));
}

// A larger window gives its room to the notes and the tree; the buttons keep to the bottom right.
TEST(UpdateDialogFrame, GrowsWithItsWindow) {
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();
  const QSize smallest = dialog.size();
  EXPECT_EQ(dialog.minimumSize(), smallest);
  EXPECT_NE(dialog.maximumSize(), smallest) << "the window can be resized";
  const QRect notes = dialog.DescriptionArea()->geometry();
  const QRect tree = dialog.Tree()->geometry();
  const QPoint fromCorner =
      QPoint(dialog.width(), dialog.height()) - dialog.CancelButton()->geometry().bottomRight();
  dialog.resize(smallest + QSize(300, 200));
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.size() == smallest + QSize(300, 200); }));
  EXPECT_GE(dialog.DescriptionArea()->width(), notes.width() + 290);
  EXPECT_GE(dialog.DescriptionArea()->height(), notes.height() + 130);
  EXPECT_GE(dialog.Tree()->height(), tree.height() + 50);
  EXPECT_EQ(QPoint(dialog.width(), dialog.height()) - dialog.CancelButton()->geometry().bottomRight(),
            fromCorner);
  EXPECT_FALSE(dialog.Tree()->geometry().intersects(dialog.DescriptionBox()->geometry()));
  EXPECT_FALSE(dialog.DescriptionBox()->geometry().intersects(dialog.CountText()->geometry()));
  EXPECT_FALSE(dialog.CountLabel()->geometry().intersects(dialog.DownloadButton()->geometry()));
}

// Release notes much longer than the description box, with a version line that wraps.
RunInputs LongNotes() {
  RunInputs inputs = SampleState(true, true);
  inputs.offer.software.version = "2.2 (pr\xE9version de printemps avec le nouveau lecteur audio)";
  std::string comment = "Nouveaut\xE9s :";
  for (int line = 1; line <= 12; ++line) {
    comment += "\\n- changement num\xE9ro " + std::to_string(line) +
               " de cette version, d\xE9"
               "crit en une phrase";
  }
  inputs.offer.software.comment = comment;
  return inputs;
}

// Makes the application font `points` large while it lives (the dialogs scale with it, as at 2x).
class AppFont {
 public:
  explicit AppFont(int points) : saved_(QApplication::font()) {
    QFont font = saved_;
    font.setPointSize(points);
    QApplication::setFont(font);
  }
  ~AppFont() { QApplication::setFont(saved_); }

 private:
  QFont saved_;
};

TEST(UpdateDialogDescription, LongNotesWrapAndScrollIntoView) {
  for (const int points : {9, 18}) {
    SCOPED_TRACE(points);
    const AppFont font(points);
    UpdateDialog dialog(LongNotes(), {});
    dialog.show();
    QScrollArea& area = *dialog.DescriptionArea();
    QScrollBar& bar = *area.verticalScrollBar();
    ClickItemText(*dialog.Tree(), *dialog.FirstItem());
    // The new text is laid out on the next turns of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.maximum() > 0 && bar.isVisible(); }, 2000));

    const QWidget& content = *area.widget();
    const QLabel& version = *dialog.VersionLine();
    const QLabel& comment = *dialog.Comment();
    ASSERT_EQ(comment.text().count('\n'), 12);
    // Both texts wrap to the width they are given and get every line's height; the comment starts below the
    // version line, and neither is wider than what the box shows.
    EXPECT_GT(version.height(), QFontMetrics(version.font()).height()) << "the version line wraps";
    EXPECT_GE(version.height(), version.heightForWidth(version.width()));
    EXPECT_GE(comment.height(), comment.heightForWidth(comment.width()));
    EXPECT_LE(version.geometry().bottom(), comment.geometry().top());
    EXPECT_LE(content.width(), area.viewport()->width());
    EXPECT_LE(comment.geometry().bottom(), content.height());
    // The box shows a few lines; the scroll bar reaches the rest, down to the last line, and the keyboard can
    // reach the scroll bar.
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.maximum(), content.height() - area.viewport()->height());
    EXPECT_EQ(area.focusPolicy(), Qt::StrongFocus);
    bar.setValue(bar.maximum());
    QApplication::processEvents();
    const QPoint lastLine = comment.mapTo(area.viewport(), comment.rect().bottomLeft());
    EXPECT_LE(lastLine.y(), area.viewport()->height());
    EXPECT_GE(lastLine.y(), 0);
    // Inside the description box.
    EXPECT_TRUE(dialog.DescriptionBox()->geometry().contains(area.geometry()));

    // A short comment needs no scrolling, and Tab passes the area by.
    ClickItemText(*dialog.Tree(), *dialog.SecondItem());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.maximum() == 0; }, 2000));
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(area.focusPolicy(), Qt::NoFocus);
  }
}

TEST(UpdateDialogDescription, TabIntoTheTreeShowsTheFirstItem) {
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // As after a failed run: nothing selected, the focus elsewhere.
  dialog.Tree()->clearSelection();
  dialog.VersionLine()->clear();
  dialog.DownloadButton()->setFocus();
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(dialog.focusWidget(), dialog.Tree());
  EXPECT_EQ(dialog.Tree()->selectedItems(), QList<QTreeWidgetItem*>{dialog.FirstItem()});
  EXPECT_EQ(dialog.VersionLine()->text(), "Version 2.2 - 14/03/25");
  EXPECT_EQ(dialog.FirstItem()->checkState(0), Qt::Unchecked) << "reaching the tree ticks nothing";

  // Coming back to it keeps what was chosen there.
  dialog.Tree()->setCurrentItem(dialog.SecondItem());
  dialog.DownloadButton()->setFocus();
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(dialog.Tree()->selectedItems(), QList<QTreeWidgetItem*>{dialog.SecondItem()});
}

TEST(UpdateDialogLook, PlainTreeDrawsItsCheckBoxesClearly) {
  // The outline of a box contrasts with the background it is drawn on (3:1 at least, as asked of controls),
  // on a light and on a dark desktop.
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const std::pair<QColor, QColor> desktops[] = {{Qt::black, Qt::white},
                                                {QColor(0xe8, 0xe8, 0xe8), QColor(0x1e, 0x1f, 0x22)}};
  for (const auto& [text, base] : desktops) {
    QPalette palette;
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, base);
    const double a = luminance(CheckBoxOutline(palette));
    const double b = luminance(base);
    EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 3.0) << base.name().toStdString();
  }
  UpdateDialog plain(SampleState(true, true), {});
  EXPECT_NE(dynamic_cast<ClearCheckBoxStyle*>(plain.Tree()->style()), nullptr);
  // The skin draws its own boxes.
  UpdateDialog skinned(SampleState(true, true), DialogSetup{"QDialog { color: black; }", false, 96});
  EXPECT_EQ(dynamic_cast<ClearCheckBoxStyle*>(skinned.Tree()->style()), nullptr);
}

// Once the run has begun, the tree is disabled: what was ticked stays plain to see (3:1 against the
// background, as asked of controls).
TEST(UpdateDialogLook, GreyedTicksStayVisibleInThePlainLook) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();
  // The row of the second item, neither selected nor current: only its box and its text are drawn on it.
  dialog.SecondItem()->setCheckState(0, Qt::Checked);
  dialog.Tree()->setCurrentItem(dialog.FirstItem());
  dialog.Tree()->setEnabled(false);
  const QImage image = dialog.Tree()->viewport()->grab().toImage();
  const double scale = image.devicePixelRatio();
  const QRect row = dialog.Tree()->visualItemRect(dialog.SecondItem());
  // The box is at the start of the row, as high as it.
  const QRect box(row.left(), row.top(), row.height() + 4, row.height());
  double darkest = 1;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      darkest = std::min(darkest, luminance(image.pixelColor(QPoint(x, y) * scale)));
    }
  }
  const double base = luminance(dialog.Tree()->palette().color(QPalette::Active, QPalette::Base));
  EXPECT_GE((std::max(darkest, base) + 0.05) / (std::min(darkest, base) + 0.05), 3.0) << darkest;
}

TEST(UpdateDialogRun, NothingCheckedShowsTheNoticeAndStartsNothing) {
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();
  ModalAnswerer answerer;
  QTest::mouseClick(dialog.DownloadButton(), Qt::LeftButton);

  ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.Shown().empty(); }));
  ASSERT_EQ(answerer.Shown().size(), 1u);
  EXPECT_EQ(answerer.Shown()[0].caption, "Erreur");
  EXPECT_EQ(answerer.Shown()[0].text, Utf8("Aucune mise \xC3\xA0 jour s\xC3\xA9lectionn\xC3\xA9"
                                           "e."));
  EXPECT_EQ(dialog.DownloadButton()->text(), Utf8("T\xC3\xA9l\xC3\xA9"
                                                  "charger >"));
  EXPECT_EQ(dialog.Phase(), RunPhase::Choosing);
  EXPECT_TRUE(dialog.DescriptionBox()->isVisible());
  EXPECT_FALSE(dialog.ProgressBar()->isVisible());
  EXPECT_TRUE(dialog.isVisible());
}

// An 11 MB batch whose second file is large: the bar and the count move with its bytes, the line under the
// bar names it, and the bar is full only once the batch is done.
TEST(UpdateDialogRun, TheBarAndTheCountFollowTheBytes) {
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();
  dialog.OnPhase(RunPhase::Running);
  using Kind = Progress::Kind;
  constexpr std::int64_t kTotal = 11'000'000;
  const struct {
    Progress event;
    int bar;  // of 1000
    const char* count;
    const char* file;
  } cases[] = {
      {{Batch::Software, 0, 2, 0, 11000, "petit.txt", Kind::FileStarted, 0, kTotal}, 0, "0ko", "petit.txt"},
      {{Batch::Software, 1, 2, 3000, 11000, "gros.exe", Kind::FileStarted, 3'000'000, kTotal},
       272,
       "3000ko",
       "gros.exe"},
      {{Batch::Software, 1, 2, 7400, 11000, "gros.exe", Kind::Receiving, 7'400'000, kTotal},
       672,
       "7400ko",
       "gros.exe"},
      // Every byte in, the file not yet checked and installed.
      {{Batch::Software, 1, 2, 11000, 11000, "gros.exe", Kind::Receiving, kTotal, kTotal},
       999,
       "11000ko",
       "gros.exe"},
      {{Batch::Software, 2, 2, 11000, 11000, "", Kind::BatchDone, kTotal, kTotal}, 1000, "11000ko", nullptr},
      // Listed sizes that add up to nothing: by the files.
      {{Batch::Logos, 1, 4, 0, 0, "a.gif", Kind::FileStarted, 0, 0}, 250, "0ko", "a.gif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event.doneBytes);
    dialog.OnProgress(c.event);
    EXPECT_EQ(dialog.ProgressBar()->maximum(), 1000);
    EXPECT_EQ(dialog.ProgressBar()->value(), c.bar);
    const QString batch = c.event.batch == Batch::Software ? "Logiciel" : "Logos";
    EXPECT_EQ(dialog.StatusLine()->text(), Utf8("T\xC3\xA9l\xC3\xA9"
                                                "chargement : ") +
                                               batch + " - " + c.count + " (de " +
                                               QString::number(c.event.totalKo) + "ko)");
    EXPECT_EQ(dialog.FileLine()->text(), c.file ? "Fichier en cours : " + QString(c.file) : QString());
  }
  EXPECT_TRUE(dialog.FileLine()->isVisible());
  EXPECT_FALSE(dialog.FileLine()->geometry().intersects(dialog.ProgressBar()->geometry()));
  EXPECT_FALSE(dialog.FileLine()->geometry().intersects(dialog.CountText()->geometry()));

  // A name too long for the line loses its middle; it shows whole on hover.
  const std::string longName(200, 'x');
  dialog.OnProgress({Batch::Software, 0, 1, 0, 1, longName + ".exe", Kind::FileStarted, 0, 1000});
  EXPECT_TRUE(dialog.FileLine()->text().endsWith(".exe"));
  EXPECT_LE(dialog.FileLine()->fontMetrics().horizontalAdvance(dialog.FileLine()->text()),
            dialog.FileLine()->width());
  EXPECT_EQ(dialog.FileLine()->toolTip(), "Fichier en cours : " + QString::fromStdString(longName) + ".exe");

  dialog.OnPhase(RunPhase::Finished);
  EXPECT_EQ(dialog.FileLine()->text(), "");
}

// Whether `label` shows `text` whole in its own rectangle, wrapped as it wraps.
bool ShowsWhole(const QLabel& label) {
  const QRect room = label.contentsRect();
  const int flags = static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
  const QRect needed =
      label.fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), flags, label.text());
  return needed.width() <= room.width() && needed.height() <= room.height();
}

// 200 MiB: the status line of the folder under way keeps its first and last characters.
TEST(UpdateDialogRun, TheStatusLineIsNeverCut) {
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();
  dialog.OnPhase(RunPhase::Running);
  constexpr std::int64_t kBig = 209'715'200;
  for (const Batch batch : {Batch::Radios, Batch::Logos, Batch::Software}) {
    dialog.OnProgress({batch, 3, 9, 204800, 204800, "fichier.bin", Progress::Kind::Receiving, kBig, kBig});
    EXPECT_TRUE(dialog.StatusLine()->text().endsWith("(de 204800ko)"));
    EXPECT_TRUE(ShowsWhole(*dialog.StatusLine())) << dialog.StatusLine()->text().toStdString();
  }
}

// Radios, then Logos, then Logiciel fill one bar once; under it the whole update in sizes people read.
TEST(UpdateDialogRun, OneBarRunsOnceAcrossTheBatches) {
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();
  dialog.OnPhase(RunPhase::Running);
  using Kind = Progress::Kind;
  const auto event = [](Batch batch, Kind kind, std::int64_t batchDone, std::int64_t batchTotal,
                        std::int64_t runDone) {
    Progress p{batch, 0, 1, 0, 0, kind == Kind::BatchDone ? "" : "f", kind, batchDone, batchTotal};
    p.runDoneBytes = runDone;
    p.runTotalBytes = 210'000'000;
    return p;
  };
  const struct {
    Progress event;
    int bar;
    const char* line;
  } cases[] = {
      {event(Batch::Radios, Kind::FileStarted, 0, 10'000'000, 0), 0, "0 ko sur 210 Mo"},
      {event(Batch::Radios, Kind::BatchDone, 10'000'000, 10'000'000, 10'000'000), 47, "10 Mo sur 210 Mo"},
      {event(Batch::Logos, Kind::Receiving, 600'000, 1'000'000, 10'600'000), 50, "10,6 Mo sur 210 Mo"},
      {event(Batch::Logos, Kind::BatchDone, 1'000'000, 1'000'000, 11'000'000), 52, "11 Mo sur 210 Mo"},
      {event(Batch::Software, Kind::Receiving, 199'000'000, 199'000'000, 210'000'000), 999,
       "210 Mo sur 210 Mo"},
      {event(Batch::Software, Kind::BatchDone, 199'000'000, 199'000'000, 210'000'000), 1000,
       "210 Mo sur 210 Mo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    dialog.OnProgress(c.event);
    EXPECT_EQ(dialog.ProgressBar()->value(), c.bar);
    EXPECT_EQ(dialog.RunLine()->text(), c.line);
  }
  Progress known = cases[2].event;
  known.bytesPerSecond = 3'400'000;
  known.secondsLeft = 160;
  dialog.OnProgress(known);
  EXPECT_EQ(dialog.RunLine()->text(),
            Utf8("10,6 Mo sur 210 Mo \xC2\xB7 3,4 Mo/s \xC2\xB7 encore 2 min 40 s"));
  EXPECT_TRUE(ShowsWhole(*dialog.RunLine()));
  // Once everything has come, no time is left to say.
  Progress done = cases[5].event;
  done.bytesPerSecond = 3'400'000;
  done.secondsLeft = 0;
  dialog.OnProgress(done);
  EXPECT_EQ(dialog.RunLine()->text(), "210 Mo sur 210 Mo");
}

TEST(UpdateDialogTexts, SizesAndDurationsAsPeopleReadThem) {
  const std::pair<std::int64_t, const char*> sizes[] = {
      {0, "0 ko"},
      {999, "999 octets"},
      {1000, "1 ko"},
      {999'999, "999 ko"},
      {1'000'000, "1 Mo"},
      {3'456'789, "3,4 Mo"},
      {99'990'000, "99,9 Mo"},
      {209'715'200, "209 Mo"},
      {1'234'000'000, "1,2 Go"},
      {-5, "0 ko"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(texts::ReadableSize(bytes), text) << bytes;
  const std::pair<std::int64_t, const char*> durations[] = {
      {0, "0 s"},          {59, "59 s"},         {60, "1 min"},
      {160, "2 min 40 s"}, {3900, "1 h 05 min"}, {7260, "2 h 01 min"},
  };
  for (const auto& [seconds, text] : durations) EXPECT_EQ(texts::ReadableDuration(seconds), text) << seconds;
}

// The warning that the main program closes stays whole in sight while the page is rebuilt, and goes with the
// run.
TEST(UpdateDialogRun, TheClosingWarningStaysUntilTheRunEnds) {
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();
  dialog.OnPhase(RunPhase::Running);
  dialog.OnStep(RunStep::ClosingMainProgram);
  dialog.OnStep(RunStep::BuildingRadioPage);
  const QString warning = FromCp1252(texts::kClosingMainProgram);
  EXPECT_EQ(dialog.RunNote()->text(), warning);
  EXPECT_TRUE(dialog.RunNote()->isVisible());
  EXPECT_TRUE(ShowsWhole(*dialog.RunNote()));
  EXPECT_FALSE(dialog.Instruction()->isVisible());
  EXPECT_FALSE(dialog.RunNote()->geometry().intersects(dialog.Tree()->geometry()));
  EXPECT_EQ(dialog.StatusLine()->text(), Utf8("G\xC3\xA9n\xC3\xA9ration du fichier haut.htm..."));
  dialog.OnPhase(RunPhase::Failed);
  EXPECT_FALSE(dialog.RunNote()->isVisible());
  EXPECT_TRUE(dialog.Instruction()->isVisible());
}

QString AccessibleName(QObject* object) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  return face ? face->text(QAccessible::Name) : QString();
}

// The names of `object`'s accessible descendants, depth first.
void CollectNames(QAccessibleInterface* face, QStringList& names) {
  if (face == nullptr) return;
  names << face->text(QAccessible::Name);
  for (int i = 0; i < face->childCount(); ++i) CollectNames(face->child(i), names);
}

// A screen reader hears what each control is: the tree, each item with its version and its tick, the notes,
// the count in reading order, the bar with where the run stands, and the focus on the bar during a run.
TEST(UpdateDialogAccessibility, EveryControlHasAName) {
  UpdateDialog dialog(SampleState(true, true), {});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  EXPECT_EQ(AccessibleName(dialog.Tree()), Utf8("Mises \xC3\xA0 jour disponibles"));
  EXPECT_EQ(AccessibleName(dialog.DescriptionArea()), "Notes de la version");
  ClickCheckBox(*dialog.Tree(), *dialog.SecondItem());
  EXPECT_EQ(AccessibleName(dialog.CountText()), Utf8("1 mise \xC3\xA0 jour selectionn\xC3\xA9"
                                                     "e."));
  QStringList names;
  CollectNames(QAccessible::queryAccessibleInterface(dialog.Tree()), names);
  EXPECT_TRUE(
      names.contains(Utf8("Ondaleo 2.2, non coch\xC3\xA9"
                          "e")))
      << names.join('|').toStdString();
  EXPECT_TRUE(
      names.contains(Utf8("Liste des radios 2025.03, coch\xC3\xA9"
                          "e")))
      << names.join('|').toStdString();
  EXPECT_EQ(dialog.SecondItem()->data(0, Qt::AccessibleDescriptionRole).toString(),
            "Version 2025.03 - 16/03/25");
  for (QWidget* control :
       {static_cast<QWidget*>(dialog.DownloadButton()), static_cast<QWidget*>(dialog.CancelButton()),
        static_cast<QWidget*>(dialog.AboutButton()), static_cast<QWidget*>(dialog.ProgressBar())}) {
    EXPECT_FALSE(AccessibleName(control).isEmpty()) << control->metaObject()->className();
  }

  dialog.OnPhase(RunPhase::Running);
  EXPECT_EQ(dialog.focusWidget(), dialog.ProgressBar()) << "not the inert Patientez... button";
  Progress progress{Batch::Radios, 0, 1, 500, 1000, "a.htm", Progress::Kind::Receiving, 500'000, 1'000'000};
  progress.runDoneBytes = 500'000;
  progress.runTotalBytes = 2'000'000;
  dialog.OnProgress(progress);
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(dialog.ProgressBar());
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->valueInterface(), nullptr);
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 250);
  EXPECT_TRUE(bar->text(QAccessible::Description).contains("500 ko sur 2 Mo"))
      << bar->text(QAccessible::Description).toStdString();
}

TEST(UpdateDialogAbout, OpensFromItsVisibleButton) {
  UpdateDialog dialog(SampleState(true, false), {});
  dialog.show();
  ModalAnswerer answerer;
  QToolButton& about = *dialog.AboutButton();
  EXPECT_TRUE(about.isVisible());
  EXPECT_EQ(about.toolTip(), "A propos de OVLUpdate...");
  EXPECT_TRUE(dialog.rect().contains(about.geometry()));
  EXPECT_FALSE(about.geometry().intersects(dialog.CancelButton()->geometry()));
  QTest::mouseClick(&about, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.Shown().empty(); }));
  ASSERT_EQ(answerer.Shown().size(), 1u);
  EXPECT_EQ(answerer.Shown()[0].caption, "A propos de OVL Update");
  EXPECT_TRUE(dialog.isVisible());
}

TEST(UpdateDialogAbout, OpensFromTheContextMenuAndF1) {
  UpdateDialog dialog(SampleState(true, false), {});
  dialog.show();
  ModalAnswerer answerer;

  QTest::keyClick(&dialog, Qt::Key_F1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.Shown().empty(); }));
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(20, 20), dialog.mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(&dialog, &rightClick);
  EXPECT_TRUE(QTest::qWaitFor([&] { return answerer.Shown().size() >= 3; }, 5000));

  const QString about = "A propos de OVL Update";
  const QString texts = "OVL Update version " + QString(kSoftwareVersion) +
                        Utf8(
                            "\n\xC3\x89"
                            "dition Linux");
  ASSERT_EQ(answerer.Shown().size(), 3u);
  EXPECT_EQ(answerer.Shown()[0].caption, about);
  EXPECT_EQ(answerer.Shown()[0].text, texts);
  EXPECT_EQ(answerer.Shown()[1].caption, "menu");
  EXPECT_EQ(answerer.Shown()[1].text, "&A propos de OVLUpdate...");
  EXPECT_EQ(answerer.Shown()[2].caption, about);
  EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
}  // namespace ovl
