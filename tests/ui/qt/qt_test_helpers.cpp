/*
 * Drives the dialogs under test from a repeating timer, so that modal code which blocks its caller
 * in a nested event loop still gets an answer. Each tick looks first for an open popup menu, then
 * for the active modal widget, records what it shows and then dismisses it. The tree helpers turn
 * an item into a point in the viewport and send a real mouse click there.
 */
#include "tests/ui/qt/qt_test_helpers.h"

#include "tests/support/sample_inputs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

#include "ui/qt/about_box.h"
#include "ui/qt/notice_dialog.h"

namespace ovl::test {
namespace {

constexpr int kPollMs = 10;

// Asks the tree's own style where it draws the box, so the result holds for whichever style is
// set. The rectangle is in viewport coordinates, which is why the clicks go to the viewport.
QRect CheckBoxRect(QTreeWidget& tree, QTreeWidgetItem& item) {
  QStyleOptionViewItem option;
  option.initFrom(&tree);
  option.rect = tree.visualItemRect(&item);
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.text = item.text(0);
  option.checkState = item.checkState(0);
  option.widget = &tree;
  return tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree);
}

}  // namespace

// Ticks come only while an event loop runs, so a test has to process events before it reads
// Shown().
ModalAnswerer::ModalAnswerer(std::vector<QString> answers) : answers_(answers.begin(), answers.end()) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start(kPollMs);
}

void ModalAnswerer::Record(ShownMessage message) {
  // The hook runs before the message is stored: inside it, Shown() doesn't hold this message yet.
  if (hook_) hook_(message);
  shown_.push_back(std::move(message));
}

void ModalAnswerer::Poll() {
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      menu != nullptr && menu->isVisible()) {
    // The menu stays open until the queued keys reach it, and a tick in between would record it
    // twice.
    if (menu == handled_) return;
    handled_ = menu;
    const QList<QAction*> actions = menu->actions();
    Record({"menu", actions.isEmpty() ? QString() : actions.first()->text(), menu->styleSheet(),
            menu->parentWidget()});
    // The entry may open a dialog of its own: choose it outside this timer, which must go on answering.
    QTimer::singleShot(0, menu, [menu] {
      // Down highlights the first entry, Return triggers it.
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    return;
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    const QPushButton* enterButton = box->defaultButton();
    Record({box->windowTitle(), box->text(), box->styleSheet(), box->parentWidget(),
            enterButton != nullptr ? enterButton->text() : QString()});
    // Only message boxes use up an answer; menus, notices and the about box leave the queue alone.
    const QString answer = answers_.empty() ? QString("OK") : answers_.front();
    if (!answers_.empty()) answers_.pop_front();
    if (answer == kEnter) {
      QTest::keyClick(box, Qt::Key_Return);
      return;
    }
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == answer) {
        button->click();
        return;
      }
    }
    // Fails the test without stopping it, then closes the box so that its nested loop ends.
    ADD_FAILURE() << "no button " << answer.toStdString() << " in " << box->windowTitle().toStdString();
    box->reject();
  } else if (auto* notice = qobject_cast<NoticeDialog*>(modal)) {
    Record({notice->windowTitle(),
            notice->Text()->text(),
            notice->styleSheet(),
            notice->parentWidget(),
            {},
            notice->Detail() != nullptr ? notice->Detail()->text() : QString()});
    notice->OkButton()->click();
  } else if (auto* about = qobject_cast<AboutBox*>(modal)) {
    Record({about->windowTitle(), about->Title()->text() + "\n" + about->SecondLine()->text(),
            about->styleSheet(), about->parentWidget()});
    about->accept();
  }
}

void ClickCheckBox(QTreeWidget& tree, QTreeWidgetItem& item) {
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, CheckBoxRect(tree, item).center());
}

void ClickItemText(QTreeWidget& tree, QTreeWidgetItem& item) {
  const QRect check = CheckBoxRect(tree, item);
  const QRect row = tree.visualItemRect(&item);
  // Well right of the box, at mid-row: a box ending at x = 18 gives a click at x = 48.
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(check.right() + 30, row.center().y()));
}

RunInputs SampleState(bool software, bool radioList) {
  RunInputs inputs = SampleInputs();
  inputs.offer.softwareNewer = software;
  inputs.offer.radioListNewer = radioList;
  inputs.offer.software.comment = kSoftwareComment;
  return inputs;
}

}  // namespace ovl::test
