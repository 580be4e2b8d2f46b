#include "app/startup.h"

#include <algorithm>
#include <optional>

#include "app/exit_status.h"
#include "base/log.h"
#include "base/paths.h"
#include "engine/install_journal.h"
#include "engine/update_check.h"
#include "engine/update_run.h"
#include "platform/folder_lock.h"
#include "platform/process.h"
#include "platform/windows.h"
#include "records/profile_file.h"
#include "records/publication_record.h"
#include "records/server_list.h"
#include "records/settings.h"
#include "records/trusted_keys.h"

namespace ovl {
namespace {

std::string BuildUserAgent(const std::string& softwareDir) {
  const std::string version = GetProfileString(softwareDir + kVersionsFile, kSoftwareSection, "Version");
  return "OVLUpdate/" + version + " (" + platform::OperatingSystemName() + ")";
}

// The keys read, and the last publication accepted only when there is a key: without one, and without any
// sign that the installation has been running signed, nothing of signing is read. Once it has (a record, or
// key entries that do not read), a missing key or a damaged record is a fault, never a quiet fall back to the
// unsigned check: a mirror could otherwise strip the index and ship anything.
std::optional<SigningFault> LoadTrust(const std::string& softwareDir, IndexTrust& trust) {
  trust.keys = LoadTrustedKeys(softwareDir);
  if (trust.keys.empty()) {
    const KeyList list = ReadKeyList(softwareDir + kServerListFile);
    if (!list.AnyEntry() && !PublicationRecordExists(softwareDir)) return std::nullopt;
    OVL_LOG("this installation accepts only signed updates, but no trusted key reads");
    return SigningFault::kNoReadableKey;
  }
  const RecordedPublication record = ReadLastPublication(softwareDir);
  if (record.Damaged()) return SigningFault::kRecordUnreadable;
  trust.lastPublication = record.number;
  return std::nullopt;
}

// Recorded as soon as an index is accepted, before anything is offered or installed: a publication the
// installation has seen can never be replaced by an older one, whether the user installs it, cancels or
// the run fails. A number that cannot be recorded stops the update: going on would leave the door open to
// the older publications this one replaces.
bool KeepPublication(const std::string& softwareDir, const Offer& offer, const IndexTrust& trust) {
  if (!offer.index || offer.index->publication <= trust.lastPublication) return true;
  return RecordPublication(softwareDir, offer.index->publication);
}

}  // namespace

int RunStartup(const StartupOptions& options, FrontEnd& frontEnd) {
  if (platform::BringWindowToFront(kRunningCopyTitle)) {
    OVL_LOG("a window titled \"OVL Update\" is open: giving way to it");
    frontEnd.ShowAnotherCopyRunning(true);
    return kExitAlreadyRunning;
  }
  const std::string cwd = platform::CurrentDirectory();
  if (cwd.empty()) {
    OVL_LOG("the current directory cannot be read");
    return kExitRunFailed;
  }
  RunInputs inputs;
  Settings& settings = inputs.settings;
  settings.softwareDir = cwd.back() == kSeparator ? cwd : cwd + kSeparator;
  const auto lock = platform::FolderLock::TryAcquire(settings.softwareDir);
  if (!lock) {
    OVL_LOG("another copy is working in " + settings.softwareDir);
    frontEnd.ShowAnotherCopyRunning(false);
    return kExitAlreadyRunning;
  }
  // An install step that was killed is finished before anything else reads the folder: until then it holds
  // old files beside new ones. One that cannot be finished now is tried again by the run.
  FinishInterruptedInstall(settings.softwareDir);

  ReadSettings(settings, kSettingsFile);
  frontEnd.PrepareSkin(settings);
  inputs.access = {BuildUserAgent(settings.softwareDir), options.timing};

  const std::uint32_t seed = options.shuffleSeed.value_or(static_cast<std::uint32_t>(platform::Now()));
  const std::vector<std::string> servers = LoadServerList(settings.softwareDir, seed);
  if (servers.empty()) {
    frontEnd.ShowNotice(Notice::NoServerList);
    return kExitNoServerList;
  }
  IndexTrust trust;
  if (const std::optional<SigningFault> fault = LoadTrust(settings.softwareDir, trust)) {
    frontEnd.ShowSigningFault(*fault);
    return kExitRunFailed;
  }
  const UpdateCheck check = [&](const CheckHooks& hooks) {
    return ChooseServer(servers, settings.softwareDir, inputs.access, trust, hooks);
  };
  // In background mode nothing shows unless there is something to say.
  ServerChoice choice = options.silent ? check({}) : frontEnd.RunCheck(check);
  if (choice.stopped) return kExitCancelled;
  if (!choice.offer) {
    NoServerCause cause = NoServerCause::NoAnswer;
    if (choice.indexRefusals > 0) {
      OVL_LOG(std::to_string(choice.indexRefusals) +
              " server(s) answered without an acceptable signed index");
      cause = NoServerCause::NoSignedUpdate;
    }
    frontEnd.ShowNoServerAccepted(cause);
    return kExitUnreachable;
  }
  inputs.offer = std::move(*choice.offer);
  OVL_LOG("server in use: " + inputs.offer.serverUrl);
  // Should it stop answering, the run goes on with the servers after it, then those the check passed over.
  const auto chosen = std::find(servers.begin(), servers.end(), inputs.offer.serverUrl);
  if (chosen != servers.end()) {
    inputs.otherServers.assign(chosen + 1, servers.end());
    inputs.otherServers.insert(inputs.otherServers.end(), servers.begin(), chosen);
  }
  inputs.trust = trust;
  if (!KeepPublication(settings.softwareDir, inputs.offer, trust)) {
    frontEnd.ShowSigningFault(SigningFault::kRecordUnwritable);
    return kExitRunFailed;
  }

  if (!inputs.offer.AnythingNew()) {
    settings.lastUpdateTime = platform::Now();
    WriteLastUpdate(settings, kSettingsFile);
    if (!options.silent) frontEnd.ShowNothingNew(inputs.offer);
    return kExitOk;
  }

  switch (frontEnd.RunUpdateDialog(inputs)) {
    case DialogEnd::Finished:
      if (platform::WindowExists(kMainWindowTitle, kMainWindowClass)) {
        platform::StartProgram(settings.softwareDir + kMainProgram, "-self_update", settings.softwareDir);
      }
      return kExitOk;
    case DialogEnd::Completed:
      return kExitOk;
    case DialogEnd::Cancelled:
      return kExitCancelled;
    case DialogEnd::Failed:
      break;
  }
  return kExitRunFailed;
}

}  // namespace ovl
