// What the engine asks of a front end (the Qt dialogs, the terminal, the tests).
#pragma once

#include <chrono>
#include <functional>

#include "engine/run_events.h"
#include "engine/update_check.h"

namespace ovl {

struct Settings;
struct RunInputs;

// How a run reaches its front end's thread: queues the call there and returns at once.
using PostToFrontEnd = std::function<void(std::function<void()>)>;
// What a front end calls back, once, from any thread, when the user has seen a message or answered.
using Seen = std::function<void()>;
using Answer = std::function<void(bool yes)>;

// The face of an update run: it hears what happens and answers the questions.
//
// The run works on a thread of its own. Each call below reaches the front end on the front end's thread,
// through the PostToFrontEnd it gave the run, in the order the run made them, and returns at once: a front
// end never runs the engine's work and never waits in a loop of its own for it. Where the run needs the user,
// the call carries a reply; the run goes on meanwhile where it can and waits for the reply where it must.
//
// The calls of one run, from UpdateRun::Start:
//   ShowNotice(NothingSelected)          the choice names no offered item: nothing starts, the run still
//                                        waits for a choice
//   OnPhase(Running)
//   OnProgress...                        the downloads, file by file, into the staging folder
//   Ask(AddNewStations..., answer)       at most once, as soon as the station pages are staged, while the
//                                        rest downloads; the install step waits for the answer
//   OnStep(ClosingMainProgram)           when the main program runs: it is closed for the install step
//   OnStep(BuildingRadioPage)            the install step: short, and not cancellable once begun
//   OnPhase(Finished)
// At any point before Finished, a failure instead: OnError(error, seen), then, once seen, OnPhase(Failed);
// the run then waits for a new Start. An answer or a seen that comes after its run ended changes nothing.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void OnPhase(RunPhase phase) = 0;
  virtual void OnProgress(const Progress& progress) = 0;
  virtual void OnStep(RunStep step) = 0;
  virtual void OnError(const RunError& error, Seen seen) = 0;
  virtual void Ask(Question question, Answer answer) = 0;
  virtual void ShowNotice(Notice notice) = 0;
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
  // The server has nothing newer than what `offer` says is installed. By default, the notice alone.
  virtual void ShowNothingNew(const Offer& offer) {
    (void)offer;
    ShowNotice(Notice::NothingNew);
  }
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
