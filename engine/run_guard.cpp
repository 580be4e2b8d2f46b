/*
 * Undoes what an unfinished run has begun, possibly from another thread than the run's. In each
 * guard installStep_ keeps abandonment and the install step apart, while mutex_ covers only the
 * stopped flag and the restart. Abandon takes them in that order. The registry holds weak
 * pointers, so it reaches live guards without prolonging their lives.
 */
#include "engine/run_guard.h"

#include <algorithm>
#include <vector>

#include "base/log.h"
#include "base/paths.h"
#include "platform/file_replace.h"
#include "platform/process.h"

namespace ovl {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<RunGuard>> guards;
};

Registry& Runs() {
  static Registry registry;
  return registry;
}

}  // namespace

RunGuard::RunGuard(std::string softwareDir)
    : softwareDir_(std::move(softwareDir)), cancel_(std::make_shared<net::CancelFlag>(false)) {}

void RunGuard::MainProgramStopped() {
  const std::lock_guard lock(mutex_);
  mainProgramStopped_ = true;
}

void RunGuard::RestartMainProgram() {
  // Started under the lock: a thread that finds it restarted already and then ends the process must not end
  // it before the start is made.
  const std::lock_guard lock(mutex_);
  if (!mainProgramStopped_) return;
  // Cleared before the start, so a second caller returns at the test above.
  mainProgramStopped_ = false;
  platform::StartProgram(softwareDir_ + kMainProgram, "", softwareDir_);
}

void RunGuard::RemoveTemporaryDownload() const {
  platform::RemoveFile(softwareDir_ + kTempDownload);
}

bool RunGuard::BeginInstallStep() {
  installStep_.lock();
  // On true the mutex stays locked until EndInstallStep, which the same thread must call.
  if (!abandoned_) return true;
  installStep_.unlock();
  return false;
}

void RunGuard::Abandon() {
  const std::lock_guard step(installStep_);
  abandoned_ = true;
  *cancel_ = true;
  RemoveTemporaryDownload();
  RestartMainProgram();
}

void RegisterRunGuard(const std::shared_ptr<RunGuard>& guard) {
  Registry& registry = Runs();
  const std::lock_guard lock(registry.mutex);
  std::erase_if(registry.guards, [](const std::weak_ptr<RunGuard>& entry) { return entry.expired(); });
  registry.guards.push_back(guard);
}

void AbandonRunsUnderWay() {
  // Strong pointers are collected first and used after the registry is unlocked, because Abandon
  // may wait for an install step and would otherwise block registrations.
  std::vector<std::shared_ptr<RunGuard>> guards;
  {
    Registry& registry = Runs();
    const std::lock_guard lock(registry.mutex);
    for (const auto& entry : registry.guards) {
      if (auto guard = entry.lock()) guards.push_back(std::move(guard));
    }
  }
  for (const auto& guard : guards) {
    OVL_LOG("abandoning the update run");
    guard->Abandon();
  }
}

}  // namespace ovl
