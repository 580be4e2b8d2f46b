// Where the update dialog stands and what its buttons and its close do there, whichever toolkit draws it.
// The Qt dialog and the Windows one tell it each click and each of the run's calls, and do what it answers
// with their own widgets and messages.
#pragma once

#include <string>

#include "engine/front_end.h"
#include "engine/run_events.h"

namespace ovl {

class UpdateDialogState {
 public:
  // `unattended`: nobody is there; the dialog ticks every item and starts at once, answers every question
  // yes, and ends with its run, finished or failed.
  explicit UpdateDialogState(bool unattended) : unattended_(unattended) {}

  // What a click of the download button asks of the dialog.
  enum class Click {
    Nothing,        // "Patientez...": a run is under way
    Run,            // the run view at once, and the run started with the ticked items
    NothingTicked,  // the run asked all the same: it refuses with its notice, the selection stays
    Finish,         // "Terminer": the dialog ends, finished
  };
  Click OnDownloadClick(const Selection& ticked);

  // Annuler, Escape or the close box. True: the dialog ends now, as End() says. False: the install step
  // runs, and the close is made again once it is over (PhaseTurn::closeAgain).
  bool OnClose();

  // What a phase told by the run asks of the dialog beyond its own view of that phase.
  struct PhaseTurn {
    bool runOver = false;      // finished or failed: a question still open is for nobody
    bool closeAgain = false;   // the close asked for during the install step is made now
    bool pressFinish = false;  // unattended and finished: "Terminer" is pressed for the user
  };
  PhaseTurn OnPhase(RunPhase phase);
  // The install step has begun: it runs to its end.
  void OnInstallStep();
  // The message that the run failed has been seen. True: the dialog ends with it, as End() says (Failed).
  bool OnFailureSeen();

  // Unattended: once in sight, every item ticked and the download button pressed for the user.
  bool StartsByItself() const { return unattended_; }
  // Unattended: every question answered yes, none shown.
  bool AnswersForTheUser() const { return unattended_; }

  RunPhase Phase() const { return phase_; }
  // Annuler is greyed while the install step runs and once the update is done, when Terminer alone ends.
  bool CancelEnabled() const { return !installing_ && phase_ != RunPhase::Finished; }
  // How the dialog ended, or ends when it is closed by other means (Cancelled).
  DialogEnd End() const { return end_; }

 private:
  const bool unattended_;
  RunPhase phase_ = RunPhase::Choosing;
  DialogEnd end_ = DialogEnd::Cancelled;
  bool installing_ = false;      // the install step runs: it cannot be cancelled, a close waits for its end
  bool closeRequested_ = false;  // the dialog was asked to close meanwhile
  bool afterFailure_ = false;    // the selection view came back after a failure, no run started since
};

// The items a run started with `started` installs, as the dialog's tree names them, in its order.
std::string InstalledItems(const RunInputs& inputs, const Selection& started);

}  // namespace ovl
