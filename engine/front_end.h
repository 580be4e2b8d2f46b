// What the engine asks of a front end (the Qt dialogs, the terminal, the tests).
#pragma once

#include <chrono>
#include <functional>

#include "engine/run_events.h"
#include "engine/update_check.h"

namespace ovl {

struct Settings;
struct RunInputs;

// The face of an update run: it hears what happens and answers the questions. Calls come on the run's
// owner thread.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void OnPhase(RunPhase phase) = 0;
  virtual void OnProgress(const Progress& progress) = 0;
  virtual void OnStep(RunStep step) = 0;
  // A modal message: the user has seen it when this returns.
  virtual void OnError(const RunError& error) = 0;
  virtual bool Ask(Question question) = 0;
  virtual void ShowNotice(Notice notice) = 0;
  // Runs a long step (listing, comparison, page generation) and returns when it is done. A windowed front
  // end keeps painting meanwhile and ignores input.
  virtual void RunBlocking(const std::function<void()>& step) { step(); }
};

// How the update dialog ended. Completed: the run had finished and recorded the update, but the dialog was
// closed otherwise than by "Terminer" (no hand-off to the main program).
enum class DialogEnd { Finished, Completed, Cancelled, Failed };

// The update check as start-up hands it to a front end: it may run on any thread, tells hooks.onAsking each
// server it asks, and ends soon after hooks.stop is stopped.
using UpdateCheck = std::function<ServerChoice(const CheckHooks& hooks)>;

// A check shorter than this passes unseen; a longer one is shown, so that a wait never looks like a hang.
inline constexpr std::chrono::milliseconds kCheckShownAfter{500};

// Why no server was accepted, as far as start-up knows.
enum class NoServerCause {
  NoAnswer,        // none answered with a manifest that could be compared
  NoSignedUpdate,  // some answered, but none with an update signed by a trusted key
};

// What start-up asks of a front end.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Once the settings are read: a windowed front end dresses its dialogs with the skin, or clears
  // settings.skinEnabled when the skin cannot be loaded.
  virtual void PrepareSkin(Settings& settings) { (void)settings; }
  // Runs the update check (never in background mode). A front end that can shows, once it has taken longer
  // than kCheckShownAfter, which server is being asked, and may let the user stop it: the choice then says
  // stopped. By default the check runs here, unseen.
  virtual ServerChoice RunCheck(const UpdateCheck& check) { return check({}); }
  virtual void ShowNotice(Notice notice) = 0;
  // No server was accepted: the Unreachable notice, with the cause when it says more.
  virtual void ShowNoServerAccepted(NoServerCause cause) {
    (void)cause;
    ShowNotice(Notice::Unreachable);
  }
  // The installation's signing state stops the update (start-up then ends as a failed run). Front ends that
  // show nothing (some tests) may leave it.
  virtual void ShowSigningFault(SigningFault fault) { (void)fault; }
  // Another copy works in the same software folder and this one gives way. `windowRaised`: its window was
  // found by its title and brought to the front already.
  virtual void ShowAnotherCopyRunning(bool windowRaised) { (void)windowRaised; }
  // Shows the offered items, lets the user choose and runs the update. Finished is the "Terminer" ending.
  virtual DialogEnd RunUpdateDialog(const RunInputs& inputs) = 0;
};

}  // namespace ovl
