#include "ui/update_dialog_state.h"

#include "engine/update_run.h"
#include "ui/texts.h"

namespace ovl {

UpdateDialogState::Click UpdateDialogState::OnDownloadClick(const Selection& ticked) {
  switch (phase_) {
    case RunPhase::Finished:
      end_ = DialogEnd::Finished;
      return Click::Finish;
    case RunPhase::Running:
      return Click::Nothing;
    case RunPhase::Choosing:
    case RunPhase::Failed:
      break;
  }
  // The click shows at once what follows; the run confirms it, or refuses an empty choice with its notice.
  if (ticked.Empty()) return Click::NothingTicked;
  phase_ = RunPhase::Running;
  afterFailure_ = false;
  return Click::Run;
}

bool UpdateDialogState::OnClose() {
  // The install step, the only part of a run that changes the installation, is short and is not cut
  // halfway: a close request waits until it is over. Before it, cancelling leaves the program as it was, so
  // the run ends at once, with no warning that would not be true.
  if (installing_) {
    closeRequested_ = true;
    return false;
  }
  // After "Terminé." the update is installed and recorded: closing otherwise than by "Terminer" completes it
  // all the same, only without the hand-off to the main program.
  end_ = phase_ == RunPhase::Finished ? DialogEnd::Completed : DialogEnd::Cancelled;
  return true;
}

UpdateDialogState::PhaseTurn UpdateDialogState::OnPhase(RunPhase phase) {
  phase_ = phase;
  PhaseTurn turn;
  switch (phase) {
    case RunPhase::Running:
      afterFailure_ = false;
      return turn;
    case RunPhase::Choosing:
      return turn;
    case RunPhase::Finished:
      turn.pressFinish = unattended_;
      break;
    case RunPhase::Failed:
      afterFailure_ = true;
      break;
  }
  installing_ = false;
  turn.runOver = true;
  turn.closeAgain = closeRequested_;
  closeRequested_ = false;
  return turn;
}

void UpdateDialogState::OnInstallStep() {
  installing_ = true;
}

bool UpdateDialogState::OnFailureSeen() {
  // Nobody is there to try again: an unattended run ends with its failure.
  if (!unattended_ || !afterFailure_) return false;
  end_ = DialogEnd::Failed;
  return true;
}

std::string InstalledItems(const RunInputs& inputs, const Selection& started) {
  std::string list;
  for (const Item item : inputs.OfferedItems()) {
    if (!(item == Item::Software ? started.software : started.radioList)) continue;
    if (!list.empty()) list += ", ";
    list += texts::ItemText(item, inputs.RecordOf(item));
  }
  return list;
}

}  // namespace ovl
