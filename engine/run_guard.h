// What a run leaves to undo when it ends without completing: the main program it stopped, its temporary
// download, the transfer under way. Shared with a thread that may end the process (a terminal's Ctrl-C).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "net/http_client.h"

namespace ovl {

class RunGuard {
 public:
  explicit RunGuard(std::string softwareDir);

  // The run has asked the main program to stop.
  void MainProgramStopped();
  // Starts the main program again when this run stopped it and it has not been started since; at most once
  // per stop, whichever thread asks first.
  void RestartMainProgram();
  // The cancel flag of the run's transfers.
  std::shared_ptr<const net::CancelFlag> TransferCancel() const { return cancel_; }
  void RemoveTemporaryDownload() const;
  // The run is left before it completed: its transfer stops, its temporary download goes and the main
  // program it stopped starts again. An install step under way is let finish first (it is short): the main
  // program never starts over a folder half installed. Any thread.
  void Abandon();
  // Around the install step, on the run's thread. False, with no step begun, once the run is abandoned.
  bool BeginInstallStep();
  void EndInstallStep() { installStep_.unlock(); }

 private:
  const std::string softwareDir_;
  const std::shared_ptr<net::CancelFlag> cancel_;
  std::mutex mutex_;
  std::mutex installStep_;
  bool mainProgramStopped_ = false;
  bool abandoned_ = false;  // under installStep_
};

// Registers a run's guard for AbandonRunsUnderWay, for as long as the guard lives.
void RegisterRunGuard(const std::shared_ptr<RunGuard>& guard);
// Abandons every registered run: for a process about to end before its runs could finish (a signal). Any
// thread.
void AbandonRunsUnderWay();

}  // namespace ovl
