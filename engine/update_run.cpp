#include "engine/update_run.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "base/crc32.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "engine/install_journal.h"
#include "engine/radio_page.h"
#include "engine/transfer_rate.h"
#include "net/download_worker.h"
#include "net/url_escape.h"
#include "platform/durability.h"
#include "platform/file_replace.h"
#include "platform/file_system.h"
#include "platform/install_room.h"
#include "platform/process.h"
#include "platform/windows.h"
#include "records/profile_file.h"

namespace ovl {
namespace {

constexpr int kMaxAttempts = 6;
constexpr int kListingSeconds = 10;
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

UpdateRun::UpdateRun(RunInputs inputs, RunObserver& observer, PostToFrontEnd post)
    : inputs_(std::move(inputs)),
      observer_(observer),
      post_(std::move(post)),
      guard_(std::make_shared<RunGuard>(inputs_.settings.softwareDir)),
      staging_(inputs_.settings.softwareDir) {
  RegisterRunGuard(guard_);
  thread_ = JoinedThread("the update run", [tasks = tasks_] { tasks->RunUntilClosed(); });
}

UpdateRun::~UpdateRun() {
  // First the guard: the transfer stops and no install step begins from now on (one under way ends first).
  guard_->Abandon();
  tasks_->Close();
  thread_.Join();
  if (phase_ == RunPhase::Running) OVL_LOG("run abandoned while running");
}

void UpdateRun::Tell(std::function<void(RunObserver&)> call) const {
  post_([&observer = observer_, call = std::move(call)] { call(observer); });
}

std::function<void(std::function<void()>)> UpdateRun::BackToRun() {
  return [tasks = std::weak_ptr<TaskQueue>(tasks_), start = startNumber_, this](std::function<void()> task) {
    // The task runs on the run's thread, which the destructor waits for: `this` lives while it runs.
    if (const auto open = tasks.lock()) {
      open->Post([start, task = std::move(task), this] {
        if (start == startNumber_) task();
      });
    }
  };
}

Batch UpdateRun::BatchOf(State state) const {
  switch (state) {
    case State::CompareRadios:
    case State::DownloadRadios:
    case State::CheckRoom:
    case State::AskAboutNewStations:
      return Batch::Radios;
    case State::CompareLogos:
    case State::DownloadLogos:
      return Batch::Logos;
    default:
      return Batch::Software;
  }
}

bool UpdateRun::IsSelected(State state) const {
  return BatchOf(state) == Batch::Software ? selection_.software : selection_.radioList;
}

std::string UpdateRun::LocalFolderOf(State state) const {
  switch (BatchOf(state)) {
    case Batch::Radios:
      return inputs_.settings.htmlDir;
    case Batch::Logos:
      return inputs_.settings.htmlDir + kLogoSubfolder;
    case Batch::Software:
      break;
  }
  return inputs_.settings.softwareDir;
}

std::string UpdateRun::RemoteFolderOf(State state) const {
  return inputs_.offer.serverUrl + "/" + TreeFolderOf(BatchOf(state));
}

void UpdateRun::SetPhase(RunPhase phase) {
  phase_ = phase;
  Tell([phase](RunObserver& observer) { observer.OnPhase(phase); });
}

void UpdateRun::Start(Selection selection) {
  tasks_->Post([this, selection] { StartOnThread(selection); });
}

void UpdateRun::StartOnThread(Selection selection) {
  if (phase_ == RunPhase::Running || phase_ == RunPhase::Finished) return;
  selection_.software = inputs_.offer.softwareNewer && selection.software;
  selection_.radioList = inputs_.offer.radioListNewer && selection.radioList;
  if (selection_.Empty()) {
    Tell([](RunObserver& observer) { observer.ShowNotice(Notice::NothingSelected); });
    return;
  }

  SetPhase(RunPhase::Running);
  // A run started again after a failure begins with nothing of the previous one's transfers or replies.
  ++startNumber_;
  resumeFrom_ = 0;
  batches_ = {};
  installing_ = false;
  nextServer_ = 0;
  addNewStations_.reset();
  rate_.Restart();
  OVL_LOG(std::string("run: software ") + (selection_.software ? "selected" : "not selected") +
          ", radio list " + (selection_.radioList ? "selected" : "not selected") + ", server " +
          inputs_.offer.serverUrl);

  ClearLeftOvers();
  // An install step that could not be finished at start-up is finished first: the staged files it names
  // are the installation's, not this run's to discard.
  const bool ready =
      FinishInterruptedInstall(inputs_.settings.softwareDir) && staging_.Open(PublicationOf(inputs_.offer));
  if (!ready) {
    Fail({RunErrorKind::InstallFailed, {}});
    AdvanceRun();
    return;
  }
  state_ = State::CompareRadios;
  AdvanceRun();
}

void UpdateRun::AdvanceRun() {
  // A run being left goes no further than the step it was in.
  while (!tasks_->Closed()) {
    switch (state_) {
      case State::CompareRadios:
      case State::CompareLogos:
      case State::CompareSoftware:
        // A failed comparison has failed the run.
        if (IsSelected(state_) && !CompareWithServer()) break;
        fileIndex_ = 0;
        state_ = Next(state_);
        break;
      case State::CheckRoom:
        if (CheckRoom()) state_ = Next(state_);
        break;
      case State::AskAboutNewStations:
        AskAboutNewStations();
        state_ = Next(state_);
        break;
      case State::DownloadRadios:
      case State::DownloadLogos:
      case State::DownloadSoftware: {
        const DownloadSelection& downloads = FilesOf(state_).downloads;
        if (!IsSelected(state_) || downloads.fileCount == 0) {
          state_ = Next(state_);
          break;
        }
        if (fileIndex_ == 0) {
          localFolder_ = LocalFolderOf(state_);
          remoteFolder_ = RemoteFolderOf(state_);
          fileCount_ = downloads.fileCount;
          totalKo_ = downloads.totalKo;
          totalBytes_ = downloads.totalBytes;
          doneKo_ = 0;
          doneBytes_ = 0;
        }
        SelectFile();
        if (ReuseStagedFile()) {
          OnFileStaged();
          break;
        }
        StartFileDownload();
        return;
      }
      case State::Install:
        // The question was asked while the files came; the step waits for its answer.
        if (!addNewStations_) return;
        Install();
        break;
      case State::Complete:
        SetPhase(RunPhase::Finished);
        OVL_LOG("run complete");
        return;
      case State::ShowingError:
      case State::Left:
        return;
      case State::Failed:
        EndAfterFailure();
        return;
    }
  }
}

// Temporary files of earlier runs that were killed: the download of older versions, and the replacements'
// in every folder the run writes. Only names of their own patterns go, never a file of the user's.
void UpdateRun::ClearLeftOvers() const {
  guard_->RemoveTemporaryDownload();
  const Settings& settings = inputs_.settings;
  for (const std::string& folder :
       {settings.softwareDir, settings.htmlDir, settings.htmlDir + kLogoSubfolder}) {
    platform::RemoveStaleReplacementFiles(folder);
  }
}

// A listing not received from a server that stopped answering is asked of the next one that offers the
// same publication.
bool UpdateRun::CompareWithServer() {
  while (!CompareFolder(LocalFolderOf(state_), RemoteFolderOf(state_))) {
    if (!listingFailed_) return false;
    if (!SwitchServer()) {
      Fail({RunErrorKind::ListingFailed, {}});
      return false;
    }
  }
  return true;
}

bool UpdateRun::CompareFolder(const std::string& localFolder, const std::string& remoteFolder) {
  std::optional<net::ServerListing> listing;
  const auto askServer = [&] {
    listing = net::ListServerDirectory(remoteFolder, inputs_.access.agent,
                                       inputs_.access.timing.AttemptLimit(kListingSeconds));
  };
  LocalListing local;
  {
    // The server's answer is on its way while the local files are read: a slow server or a large folder
    // costs the longer of the two, not their sum.
    JoinedThread asking("a folder's listing", askServer);
    // With a signed index the local files are judged by it: their SHA-256 comes from the same read.
    local = ScanLocalFolder(localFolder, inputs_.offer.index.has_value());
    if (!asking.Started()) askServer();
  }
  listingFailed_ = !listing;
  if (!listing) {
    OVL_LOG("listing " + remoteFolder + kListingScript + ": not received");
    return false;
  }
  DownloadSelection selection = SelectDownloads(local, *listing, BatchOf(state_), inputs_.offer.index);
  if (!selection.unverifiable.empty()) {
    // Installing it unchecked could install anything; leaving it out would report an incomplete update as
    // done. Nothing of the batch is fetched: the run fails on that file.
    OVL_LOG("compared " + localFolder + " with " + remoteFolder + ": " +
            Cp1252ToUtf8(selection.unverifiable[0]) + " cannot be verified");
    Fail({RunErrorKind::FileFailed, selection.unverifiable[0]});
    return false;
  }
  OVL_LOG("compared " + localFolder + " with " + remoteFolder + ": " + std::to_string(selection.fileCount) +
          " file(s) to fetch, " + std::to_string(selection.totalKo) + " ko");
  BatchFiles& files = FilesOf(state_);
  files.downloads = std::move(selection);
  files.localNames = FolderNames(local);
  return true;
}

void UpdateRun::ReportProgress(Progress::Kind kind, std::uint64_t receivedBytes) const {
  // The bytes of the file under way count up to its listed size: a longer body fails anyway.
  const std::uint64_t received = std::min(receivedBytes, currentSize_);
  const std::int64_t receivedKo = std::min(static_cast<std::int64_t>(received / 1000), currentFileKo_);
  Progress progress;
  progress.batch = BatchOf(state_);
  progress.fileIndex = fileIndex_;
  progress.fileCount = fileCount_;
  progress.doneKo = ClampedKo(doneKo_ + receivedKo);
  progress.totalKo = ClampedKo(totalKo_);
  if (kind != Progress::Kind::BatchDone) progress.fileName = currentFile_;
  progress.kind = kind;
  progress.doneBytes = std::min(doneBytes_ + static_cast<std::int64_t>(received), totalBytes_);
  progress.totalBytes = totalBytes_;
  // The batches before this one are done; those after it not begun.
  for (const State download : {State::DownloadRadios, State::DownloadLogos, State::DownloadSoftware}) {
    if (!IsSelected(download)) continue;
    const std::int64_t batchBytes =
        batches_[static_cast<std::size_t>(BatchOf(download))].downloads.totalBytes;
    progress.runTotalBytes += batchBytes;
    if (download < state_) progress.runDoneBytes += batchBytes;
  }
  progress.runDoneBytes += progress.doneBytes;
  if (kind == Progress::Kind::FileStarted) rate_.StartFile();
  if (kind == Progress::Kind::Receiving) rate_.Received(received, resumeFrom_, TransferRate::Clock::now());
  progress.bytesPerSecond = rate_.BytesPerSecond();
  progress.secondsLeft = rate_.SecondsLeft(
      static_cast<std::uint64_t>(std::max<std::int64_t>(progress.runTotalBytes - progress.runDoneBytes, 0)));
  Tell([progress](RunObserver& observer) { observer.OnProgress(progress); });
}

void UpdateRun::OnBytesReceived(std::uint64_t bytes) {
  // A report that comes after its transfer's outcome (none should) must not move the progress.
  if (transferActive_) ReportProgress(Progress::Kind::Receiving, bytes);
}

// The file at fileIndex_ of the batch under way becomes the current one, its attempts counted afresh.
void UpdateRun::SelectFile() {
  const DownloadSelection& downloads = FilesOf(state_).downloads;
  const auto index = static_cast<std::size_t>(fileIndex_);
  currentFile_ = downloads.downloadList[index];
  currentSize_ = downloads.sizes[index];
  currentChecksum_ = downloads.checksums[index];
  currentSha256_.reset();
  if (!downloads.sha256s.empty()) currentSha256_ = downloads.sha256s[index];
  currentFileKo_ = static_cast<std::int64_t>(currentSize_ / 1000);
  retryCount_ = 0;
  unlikeSigned_ = false;
  ReportProgress(Progress::Kind::FileStarted);
}

// A file an earlier run of the same publication staged is taken as it is once its bytes are checked again;
// otherwise its partial download, if any, is continued.
bool UpdateRun::ReuseStagedFile() {
  const Batch batch = BatchOf(state_);
  const ExpectedFile expected{currentSize_, currentChecksum_, currentSha256_, IsTextFileName(currentFile_)};
  if (FilesOf(state_).staged.MayHold(currentFile_) &&
      HoldsExpectedBytes(staging_.StagedPath(batch, currentFile_), expected)) {
    OVL_LOG("already staged: " + Cp1252ToUtf8(currentFile_));
    return true;
  }
  resumeFrom_ = staging_.PartialBytes(batch, currentFile_, currentSize_);
  if (resumeFrom_ > 0) {
    OVL_LOG("continuing the partial download of " + Cp1252ToUtf8(currentFile_) + " from byte " +
            std::to_string(resumeFrom_));
  }
  return false;
}

void UpdateRun::StartFileDownload() {
  net::FileTransfer transfer;
  transfer.url = net::FolderFileUrl(remoteFolder_, currentFile_);
  transfer.agent = inputs_.access.agent;
  transfer.destination = staging_.PartialPath(BatchOf(state_), currentFile_);
  // A folder that cannot be made fails the transfer, which says why.
  platform::CreateFolders(platform::FolderOf(transfer.destination));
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
  // The transfer's thread reaches the run only through its queue, which lets go of `this` once closed.
  std::weak_ptr<TaskQueue> tasks = tasks_;
  // The bytes as they arrive, at most every kProgressInterval: the front ends move their count with them.
  auto lastShown = std::make_shared<Clock::time_point>(Clock::now());
  transfer.onReceived = [tasks, lastShown, this](std::uint64_t bytes) {
    const Clock::time_point now = Clock::now();
    if (now - *lastShown < kProgressInterval) return;
    *lastShown = now;
    if (const auto open = tasks.lock()) open->Post([this, bytes] { OnBytesReceived(bytes); });
  };
  // Growing pauses between the attempts of a file: a server that restarts, or a link that drops for a few
  // seconds, is outlasted instead of spending every attempt at once.
  std::chrono::milliseconds pause{0};
  if (retryCount_ > 0) pause = inputs_.access.timing.retryPause * (1 << (retryCount_ - 1));
  const std::thread::id owner = std::this_thread::get_id();
  worker_.Start(std::move(transfer), pause, [tasks, owner, this](const net::TransferResult& result) {
    // A transfer that could not get a thread reports at once, on the run's thread itself.
    if (std::this_thread::get_id() == owner) return OnTransferEnded(result);
    if (const auto open = tasks.lock()) open->Post([this, result] { OnTransferEnded(result); });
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

// The run ends once the user has seen why.
void UpdateRun::Fail(RunError error) {
  error.installationUnchanged = !installing_;
  state_ = State::ShowingError;
  Seen seen = [back = BackToRun(), this] {
    back([this] {
      if (state_ != State::ShowingError) return;
      state_ = State::Failed;
      AdvanceRun();
    });
  };
  Tell([error, seen](RunObserver& observer) { observer.OnError(error, seen); });
}

// The bytes still to fetch against the free space of the software folder's disk, before anything is
// fetched: what an earlier run staged, whole or in part, is not fetched again.
bool UpdateRun::CheckRoom() {
  std::uint64_t needed = 0;
  for (const State state : {State::DownloadRadios, State::DownloadLogos, State::DownloadSoftware}) {
    if (!IsSelected(state)) continue;
    BatchFiles& files = FilesOf(state);
    files.staged = staging_.ListStaged(BatchOf(state));
    const DownloadSelection& downloads = files.downloads;
    for (std::size_t i = 0; i < downloads.downloadList.size(); ++i) {
      const std::string& name = downloads.downloadList[i];
      const std::optional<std::uint64_t> staged =
          files.staged.MayHold(name) ? platform::RegularFileSize(staging_.StagedPath(BatchOf(state), name),
                                                                 platform::Links::NotFollowed)
                                     : std::nullopt;
      if (staged && *staged >= downloads.sizes[i]) continue;
      needed += downloads.sizes[i] - staging_.PartialBytes(BatchOf(state), name, downloads.sizes[i]);
    }
  }
  const std::optional<std::uint64_t> free = platform::FreeBytes(inputs_.settings.softwareDir);
  if (!free || *free >= needed) return true;
  OVL_LOG("not enough room: " + std::to_string(needed) + " bytes to fetch, " + std::to_string(*free) +
          " free in " + inputs_.settings.softwareDir);
  Fail({RunErrorKind::NotEnoughRoom, {}, false, needed, *free});
  return false;
}

// The server stopped answering: the next of the list that offers the same publication takes over, and what
// was staged stays. False when none is left.
bool UpdateRun::SwitchServer() {
  const std::string publication = PublicationOf(inputs_.offer);
  while (nextServer_ < inputs_.otherServers.size()) {
    const std::string server = inputs_.otherServers[nextServer_++];
    const std::optional<Offer> offer =
        CheckServer(inputs_.settings.softwareDir, server, inputs_.access, inputs_.trust);
    if (!offer || PublicationOf(*offer) != publication) {
      OVL_LOG("server " + server + " does not offer the same publication: not used");
      continue;
    }
    OVL_LOG("server " + inputs_.offer.serverUrl + " stopped answering: switching to " + server);
    inputs_.offer.serverUrl = server;
    remoteFolder_ = RemoteFolderOf(state_);
    return true;
  }
  return false;
}

void UpdateRun::OnDownloadFailed() {
  ++retryCount_;
  if (retryCount_ >= kMaxAttempts && !unlikeSigned_ && SwitchServer()) {
    retryCount_ = 0;
  } else if (retryCount_ >= kMaxAttempts) {
    Fail({unlikeSigned_ ? RunErrorKind::FileNotAsSigned : RunErrorKind::FileFailed, currentFile_});
    AdvanceRun();
    return;
  }
  // The local copy is kept: it is whole (installs replace files in one step). A retry starts the file's
  // progress again.
  ReportProgress(Progress::Kind::FileStarted);
  StartFileDownload();
}

void UpdateRun::OnFileDownloaded() {
  const Batch batch = BatchOf(state_);
  if (!StageVerifiedFile(staging_.PartialPath(batch, currentFile_), staging_.StagedPath(batch, currentFile_),
                         IsTextFileName(currentFile_))) {
    Fail({RunErrorKind::InstallFailed, currentFile_});
    AdvanceRun();
    return;
  }
  OnFileStaged();
  AdvanceRun();
}

// The current file waits in the staging folder: on to the next, or to the next batch after the last.
void UpdateRun::OnFileStaged() {
  ++fileIndex_;
  doneKo_ += currentFileKo_;
  doneBytes_ = std::min(doneBytes_ + static_cast<std::int64_t>(currentSize_), totalBytes_);
  currentSize_ = 0;
  currentFileKo_ = 0;
  resumeFrom_ = 0;
  if (fileIndex_ == fileCount_) {
    doneKo_ = totalKo_;
    doneBytes_ = totalBytes_;
    ReportProgress(Progress::Kind::BatchDone);
    state_ = Next(state_);
    fileIndex_ = 0;
  }
}

// Asked as soon as the station pages are staged, while the rest downloads, and only when the answer changes
// the page: the stations that the old page does not know come with the radio list of this run.
void UpdateRun::AskAboutNewStations() {
  if (!selection_.radioList ||
      !ReadRadioPageSources(inputs_.settings.htmlDir, staging_.StagedPath(Batch::Radios, {}))
           .NewStationsNeedAnAnswer()) {
    addNewStations_ = true;
    return;
  }
  Answer answer = [back = BackToRun(), this](bool yes) {
    back([this, yes] {
      if (addNewStations_) return;
      addNewStations_ = yes;
      // The install step may be waiting for it.
      if (state_ == State::Install) AdvanceRun();
    });
  };
  Tell([answer](RunObserver& observer) { observer.Ask(Question::AddNewStationsToPersonalList, answer); });
}

// Every file is staged and verified. The one short step: the main program stops, the journal is written,
// the staged files are renamed into place, the page rebuilt, everything made durable by one barrier, the
// versions recorded; then the main program starts again.
void UpdateRun::Install() {
  const Settings& settings = inputs_.settings;
  InstallPlan plan;
  plan.softwareDir = settings.softwareDir;
  plan.htmlDir = settings.htmlDir;
  plan.listenButton = settings.listenButton;
  plan.updateTime = platform::Now();
  for (const State state : {State::DownloadRadios, State::DownloadLogos, State::DownloadSoftware}) {
    if (!IsSelected(state)) continue;
    const BatchFiles& files = FilesOf(state);
    const std::string localFolder = LocalFolderOf(state);
    for (const std::string& name : files.downloads.downloadList) {
      const std::string destination =
          InstallDestination(name, localFolder, settings.htmlDir, &files.localNames);
      // A file that cannot be replaced fails the run now, while nothing has changed yet.
      const std::string refusal = platform::ReplacementRefusal(destination);
      if (!refusal.empty() || !IsSafeListedName(name)) {
        OVL_LOG("Not installed " + Cp1252ToUtf8(name) + ": " + Cp1252ToUtf8(destination) + " " +
                (refusal.empty() ? "is no safe name" : refusal));
        Fail({RunErrorKind::InstallFailed, name});
        return;
      }
      plan.moves.emplace_back(staging_.StagedPath(BatchOf(state), name), destination);
    }
  }
  // The page too is rewritten by the step: anything but a regular file in its place fails the run now.
  const std::string page = settings.htmlDir + platform::ResolveExistingName(settings.htmlDir, kRadioPage);
  if (const std::string refusal = platform::ReplacementRefusal(page); !refusal.empty()) {
    OVL_LOG("Cannot write " + Cp1252ToUtf8(page) + ": " + refusal);
    Fail({RunErrorKind::InstallFailed, kRadioPage});
    return;
  }
  if (selection_.software) plan.versions.emplace_back(kSoftwareSection, inputs_.offer.software);
  if (selection_.radioList) plan.versions.emplace_back(kRadioListSection, inputs_.offer.radioList);
  for (auto& [section, record] : plan.versions) {
    record = {RecordValue(record.version), RecordValue(record.date), RecordValue(record.comment)};
  }
  plan.addNewStations = *addNewStations_;

  // The downloaded bytes reach the disk now, while the main program still runs: the barrier of the step
  // then has little more than its renames to write, and the program is down for that alone. They must be on
  // disk before the journal: after a kill, the step it names is finished without them being looked at again.
  if (!platform::FlushFileSystems({settings.softwareDir})) {
    OVL_LOG("the staged files could not all be made durable: nothing is installed");
    Fail({RunErrorKind::InstallFailed, {}});
    return;
  }
  // From here on the run is not left halfway: one that is being left stops here, with nothing changed.
  if (!guard_->BeginInstallStep()) {
    state_ = State::Left;
    return;
  }
  const bool mainProgramRuns = platform::WindowExists(kMainWindowTitle, kMainWindowClass);
  if (mainProgramRuns) {
    OVL_LOG("every file is staged: the main program is closed for the install step");
    Tell([](RunObserver& observer) { observer.OnStep(RunStep::ClosingMainProgram); });
  }
  Tell([](RunObserver& observer) { observer.OnStep(RunStep::BuildingRadioPage); });
  if (mainProgramRuns) {
    guard_->MainProgramStopped();
    platform::StartProgram(settings.softwareDir + kMainProgram, "-stop", settings.softwareDir);
  }
  installing_ = true;
  const std::string journal = staging_.JournalPath();
  InstallOutcome outcome = InstallOutcome::FilesFailed;
  // Durable before the first rename: from here on, a kill leaves the next start to finish the step.
  if (platform::WriteFileReplacing(journal, JournalText(plan))) {
    outcome = CarryOutInstall(plan);
  } else {
    OVL_LOG("cannot write the install journal " + Cp1252ToUtf8(journal));
  }
  guard_->EndInstallStep();
  switch (outcome) {
    case InstallOutcome::Done:
      guard_->RestartMainProgram();
      state_ = State::Complete;
      return;
    case InstallOutcome::FilesFailed:
      OVL_LOG("the install step failed; the next start finishes it");
      Fail({RunErrorKind::InstallFailed, {}});
      return;
    case InstallOutcome::NotRecorded:
      OVL_LOG("the new versions could not be recorded");
      Fail({RunErrorKind::VersionsNotRecorded, {}});
      return;
  }
}

void UpdateRun::EndAfterFailure() {
  // What was staged stays: a later run of the same publication continues from it.
  SetPhase(RunPhase::Failed);
  OVL_LOG("run failed");
}

}  // namespace ovl
