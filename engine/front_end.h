// What the engine asks of a front end (the Qt dialogs, the terminal, the tests). Texts are Windows-1252.
#pragma once

#include <functional>
#include <string>

namespace ovl {

struct SharedState;

// The four message dialogs.
enum class Notice {
  NoServerList = 132,     // "Problème": no server in URLs_update.txt
  NothingNew = 133,       // "Information": no update for now
  Unreachable = 134,      // "Problème": no server answered
  NothingSelected = 135,  // "Erreur": no item checked
};
const char* NoticeCaption(Notice notice);
const char* NoticeText(Notice notice);

// The update dialog's face during a run.
class RunView {
 public:
  virtual ~RunView() = default;
  virtual void SetButtonCaption(const std::string& caption) = 0;
  // Hides the description, shows the status line, the progress bar and the server label.
  virtual void ShowProgressArea(const std::string& serverLabel) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetProgressRange(int low, int high) = 0;
  virtual void SetProgressPos(int pos) = 0;
  // The transfer of a file starts (the terminal names it; the dialog shows only the counts).
  virtual void OnFileStarted(const std::string& name) { (void)name; }
  // A modal message with the caption "Erreur" and the warning icon.
  virtual void ShowError(const std::string& text) = 0;
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
  virtual void ShowNotice(Notice notice) = 0;
  // The selection view back as at the start: button "Télécharger >", description shown, progress hidden,
  // both items unchecked, count 0, description empty.
  virtual void ResetSelectionView() = 0;
  // The dialog ends; `finished` is the "Terminer" ending.
  virtual void EndDialog(bool finished) = 0;
  // Runs a long step (listing, comparison, page generation) and returns when it is done. A windowed front
  // end keeps painting meanwhile and ignores input.
  virtual void RunBlocking(const std::function<void()>& step) { step(); }
};

// How the update dialog ended.
enum class DialogEnd { Finished, Cancelled, Failed };

// What start-up asks of a front end.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Once the settings are read: a windowed front end dresses its dialogs with the skin, or clears
  // state.skinEnabled when the skin cannot be loaded.
  virtual void PrepareSkin(SharedState& state) { (void)state; }
  virtual void ShowNotice(Notice notice) = 0;
  // Shows the available items, lets the user choose and runs the update. Finished is the "Terminer" ending.
  virtual DialogEnd RunUpdateDialog(SharedState& state) = 0;
};

}  // namespace ovl
