#include "engine/update_run.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <future>
#include <thread>

#include "base/crc32.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "engine/radio_page.h"
#include "net/download_worker.h"
#include "net/url_escape.h"
#include "platform/durability.h"
#include "platform/file_replace.h"
#include "platform/process.h"
#include "platform/windows.h"
#include "records/profile_file.h"

namespace ovl {
namespace {

constexpr int kMaxAttempts = 6;
constexpr int kListingSeconds = 10;
constexpr const char* kMainWindowTitle = "Ondaleo";
constexpr const char* kMainWindowClass = "OVLClass";
// How often at most the bytes of a file under way are reported.
constexpr std::chrono::milliseconds kProgressInterval{100};

using Clock = std::chrono::steady_clock;

// A value of the manifest as it can stand on one line of the versions record: a line feed is kept as the two
// characters "\n" (as the comment shows them), a carriage return goes.
std::string RecordValue(std::string value) {
  std::erase(value, '\r');
  ReplaceAll(value, "\n", "\\n");
  return value;
}

int ClampedKo(std::int64_t ko) {
  return static_cast<int>(std::clamp<std::int64_t>(ko, 0, INT_MAX));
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
    : inputs_(std::move(inputs)),
      observer_(observer),
      channel_(std::make_shared<UiChannel>()),
      guard_(std::make_shared<RunGuard>(inputs_.settings.softwareDir)) {
  RegisterRunGuard(guard_);
}

UpdateRun::~UpdateRun() {
  channel_->Close();
  if (phase_ == RunPhase::Running) OVL_LOG("run abandoned while running");
  guard_->Abandon();
}

Batch UpdateRun::BatchOf(State state) const {
  if (state <= State::DownloadRadios) return Batch::Radios;
  if (state <= State::DownloadLogos) return Batch::Logos;
  return Batch::Software;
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
  return inputs_.offer.serverUrl + "/" + TreeFolderOf(BatchOf(state));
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

  ClearLeftOvers();
  const std::string& softwareDir = inputs_.settings.softwareDir;
  if (platform::WindowExists(kMainWindowTitle, kMainWindowClass)) {
    guard_->MainProgramStopped();
    platform::StartProgram(softwareDir + kMainProgram, "-stop", softwareDir);
  }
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
        unlikeSigned_ = false;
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
        RadioPageSources sources;
        observer_.RunBlocking([&] { sources = ReadRadioPageSources(htmlDir); });
        // Asked here, on the owner's thread, and only when the answer changes the page: the stations the
        // old page does not know came with the radio list of this run.
        const bool addNew = !(selection_.radioList && sources.NewStationsNeedAnAnswer()) ||
                            observer_.Ask(Question::AddNewStationsToPersonalList);
        bool written = false;
        observer_.RunBlocking(
            [&] { written = WriteRadioPage(htmlDir, sources, inputs_.settings.listenButton, addNew); });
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

// Temporary files of earlier runs that were killed: the download, and the replacements' in every folder
// the run writes. Only names of their own patterns go, never a file of the user's.
void UpdateRun::ClearLeftOvers() const {
  guard_->RemoveTemporaryDownload();
  const Settings& settings = inputs_.settings;
  for (const std::string& folder :
       {settings.softwareDir, settings.htmlDir, settings.htmlDir + kLogoSubfolder}) {
    platform::RemoveStaleReplacementFiles(folder);
  }
}

bool UpdateRun::CompareFolder(const std::string& localFolder, const std::string& remoteFolder) {
  LocalListing local;
  std::optional<net::ServerListing> listing;
  observer_.RunBlocking([&] {
    // The server's answer is on its way while the local files are read: a slow server or a large folder
    // costs the longer of the two, not their sum.
    auto asked = std::async(std::launch::async, [&] {
      return net::ListServerDirectory(remoteFolder, inputs_.access.agent,
                                      inputs_.access.timing.AttemptLimit(kListingSeconds));
    });
    // With a signed index the local files are judged by it: their SHA-256 comes from the same read.
    local = ScanLocalFolder(localFolder, inputs_.offer.index.has_value());
    listing = asked.get();
  });
  if (!listing) {
    OVL_LOG("listing " + remoteFolder + kListingScript + ": not received");
    observer_.OnError({RunErrorKind::ListingFailed, {}});
    return false;
  }
  DownloadSelection selection = SelectDownloads(local, *listing, BatchOf(state_), inputs_.offer.index);
  if (!selection.unverifiable.empty()) {
    // Installing it unchecked could install anything; leaving it out would report an incomplete update as
    // done. Nothing of the batch is fetched: the run fails on that file.
    OVL_LOG("compared " + localFolder + " with " + remoteFolder + ": " +
            Cp1252ToUtf8(selection.unverifiable[0]) + " cannot be verified");
    observer_.OnError({RunErrorKind::FileFailed, selection.unverifiable[0]});
    return false;
  }
  downloads_ = std::move(selection);
  localNames_ = FolderNames(local);
  fileCount_ = downloads_.fileCount;
  totalKo_ = downloads_.totalKo;
  totalBytes_ = downloads_.totalBytes;
  OVL_LOG("compared " + localFolder + " with " + remoteFolder + ": " + std::to_string(fileCount_) +
          " file(s) to fetch, " + std::to_string(totalKo_) + " ko");
  return true;
}

void UpdateRun::ReportProgress(Progress::Kind kind, std::uint64_t receivedBytes) const {
  // The bytes of the file under way count up to its listed size: a longer body fails anyway.
  const std::uint64_t received = std::min(receivedBytes, currentSize_);
  const std::int64_t receivedKo = std::min(static_cast<std::int64_t>(received / 1000), currentFileKo_);
  Progress progress{BatchOf(state_),     fileIndex_,
                    fileCount_,          ClampedKo(doneKo_ + receivedKo),
                    ClampedKo(totalKo_), kind == Progress::Kind::BatchDone ? std::string() : currentFile_};
  progress.kind = kind;
  progress.doneBytes = std::min(doneBytes_ + static_cast<std::int64_t>(received), totalBytes_);
  progress.totalBytes = totalBytes_;
  observer_.OnProgress(progress);
}

void UpdateRun::OnBytesReceived(std::uint64_t bytes) {
  // A report that comes after its transfer's outcome (none should) must not move the progress.
  if (transferActive_) ReportProgress(Progress::Kind::Receiving, bytes);
}

void UpdateRun::StartFileDownload() {
  if (fileIndex_ == 0) {
    doneKo_ = 0;
    doneBytes_ = 0;
  }
  const auto index = static_cast<std::size_t>(fileIndex_);
  currentFile_ = downloads_.downloadList[index];
  currentSize_ = downloads_.sizes[index];
  currentChecksum_ = downloads_.checksums[index];
  currentSha256_.reset();
  if (!downloads_.sha256s.empty()) currentSha256_ = downloads_.sha256s[index];
  currentFileKo_ = static_cast<std::int64_t>(currentSize_ / 1000);
  ReportProgress(Progress::Kind::FileStarted);

  net::FileTransfer transfer;
  transfer.url = net::FolderFileUrl(remoteFolder_, currentFile_);
  transfer.agent = inputs_.access.agent;
  transfer.destination = inputs_.settings.softwareDir + kTempDownload;
  transfer.listedSize = currentSize_;
  transfer.stallLimit = inputs_.access.timing.transferStall;
  transfer.cancel = guard_->TransferCancel();
  transfer.resumeFrom = resumeFrom_;
  receivedSha256_.reset();
  if (currentSha256_) {
    // Hashed as the bytes are written: the file on disk is never read again to check it.
    receivedSha256_ = std::make_shared<Sha256>();
    transfer.pieceObservers.push_back(
        [hash = receivedSha256_](std::string_view piece) { hash->Update(piece); });
  }

  transferActive_ = true;
  std::weak_ptr<UiChannel> channel = channel_;
  // The bytes as they arrive, at most every kProgressInterval: the front ends move their count with them.
  auto lastShown = std::make_shared<Clock::time_point>(Clock::now());
  transfer.onReceived = [channel, lastShown, this](std::uint64_t bytes) {
    const Clock::time_point now = Clock::now();
    if (now - *lastShown < kProgressInterval) return;
    *lastShown = now;
    if (const auto open = channel.lock()) open->Send([this, bytes] { OnBytesReceived(bytes); });
  };
  const std::thread::id owner = std::this_thread::get_id();
  worker_.Start(std::move(transfer), [channel, owner, this](const net::TransferResult& result) {
    // A transfer that could not get a thread reports at once, on the owner's thread itself.
    if (std::this_thread::get_id() == owner) return OnTransferEnded(result);
    // The run may be gone by now: only a channel still open reaches it.
    if (const auto open = channel.lock()) open->Send([this, result] { OnTransferEnded(result); });
  });
}

// The body against the signed index: its size and SHA-256. A body that differs is remembered, so that the
// run, should the file's attempts run out, says it was not the signed file.
bool UpdateRun::MatchesSignedIndex(const net::TransferResult& result, std::string& reason) {
  if (result.bytes != currentSize_) {
    reason =
        "size " + std::to_string(result.bytes) + " instead of the signed " + std::to_string(currentSize_);
    unlikeSigned_ = true;
    return false;
  }
  const std::optional<Sha256Digest> received = receivedSha256_->Final();
  if (!received) {
    reason = "SHA-256 not computed (libcrypto)";
    return false;
  }
  if (*received != *currentSha256_) {
    reason = "SHA-256 " + Sha256Hex(*received) + " instead of the signed " + Sha256Hex(*currentSha256_);
    unlikeSigned_ = true;
    return false;
  }
  return true;
}

bool UpdateRun::VerifyDownload(const net::TransferResult& result, std::string& reason) {
  if (!result.complete) {
    reason = result.reason;
    // Cut off at the signed size: a longer body is no more the signed file than a different one.
    if (currentSha256_ && result.overListedSize) unlikeSigned_ = true;
    return false;
  }
  // First the index: a tampered body is said as such even when its listing carries its checksum.
  if (currentSha256_ && !MatchesSignedIndex(result, reason)) return false;
  // Computed on the bytes as they were written to the temporary download. A signed file has just been
  // checked by its SHA-256, whatever checksum the listing claims.
  if (!currentSha256_ && result.crc32 != currentChecksum_) {
    reason = "checksum " + ChecksumText(result.crc32) + " instead of " + ChecksumText(currentChecksum_);
    return false;
  }
  return true;
}

void UpdateRun::OnTransferEnded(const net::TransferResult& result) {
  transferActive_ = false;
  // A cut transfer is continued by the next attempt; a complete body that fails its checks is fetched again
  // whole.
  resumeFrom_ = result.complete ? 0 : result.resumable;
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
  if (retryCount_ >= kMaxAttempts) {
    Fail({unlikeSigned_ ? RunErrorKind::FileNotAsSigned : RunErrorKind::FileFailed, currentFile_});
  }
  // The local copy is kept: it is whole (installs replace files in one step), and the next comparison
  // selects the file again since its checksum still differs from the server's.
  AdvanceRun();
}

void UpdateRun::OnFileDownloaded() {
  std::error_code ignored;
  std::filesystem::create_directories(localFolder_, ignored);
  const InstallRequest request{inputs_.settings.softwareDir + kTempDownload, localFolder_, currentFile_,
                               inputs_.settings.htmlDir, &localNames_};
  if (!InstallDownloadedFile(request)) {
    // A file that cannot be put in place must not let the run record the new versions.
    Fail({RunErrorKind::InstallFailed, currentFile_});
    AdvanceRun();
    return;
  }
  installedAny_ = true;
  ++fileIndex_;
  doneKo_ += currentFileKo_;
  doneBytes_ = std::min(doneBytes_ + static_cast<std::int64_t>(currentSize_), totalBytes_);
  currentSize_ = 0;
  currentFileKo_ = 0;
  if (fileIndex_ == fileCount_) {
    doneKo_ = totalKo_;
    doneBytes_ = totalBytes_;
    ReportProgress(Progress::Kind::BatchDone);
    state_ = Next(state_);
    fileIndex_ = 0;
  }
  retryCount_ = 0;
  unlikeSigned_ = false;
  AdvanceRun();
}

// The date of this update in the settings, then each item's version, date and comment in one replacement of
// the versions record, so that a kill never leaves a new version beside an old comment. False at the first
// write that fails.
bool UpdateRun::RecordCompletion() {
  Settings& settings = inputs_.settings;
  settings.lastUpdateTime = platform::Now();
  if (!WriteLastUpdate(settings, kSettingsFile)) return false;

  const std::string versionsPath = settings.softwareDir + kVersionsFile;
  const auto record = [&](const char* section, const VersionRecord& remote) {
    return WriteProfileStrings(versionsPath, section,
                               {{"Version", RecordValue(remote.version)},
                                {"Date", RecordValue(remote.date)},
                                {"Comment", RecordValue(remote.comment)}});
  };
  if (selection_.software && !record(kSoftwareSection, inputs_.offer.software)) return false;
  if (selection_.radioList && !record(kRadioListSection, inputs_.offer.radioList)) return false;
  return true;
}

// The installed files were renamed into place unflushed: they reach the disk together here, before the
// versions record says they are there. A power cut before this point leaves the versions old, and the next
// run's comparison fetches again whatever did not survive. A run that installed nothing has nothing to
// flush, and a file system's flush would wait for every other program's writes as well.
bool UpdateRun::MakeFilesDurable() {
  if (!installedAny_) return true;
  const Settings& settings = inputs_.settings;
  bool flushed = false;
  observer_.RunBlocking([&] {
    flushed = platform::FlushFileSystems(
        {settings.softwareDir, settings.htmlDir, settings.htmlDir + kLogoSubfolder});
  });
  return flushed;
}

void UpdateRun::CompleteRun() {
  if (!MakeFilesDurable() || !RecordCompletion()) {
    OVL_LOG("the new versions could not be recorded");
    Fail({RunErrorKind::VersionsNotRecorded, {}});
    EndAfterFailure();
    return;
  }
  guard_->RestartMainProgram();
  SetPhase(RunPhase::Finished);
  OVL_LOG("run complete");
}

void UpdateRun::EndAfterFailure() {
  // A partial download is of no use to a later run, which fetches the file again.
  guard_->RemoveTemporaryDownload();
  SetPhase(RunPhase::Failed);
  OVL_LOG("run failed");
}

}  // namespace ovl
