/*
 * Gives dialogs their frame, skin, place on the screen and simple child widgets, through functions
 * that keep no state between calls. The checking and notice dialogs prepare the window first, then
 * add their children, fix their size and centre; their showEvent asks for a second centring, since
 * the frame's size may not be known before.
 */
#include "ui/qt/dialog_frame.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "ui/qt/artwork.h"

namespace ovl {

void PrepareDialogWindow(QDialog& dialog, const QString& caption, const DialogSetup& setup, bool topmost) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (topmost) flags |= Qt::WindowStaysOnTopHint;
  // Changing the flags hides a visible window, so this belongs before the first show.
  dialog.setWindowFlags(flags);
  dialog.setWindowTitle(caption);
  dialog.setWindowIcon(ProgramIcon());
  if (!setup.styleSheet.isEmpty()) dialog.setStyleSheet(setup.styleSheet);
}

void CentreOnPrimaryScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize size = window.frameGeometry().size();
  // On a screen 1920 wide at x 0, a window 400 wide goes to x 760.
  window.move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

void CentreWhenFrameKnown(QWidget& window) {
  // The zero timer fires once control is back in the event loop; with the window as its context,
  // the call is dropped if the window goes first.
  QTimer::singleShot(0, &window, [&window] { CentreOnPrimaryScreen(window); });
}

void CloseWhenUnattended(QDialog& dialog, const DialogSetup& setup) {
  if (setup.unattended) QTimer::singleShot(kUnattendedMessageTime, &dialog, &QDialog::accept);
}

QLabel* AddStaticText(QWidget& parent, const QString& text, const QRect& rect, Qt::Alignment alignment,
                      bool wordWrap) {
  auto* label = new QLabel(text, &parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment);
  label->setWordWrap(wordWrap);
  label->setGeometry(rect);
  return label;
}

QPushButton* AddPushButton(QWidget& parent, const QString& text, const QRect& rect) {
  auto* button = new QPushButton(text, &parent);
  button->setGeometry(rect);
  return button;
}

}  // namespace ovl
