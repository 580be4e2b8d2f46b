// What every dialog of the program shares: its window frame, the skin, the icon and its place on the screen.
#pragma once

#include <QRect>
#include <QString>
#include <Qt>
#include <chrono>
#include <optional>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace ovl {

struct DialogSetup {
  QString styleSheet;          // the skin; empty: the desktop's own look
  bool unattended = false;     // --yes: items checked, questions answered, messages close by themselves
  std::optional<int> skinHue;  // with the skin, its hue (0-359): the side picture takes it
};

// How long a message stays on the screen when nobody is there to press OK.
inline constexpr std::chrono::milliseconds kUnattendedMessageTime{4000};

// Caption, system-menu frame without minimise or maximise box, the program icon and the skin. `topmost`
// keeps the window above all windows that are not topmost.
void PrepareDialogWindow(QDialog& dialog, const QString& caption, const DialogSetup& setup, bool topmost);

// Puts a window, frame included as far as it is known, in the middle of the primary screen.
void CentreOnPrimaryScreen(QWidget& window);
// For a window being shown: centres it again once the platform has had the chance to give it its frame.
void CentreWhenFrameKnown(QWidget& window);

// When nobody is there to answer, the dialog accepts itself after a while.
void CloseWhenUnattended(QDialog& dialog, const DialogSetup& setup);

// A static text at `rect` (pixels), shown as plain text: never read as markup or a shortcut.
QLabel* AddStaticText(QWidget& parent, const QString& text, const QRect& rect, Qt::Alignment alignment,
                      bool wordWrap);

// A push button at `rect` (pixels).
QPushButton* AddPushButton(QWidget& parent, const QString& text, const QRect& rect);

}  // namespace ovl
