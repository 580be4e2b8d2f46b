#include "app/startup.h"

#include "app/exit_status.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "engine/update_check.h"
#include "engine/update_run.h"
#include "platform/folder_lock.h"
#include "platform/process.h"
#include "platform/windows.h"
#include "records/profile_file.h"
#include "records/server_list.h"
#include "records/settings.h"

namespace ovl {
namespace {

constexpr const char* kRunningCopyTitle = "OVL Update";

std::string BuildUserAgent(const std::string& softwareDir) {
  const std::string version = GetProfileString(softwareDir + kVersionsFile, kSoftwareSection, "Version");
  return "OVLUpdate/" + version + " (" + platform::OperatingSystemName() + ")";
}

// The offer of the first server that gives a readable manifest, or nothing.
std::optional<Offer> AskServers(const std::vector<std::string>& servers, const std::string& softwareDir,
                                const ServerAccess& access) {
  for (const std::string& url : servers) {
    if (std::optional<Offer> offer = CheckServer(softwareDir, url, access)) return offer;
  }
  return std::nullopt;
}

}  // namespace

int RunStartup(const StartupOptions& options, FrontEnd& frontEnd) {
  if (platform::BringWindowToFront(kRunningCopyTitle)) {
    OVL_LOG("a window titled \"OVL Update\" is open: giving way to it");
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
    return kExitAlreadyRunning;
  }

  ReadSettings(settings, kSettingsFile);
  frontEnd.PrepareSkin(settings);
  inputs.access = {BuildUserAgent(settings.softwareDir), options.timing};

  const std::uint32_t seed = options.shuffleSeed.value_or(static_cast<std::uint32_t>(platform::Now()));
  const std::vector<std::string> servers = LoadServerList(settings.softwareDir, seed);
  if (servers.empty()) {
    frontEnd.ShowNotice(Notice::NoServerList);
    return kExitNoServerList;
  }
  std::optional<Offer> offer = AskServers(servers, settings.softwareDir, inputs.access);
  if (!offer) {
    frontEnd.ShowNotice(Notice::Unreachable);
    return kExitUnreachable;
  }
  inputs.offer = std::move(*offer);
  OVL_LOG("server in use: " + inputs.offer.serverUrl);

  if (!inputs.offer.AnythingNew()) {
    settings.lastUpdateTime = platform::Now();
    WriteLastUpdate(settings, kSettingsFile);
    if (!options.silent) frontEnd.ShowNotice(Notice::NothingNew);
    return kExitOk;
  }

  switch (frontEnd.RunUpdateDialog(inputs)) {
    case DialogEnd::Finished:
      if (platform::WindowExists("Ondaleo", "OVLClass")) {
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
