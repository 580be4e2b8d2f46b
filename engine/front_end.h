// What the engine asks of a front end (the Qt dialogs, the terminal, the tests).
#pragma once

#include <functional>

#include "engine/run_events.h"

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

// What start-up asks of a front end.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Once the settings are read: a windowed front end dresses its dialogs with the skin, or clears
  // settings.skinEnabled when the skin cannot be loaded.
  virtual void PrepareSkin(Settings& settings) { (void)settings; }
  virtual void ShowNotice(Notice notice) = 0;
  // Shows the offered items, lets the user choose and runs the update. Finished is the "Terminer" ending.
  virtual DialogEnd RunUpdateDialog(const RunInputs& inputs) = 0;
};

}  // namespace ovl
