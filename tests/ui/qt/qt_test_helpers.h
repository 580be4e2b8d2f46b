// Helpers of the Qt tests: answering the modal boxes as a person would, clicking tree items; the software
// folder with an update server for real runs is the one all the dialogs' tests share (UpdateSite).
#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/update_run.h"
#include "tests/support/update_site.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace ovl::test {

struct ShownMessage {
  QString caption;
  QString text;
  QString styleSheet;
  QWidget* owner = nullptr;
  QString defaultButton;  // a message box's button that Enter presses
  QString detail;         // a message dialog's detail under its text, if any
};

// While it lives, records and answers every message box, message dialog, about box and context menu that
// opens, looking every few milliseconds (also inside the nested loops of a run): a message box gets the
// button whose text is the next of `answers` ("OK" when none is left; kEnter: the Enter key), a message
// dialog or the about box gets OK, a context menu gets its first entry.
inline constexpr const char* kEnter = "\n";

class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::vector<QString> answers = {});
  // Called with each message as it shows, before it is answered.
  void OnShown(std::function<void(const ShownMessage&)> hook) { hook_ = std::move(hook); }
  const std::vector<ShownMessage>& Shown() const { return shown_; }

 private:
  void Poll();
  void Record(ShownMessage message);

  QTimer timer_;
  QPointer<QWidget> handled_;  // a menu whose entry is being chosen
  std::deque<QString> answers_;
  std::vector<ShownMessage> shown_;
  std::function<void(const ShownMessage&)> hook_;
};

// A mouse click on the item's check box, and one on its text.
void ClickCheckBox(QTreeWidget& tree, QTreeWidgetItem& item);
void ClickItemText(QTreeWidget& tree, QTreeWidgetItem& item);

// Records of a manifest with both items newer; the software comment holds a backslash-n, an e acute, the euro
// sign (0x80) and an oe ligature (0x9C).
RunInputs SampleState(bool software, bool radioList);
inline constexpr const char* kSoftwareComment = "Nouveaut\xE9s\\nCorrections \x80 \x9C";

// The size of the top-level window whose _NET_WM_NAME is `titleUtf8`, on the X display of $DISPLAY.
std::optional<QSize> TopLevelWindowSize(const std::string& titleUtf8);

}  // namespace ovl::test
