#include "app/startup.h"

#include "app/exit_status.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "platform/folder_lock.h"
#include "platform/process.h"
#include "platform/windows.h"
#include "records/profile_file.h"
#include "records/server_list.h"
#include "records/settings.h"
#include "records/update_check.h"

namespace ovl {
namespace {

constexpr const char* kRunningCopyTitle = "OVL Update";

std::string BuildUserAgent(const SharedState& state) {
  const std::string version = GetProfileString(state.softwareDir + kVersionsFile, kSoftwareSection, "Version");
  return "OVLUpdate/" + version + " (" + platform::OperatingSystemName() + ")\r\n";
}

// The first server that gives a readable manifest, or nothing.
std::optional<int> FindAnsweringServer(SharedState& state) {
  for (int i = 0; i < state.serverCount; ++i) {
    if (CheckServer(state, state.serverUrls[i])) return i;
  }
  return std::nullopt;
}

}  // namespace

int RunStartup(SharedState& state, FrontEnd& frontEnd) {
  if (platform::BringWindowToFront(kRunningCopyTitle)) {
    OVL_LOG("a window titled \"OVL Update\" is open: giving way to it");
    return kExitAlreadyRunning;
  }
  const std::string cwd = platform::CurrentDirectory();
  if (cwd.empty()) {
    OVL_LOG("the current directory cannot be read");
    return kExitRunFailed;
  }
  state.softwareDir = cwd.back() == kSeparator ? cwd : cwd + kSeparator;
  const auto lock = platform::FolderLock::TryAcquire(state.softwareDir);
  if (!lock) {
    OVL_LOG("another copy is working in " + state.softwareDir);
    return kExitAlreadyRunning;
  }

  ReadSettings(state, kSettingsFile);
  frontEnd.PrepareSkin(state);
  state.userAgent = BuildUserAgent(state);

  state.serverCount = 0;
  for (std::string& url : state.serverUrls) url.clear();
  if (!(state.shuffleSeed ? LoadServerList(state, *state.shuffleSeed) : LoadServerList(state))) {
    frontEnd.ShowNotice(Notice::NoServerList);
    return kExitNoServerList;
  }
  const std::optional<int> server = FindAnsweringServer(state);
  if (!server) {
    frontEnd.ShowNotice(Notice::Unreachable);
    return kExitUnreachable;
  }
  state.currentServer = *server;
  OVL_LOG("server in use: " + state.ServerUrl());

  if (!state.softwareUpdateAvailable && !state.radioListUpdateAvailable) {
    state.lastUpdateTime = platform::Now();
    WriteLastUpdate(state, kSettingsFile);
    if (!state.silentMode) frontEnd.ShowNotice(Notice::NothingNew);
    return kExitOk;
  }

  switch (frontEnd.RunUpdateDialog(state)) {
    case DialogEnd::Finished:
      if (platform::WindowExists("Ondaleo", "OVLClass")) {
        platform::StartProgram(state.softwareDir + kMainProgram, "-self_update", state.softwareDir);
      }
      return kExitOk;
    case DialogEnd::Cancelled:
      return kExitCancelled;
    case DialogEnd::Failed:
      break;
  }
  return kExitRunFailed;
}

}  // namespace ovl
