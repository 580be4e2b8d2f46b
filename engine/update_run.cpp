#include "engine/update_run.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/crc32.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "engine/download_selection.h"
#include "engine/install.h"
#include "engine/radio_page.h"
#include "net/download_worker.h"
#include "net/url_escape.h"
#include "platform/process.h"
#include "platform/windows.h"
#include "records/profile_file.h"

namespace ovl {
namespace {

constexpr int kMaxAttempts = 6;
constexpr int kListingSeconds = 10;
constexpr const char* kMainWindowTitle = "Ondaleo";
constexpr const char* kMainWindowClass = "OVLClass";

// A listing checksum that reads as hexadecimal (any case, leading zeros allowed) is checked after a transfer.
std::optional<std::uint32_t> ListedChecksum(const std::string& text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

}  // namespace

std::vector<Item> RunInputs::OfferedItems() const {
  std::vector<Item> items;
  if (offer.softwareNewer) items.push_back(Item::Software);
  if (offer.radioListNewer) items.push_back(Item::RadioList);
  return items;
}

const VersionRecord& RunInputs::RecordOf(Item item) const {
  return item == Item::Software ? offer.software : offer.radioList;
}

UpdateRun::UpdateRun(RunInputs inputs, RunObserver& observer)
    : inputs_(std::move(inputs)), observer_(observer), channel_(std::make_shared<UiChannel>()) {}

UpdateRun::~UpdateRun() {
  channel_->Close();
}

bool UpdateRun::IsSelected(State state) const {
  return state >= State::CompareSoftware ? selection_.software : selection_.radioList;
}

std::string UpdateRun::LocalFolderOf(State state) const {
  if (state <= State::DownloadRadios) return inputs_.settings.htmlDir;
  if (state <= State::DownloadLogos) return inputs_.settings.htmlDir + kLogoSubfolder;
  return inputs_.settings.softwareDir;
}

std::string UpdateRun::RemoteFolderOf(State state) const {
  const char* folder = kSoftwareFolder;
  if (state <= State::DownloadRadios)
    folder = kRadioListFolder;
  else if (state <= State::DownloadLogos)
    folder = kLogoFolder;
  return inputs_.offer.serverUrl + "/" + folder;
}

void UpdateRun::SetPhase(RunPhase phase) {
  phase_ = phase;
  observer_.OnPhase(phase);
}

void UpdateRun::Start(Selection selection) {
  if (phase_ == RunPhase::Running || phase_ == RunPhase::Finished) return;
  selection_.software = inputs_.offer.softwareNewer && selection.software;
  selection_.radioList = inputs_.offer.radioListNewer && selection.radioList;
  if (selection_.Empty()) {
    observer_.ShowNotice(Notice::NothingSelected);
    return;
  }

  SetPhase(RunPhase::Running);
  OVL_LOG(std::string("run: software ") + (selection_.software ? "selected" : "not selected") +
          ", radio list " + (selection_.radioList ? "selected" : "not selected") + ", server " +
          inputs_.offer.serverUrl);

  const std::string& softwareDir = inputs_.settings.softwareDir;
  mainProgramWasRunning_ = platform::WindowExists(kMainWindowTitle, kMainWindowClass);
  if (mainProgramWasRunning_) platform::StartProgram(softwareDir + kMainProgram, "-stop", softwareDir);
  state_ = State::CompareRadios;
  AdvanceRun();
}

void UpdateRun::AdvanceRun() {
  for (;;) {
    switch (state_) {
      case State::CompareRadios:
      case State::CompareLogos:
      case State::CompareSoftware: {
        State next = Next(state_);
        if (IsSelected(state_) && !CompareFolder(LocalFolderOf(state_), RemoteFolderOf(state_))) {
          next = State::Failed;
        }
        fileIndex_ = 0;
        retryCount_ = 0;
        state_ = next;
        break;
      }
      case State::DownloadRadios:
      case State::DownloadLogos:
      case State::DownloadSoftware: {
        if (IsSelected(state_) && fileCount_ != 0) {
          localFolder_ = LocalFolderOf(state_);
          remoteFolder_ = RemoteFolderOf(state_);
          StartFileDownload();
          return;
        }
        state_ = Next(state_);
        break;
      }
      case State::BuildRadioPage: {
        observer_.OnStep(RunStep::BuildingRadioPage);
        const std::string& htmlDir = inputs_.settings.htmlDir;
        // The question is asked here, on the owner's thread, before the page is built.
        const bool addNew =
            !HasPersonalList(htmlDir) || observer_.Ask(Question::AddNewStationsToPersonalList);
        RadioPageOptions options{inputs_.settings.listenButton, [addNew] { return addNew; }};
        bool written = false;
        observer_.RunBlocking([&] { written = GenerateRadioPage(htmlDir, options); });
        state_ = written ? State::CompareLogos : State::Failed;
        break;
      }
      case State::Complete:
        CompleteRun();
        return;
      case State::Failed:
        EndAfterFailure();
        return;
    }
  }
}

bool UpdateRun::CompareFolder(const std::string& localFolder, const std::string& remoteFolder) {
  std::optional<net::ServerListing> listing;
  observer_.RunBlocking([&] {
    local_ = ScanLocalFolder(localFolder);
    listing = net::ListServerDirectory(remoteFolder, inputs_.access.agent,
                                       inputs_.access.timing.AttemptLimit(kListingSeconds));
  });
  if (!listing) {
    OVL_LOG("listing " + remoteFolder + kListingScript + ": no answer in time");
    observer_.OnError({RunErrorKind::ListingFailed, {}});
    return false;
  }
  remote_ = std::move(*listing);
  DownloadSelection selection = SelectDownloads(local_, remote_);
  downloadList_ = std::move(selection.downloadList);
  fileCount_ = selection.fileCount;
  totalKo_ = selection.totalKo;
  OVL_LOG("compared " + localFolder + " with " + remoteFolder + ": " + std::to_string(fileCount_) +
          " file(s) to fetch, " + std::to_string(totalKo_) + " ko");
  return true;
}

void UpdateRun::ReportProgress(const std::string& fileName) const {
  Batch batch = Batch::Software;
  if (state_ <= State::DownloadRadios)
    batch = Batch::Radios;
  else if (state_ <= State::DownloadLogos)
    batch = Batch::Logos;
  observer_.OnProgress({batch, fileIndex_, fileCount_, doneKo_, totalKo_, fileName});
}

void UpdateRun::StartFileDownload() {
  if (fileIndex_ == 0) doneKo_ = 0;
  currentFile_ = downloadList_[fileIndex_];

  std::string sizeText;
  for (int i = 0; i < remote_.Count(); ++i) {
    if (remote_.names[i] == currentFile_) {
      sizeText = remote_.sizes[i];
      currentChecksum_ = remote_.checksums[i];
      break;
    }
  }
  const std::optional<long long> size = ScanLeadingInt(sizeText);
  currentFileKo_ = size ? static_cast<int>(*size / 1000) : 5;
  ReportProgress(currentFile_);

  net::FileTransfer transfer;
  transfer.url = remoteFolder_ + net::EscapePathSegment(currentFile_);
  transfer.agent = inputs_.access.agent;
  transfer.destination = inputs_.settings.softwareDir + kTempDownload;
  if (size && *size >= 0) transfer.listedSize = static_cast<std::uint64_t>(*size);
  transfer.stallLimit = inputs_.access.timing.transferStall;

  transferActive_ = true;
  std::weak_ptr<UiChannel> channel = channel_;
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
  if (const std::optional<std::uint32_t> listed = ListedChecksum(currentChecksum_)) {
    const std::uint32_t actual = FileChecksum(inputs_.settings.softwareDir + kTempDownload);
    if (actual != *listed) {
      reason = "checksum " + ChecksumText(actual) + " instead of " + currentChecksum_;
      return false;
    }
  }
  return true;
}

void UpdateRun::OnTransferEnded(const net::TransferResult& result) {
  transferActive_ = false;
  std::string reason;
  if (VerifyDownload(result, reason)) {
    OnFileDownloaded();
  } else {
    OVL_LOG("transfer of " + Cp1252ToUtf8(currentFile_) + " failed: " + reason);
    OnDownloadFailed();
  }
}

void UpdateRun::Fail(const RunError& error) {
  state_ = State::Failed;
  observer_.OnError(error);
}

void UpdateRun::OnDownloadFailed() {
  ++retryCount_;
  if (retryCount_ >= kMaxAttempts) Fail({RunErrorKind::FileFailed, currentFile_});
  // The local copy is kept: it is whole (installs replace files in one step), and the next comparison
  // selects the file again since its checksum still differs from the server's.
  AdvanceRun();
}

void UpdateRun::OnFileDownloaded() {
  std::error_code ignored;
  std::filesystem::create_directories(localFolder_, ignored);
  const InstallRequest request{inputs_.settings.softwareDir + kTempDownload, localFolder_, currentFile_,
                               inputs_.settings.htmlDir};
  if (!InstallDownloadedFile(request)) {
    // A file that cannot be put in place must not let the run record the new versions.
    Fail({RunErrorKind::InstallFailed, currentFile_});
    AdvanceRun();
    return;
  }
  ++fileIndex_;
  doneKo_ += currentFileKo_;
  if (fileIndex_ == fileCount_) {
    doneKo_ = totalKo_;
    ReportProgress({});
    state_ = Next(state_);
    fileIndex_ = 0;
  }
  retryCount_ = 0;
  AdvanceRun();
}

void UpdateRun::CompleteRun() {
  Settings& settings = inputs_.settings;
  settings.lastUpdateTime = platform::Now();
  WriteLastUpdate(settings, kSettingsFile);

  const std::string versionsPath = settings.softwareDir + kVersionsFile;
  const auto record = [&](const char* section, const VersionRecord& remote) {
    // A line break would end the value's line in the file: it is kept as the two characters "\n".
    std::string comment = remote.comment;
    ReplaceAll(comment, "\n", "\\n");
    WriteProfileString(versionsPath, section, "Version", remote.version);
    WriteProfileString(versionsPath, section, "Date", remote.date);
    WriteProfileString(versionsPath, section, "Comment", comment);
  };
  if (selection_.software) record(kSoftwareSection, inputs_.offer.software);
  if (selection_.radioList) record(kRadioListSection, inputs_.offer.radioList);

  if (mainProgramWasRunning_)
    platform::StartProgram(settings.softwareDir + kMainProgram, "", settings.softwareDir);
  SetPhase(RunPhase::Finished);
  OVL_LOG("run complete");
}

void UpdateRun::EndAfterFailure() {
  SetPhase(RunPhase::Failed);
  OVL_LOG("run failed");
}

}  // namespace ovl
