#include "engine/update_run.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/crc32.h"
#include "engine/download_selection.h"
#include "engine/install.h"
#include "engine/radio_page.h"
#include "net/download_worker.h"
#include "net/url_escape.h"
#include "platform/process.h"
#include "platform/windows.h"
#include "records/profile_file.h"
#include "records/settings.h"
#include "records/update_check.h"

namespace ovl {
namespace {

constexpr int kMaxAttempts = 6;
constexpr const char* kMainWindowTitle = "Ondaleo";
constexpr const char* kMainWindowClass = "OVLClass";

struct Batch {
  const char* remoteFolder;
  const char* label;
};

// The batch of a comparison or download state.
Batch BatchOf(int state) {
  if (state <= kDownloadRadios) return {"/liste_radio/", "Radios"};
  if (state <= kDownloadLogos) return {"/liste_radio/logo/", "Logos"};
  return {"/soft/", "Logiciel"};
}

// What the server label shows: the URL without its scheme.
std::string ServerLabel(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t from = scheme == std::string::npos ? 2 : scheme + 3;
  return "Serveur : " + (from < url.size() ? url.substr(from) : std::string());
}

// A listing checksum that reads as hexadecimal (any case, leading zeros allowed) is checked after a transfer.
std::optional<std::uint32_t> ListedChecksum(const std::string& text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

}  // namespace

UpdateRun::UpdateRun(SharedState& state, RunView& view)
    : m_state(state), m_view(view), m_channel(std::make_shared<UiChannel>()) {}

UpdateRun::~UpdateRun() {
  m_channel->Close();
}

bool UpdateRun::IsSelected(int state) const {
  return state >= kCompareSoftware ? m_softwareSelected : m_radioListSelected;
}

std::string UpdateRun::LocalFolderOf(int state) const {
  if (state <= kDownloadRadios) return m_state.htmlDir;
  if (state <= kDownloadLogos) return m_state.htmlDir + kLogoSubfolder;
  return m_state.softwareDir;
}

std::string UpdateRun::RemoteFolderOf(int state) const {
  return m_state.ServerUrl() + BatchOf(state).remoteFolder;
}

void UpdateRun::SetCaption(const char* caption) {
  m_buttonCaption = caption;
  m_view.SetButtonCaption(m_buttonCaption);
}

void UpdateRun::OnDownloadButton(bool firstItemChecked, bool secondItemChecked) {
  if (m_buttonCaption == kCaptionFinish) {
    m_view.EndDialog(true);
    return;
  }
  if (m_buttonCaption == kCaptionWait) return;

  m_softwareSelected = m_state.softwareUpdateAvailable && firstItemChecked;
  m_radioListSelected = (!m_state.softwareUpdateAvailable && firstItemChecked) || secondItemChecked;
  if (!m_softwareSelected && !m_radioListSelected) {
    m_view.ShowNotice(Notice::NothingSelected);
    return;
  }

  SetCaption(kCaptionWait);
  m_view.ShowProgressArea(ServerLabel(m_state.ServerUrl()));
  OVL_LOG(std::string("run: software ") + (m_softwareSelected ? "selected" : "not selected") +
          ", radio list " + (m_radioListSelected ? "selected" : "not selected") + ", server " +
          m_state.ServerUrl());

  m_mainProgramWasRunning = platform::WindowExists(kMainWindowTitle, kMainWindowClass);
  if (m_mainProgramWasRunning) {
    platform::StartProgram(m_state.softwareDir + kMainProgram, "-stop", m_state.softwareDir);
  }
  m_runState = kCompareRadios;
  AdvanceRun();
}

void UpdateRun::AdvanceRun() {
  for (;;) {
    switch (m_runState) {
      case kCompareRadios:
      case kCompareLogos:
      case kCompareSoftware: {
        int next = m_runState + 1;
        if (IsSelected(m_runState) && !CompareFolder(LocalFolderOf(m_runState), RemoteFolderOf(m_runState))) {
          next = kFailed;
        }
        m_fileIndex = 0;
        m_retryCount = 0;
        m_runState = next;
        break;
      }
      case kDownloadRadios:
      case kDownloadLogos:
      case kDownloadSoftware: {
        if (IsSelected(m_runState) && m_fileCount != 0) {
          m_localFolder = LocalFolderOf(m_runState);
          m_remoteFolder = RemoteFolderOf(m_runState);
          StartFileDownload(BatchOf(m_runState).label);
          return;
        }
        ++m_runState;
        break;
      }
      case kBuildRadioPage: {
        m_view.SetStatusText("G\xE9n\xE9ration du fichier haut.htm...");
        // The question is asked here, on the owner's thread, before the page is built.
        const bool addNew =
            !HasPersonalList(m_state.htmlDir) || m_view.AskYesNo(kPersonalListCaption, kPersonalListQuestion);
        RadioPageOptions options{m_state.listenButton, [addNew] { return addNew; }};
        bool written = false;
        m_view.RunBlocking([&] { written = GenerateRadioPage(m_state.htmlDir, options, &m_downloadList); });
        m_fileCount = static_cast<int>(m_downloadList.size());
        m_runState = written ? kCompareLogos : kFailed;
        break;
      }
      case kComplete:
        CompleteRun();
        return;
      default:
        ResetAfterFailure();
        return;
    }
  }
}

bool UpdateRun::CompareFolder(const std::string& localFolder, const std::string& remoteFolder) {
  std::optional<net::ServerListing> listing;
  m_view.RunBlocking([&] {
    m_local = ScanLocalFolder(localFolder);
    listing = net::ListServerDirectory(m_state, remoteFolder);
  });
  if (!listing) {
    OVL_LOG("listing " + remoteFolder + "listfiles.php: no answer in time");
    m_view.ShowError("Impossible de lister le r\xE9pertoire HTTP");
    return false;
  }
  m_remote = std::move(*listing);
  DownloadSelection selection = SelectDownloads(m_local, m_remote);
  m_downloadList = std::move(selection.downloadList);
  m_fileCount = selection.fileCount;
  m_totalKo = selection.totalKo;
  OVL_LOG("compared " + localFolder + " with " + remoteFolder + ": " + std::to_string(m_fileCount) +
          " file(s) to fetch, " + std::to_string(m_totalKo) + " ko");
  return true;
}

std::string UpdateRun::ProgressText(const std::string& label, int doneKo) const {
  return "T\xE9l\xE9"
         "chargement : " +
         label + " - " + std::to_string(doneKo) + "ko (de " + std::to_string(m_totalKo) + "ko)";
}

void UpdateRun::StartFileDownload(const std::string& label) {
  if (m_fileIndex == 0) {
    if (m_fileCount > 0) m_view.SetProgressRange(0, m_fileCount - 1);
    m_doneKo = 0;
  }
  m_view.SetProgressPos(m_fileIndex);
  m_currentFile = m_downloadList[m_fileIndex];

  std::string sizeText;
  for (int i = 0; i < m_remote.Count(); ++i) {
    if (m_remote.names[i] == m_currentFile) {
      sizeText = m_remote.sizes[i];
      m_currentChecksum = m_remote.checksums[i];
      break;
    }
  }
  const std::optional<long long> size = ScanLeadingInt(sizeText);
  m_currentFileKo = size ? static_cast<int>(*size / 1000) : 5;
  m_view.SetStatusText(ProgressText(label, m_doneKo));
  m_view.OnFileStarted(m_currentFile);

  net::FileTransfer transfer;
  transfer.url = m_remoteFolder + net::EscapePathSegment(m_currentFile);
  transfer.agent = m_state.AgentHeader();
  transfer.destination = m_state.softwareDir + kTempDownload;
  if (size && *size >= 0) transfer.listedSize = static_cast<std::uint64_t>(*size);
  transfer.stallLimit = m_state.timing.transferStall;

  m_transferActive = true;
  std::weak_ptr<UiChannel> channel = m_channel;
  const std::thread::id owner = std::this_thread::get_id();
  net::StartDownloadWorker(std::move(transfer), [channel, owner, this](const net::TransferResult& result) {
    // A transfer that could not get a thread reports at once, on the owner's thread itself.
    if (std::this_thread::get_id() == owner) return OnTransferEnded(result);
    // The run may be gone by now: only a channel still open reaches it.
    if (const auto open = channel.lock()) open->Send([this, result] { OnTransferEnded(result); });
  });
}

bool UpdateRun::VerifyDownload(const net::TransferResult& result, std::string& reason) const {
  if (!result.complete) {
    reason = result.reason;
    return false;
  }
  if (const std::optional<std::uint32_t> listed = ListedChecksum(m_currentChecksum)) {
    const std::uint32_t actual = FileChecksum(m_state.softwareDir + kTempDownload);
    if (actual != *listed) {
      reason = "checksum " + ChecksumText(actual) + " instead of " + m_currentChecksum;
      return false;
    }
  }
  return true;
}

void UpdateRun::OnTransferEnded(const net::TransferResult& result) {
  m_transferActive = false;
  std::string reason;
  if (VerifyDownload(result, reason)) {
    OnFileDownloaded();
  } else {
    OVL_LOG("transfer of " + Cp1252ToUtf8(m_currentFile) + " failed: " + reason);
    OnDownloadFailed();
  }
}

void UpdateRun::OnDownloadFailed() {
  ++m_retryCount;
  if (m_retryCount >= kMaxAttempts) {
    m_runState = kFailed;
    m_view.ShowError(
        "Impossible de t\xE9l\xE9"
        "charger le fichier " +
        m_currentFile + "\nRecommencez ult\xE8rieurement.");
  }
  // The local copy is kept: it is whole (installs replace files in one step), and the next comparison
  // selects the file again since its checksum still differs from the server's.
  AdvanceRun();
}

void UpdateRun::OnFileDownloaded() {
  std::error_code ignored;
  std::filesystem::create_directories(m_localFolder, ignored);
  const InstallRequest request{m_state.softwareDir + kTempDownload, m_localFolder, m_currentFile,
                               m_state.htmlDir};
  if (!InstallDownloadedFile(request)) {
    // A file that cannot be put in place must not let the run record the new versions.
    m_runState = kFailed;
    m_view.ShowError("Impossible d'installer le fichier " + m_currentFile);
    AdvanceRun();
    return;
  }
  ++m_fileIndex;
  m_doneKo += m_currentFileKo;
  if (m_fileIndex == m_fileCount) {
    m_view.SetStatusText(ProgressText(BatchOf(m_runState).label, m_totalKo));
    ++m_runState;
    m_fileIndex = 0;
  }
  m_retryCount = 0;
  AdvanceRun();
}

void UpdateRun::CompleteRun() {
  m_state.lastUpdateTime = platform::Now();
  WriteLastUpdate(m_state, kSettingsFile);

  const std::string versionsPath = m_state.softwareDir + kVersionsFile;
  const auto record = [&](const char* section, VersionRecord& remote) {
    ReplaceAll(remote.comment, "\n", "\\n");
    WriteProfileString(versionsPath, section, "Version", remote.version);
    WriteProfileString(versionsPath, section, "Date", remote.date);
    WriteProfileString(versionsPath, section, "Comment", remote.comment);
  };
  if (m_softwareSelected) record(kSoftwareSection, m_state.remoteSoftware);
  if (m_radioListSelected) record(kRadioListSection, m_state.remoteRadioList);

  if (m_mainProgramWasRunning)
    platform::StartProgram(m_state.softwareDir + kMainProgram, "", m_state.softwareDir);
  m_view.SetStatusText("Termin\xE9.");
  SetCaption(kCaptionFinish);
  OVL_LOG("run complete");
}

void UpdateRun::ResetAfterFailure() {
  m_buttonCaption = kCaptionDownload;
  m_view.ResetSelectionView();
  m_view.ShowError(kRunFailedText);
  OVL_LOG("run failed");
}

}  // namespace ovl
