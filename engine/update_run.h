// The update run: from the user's choice to the recorded update, as a state machine that advances on a
// thread of its own, driven by the start, by the outcome of each file transfer and by the user's replies.
// Every file is downloaded and verified into the staging folder first, with the main program running; only
// then are they all installed in one short step.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "base/threads.h"
#include "engine/download_selection.h"
#include "engine/folder_scan.h"
#include "engine/front_end.h"
#include "engine/install.h"
#include "engine/run_guard.h"
#include "engine/staging.h"
#include "engine/task_queue.h"
#include "engine/timing.h"
#include "engine/transfer_rate.h"
#include "engine/update_check.h"
#include "net/download_worker.h"
#include "net/http_client.h"
#include "net/listing.h"
#include "records/settings.h"

namespace ovl {

// What an update run works with, fixed once the update check has found something new.
struct RunInputs {
  Settings settings;
  Offer offer;
  ServerAccess access;
  // The other servers of the server list, in the order they are tried should offer.serverUrl stop
  // answering; only one that offers the same publication (trusted as at the check) takes over.
  std::vector<std::string> otherServers;
  IndexTrust trust;

  // The offered items, in the order they are shown: the software first.
  std::vector<Item> OfferedItems() const;
  const VersionRecord& RecordOf(Item item) const;
};

class UpdateRun {
 public:
  // Starts the run's thread; the observer's calls go through `post` (see RunObserver for their order).
  UpdateRun(RunInputs inputs, RunObserver& observer, PostToFrontEnd post);
  // Leaves the run: its transfer stops, no further call reaches the observer, and the main program starts
  // again when the run stopped it. An install step under way is let finish first (it is short); what the
  // run staged stays for the next run. Returns once the run's thread has ended.
  ~UpdateRun();
  UpdateRun(const UpdateRun&) = delete;
  UpdateRun& operator=(const UpdateRun&) = delete;

  // Any thread: starts the update of the chosen items. A choice that names no offered item gets
  // Notice::NothingSelected and starts nothing; a call while a run is under way or after it finished is
  // ignored. After a failure the run may be started again.
  void Start(Selection selection);

 private:
  enum class State {
    Failed,
    CompareRadios,
    CompareLogos,
    CompareSoftware,
    CheckRoom,
    DownloadRadios,
    AskAboutNewStations,
    DownloadLogos,
    DownloadSoftware,
    Install,
    Complete,
    ShowingError,  // a failure waits until the user has seen it
    Left,          // the run was left before its install step: it does nothing more
  };
  // What the run knows of one batch once its folder is compared.
  struct BatchFiles {
    // The files to fetch, with what checks each: size, checksum, and with a signed index its SHA-256.
    DownloadSelection downloads;
    // The local folder's names, from its scan.
    FolderNames localNames;
    // What an earlier run of the publication left staged, listed before the downloads.
    StagedNames staged;
  };

  void StartOnThread(Selection selection);
  void AdvanceRun();
  // Queues a call of the observer on the front end's thread.
  void Tell(std::function<void(RunObserver&)> call) const;
  // Brings a reply of the front end back to the run's thread: the task given runs there, unless it belongs
  // to an earlier start or the run has been left.
  std::function<void(std::function<void()>)> BackToRun();
  // The batch of a comparison or download state: whether its item takes part, and its two folders.
  bool IsSelected(State state) const;
  std::string LocalFolderOf(State state) const;
  std::string RemoteFolderOf(State state) const;
  Batch BatchOf(State state) const;
  BatchFiles& FilesOf(State state) { return batches_[static_cast<std::size_t>(BatchOf(state))]; }
  bool CompareWithServer();
  bool CompareFolder(const std::string& localFolder, const std::string& remoteFolder);
  void ClearLeftOvers() const;
  bool CheckRoom();
  bool SwitchServer();
  void SelectFile();
  bool ReuseStagedFile();
  void StartFileDownload();
  void OnTransferEnded(const net::TransferResult& result);
  bool VerifyDownload(const net::TransferResult& result, std::string& reason);
  bool MatchesSignedIndex(const net::TransferResult& result, std::string& reason);
  void OnDownloadFailed();
  void OnFileDownloaded();
  void OnFileStaged();
  void Install();
  void AskAboutNewStations();
  void Fail(RunError error);
  void EndAfterFailure();
  void SetPhase(RunPhase phase);
  void ReportProgress(Progress::Kind kind, std::uint64_t receivedBytes = 0) const;
  void OnBytesReceived(std::uint64_t bytes);
  State Next(State state) const { return static_cast<State>(static_cast<int>(state) + 1); }

  RunInputs inputs_;
  RunObserver& observer_;
  const PostToFrontEnd post_;
  // The run's own calls: its start, the transfers' outcomes and the front end's replies.
  const std::shared_ptr<TaskQueue> tasks_ = std::make_shared<TaskQueue>();
  std::shared_ptr<RunGuard> guard_;
  // Counts the starts: a reply carries the start it answers.
  int startNumber_ = 0;

  RunPhase phase_ = RunPhase::Choosing;
  State state_ = State::Failed;
  Selection selection_;
  int fileCount_ = 0;
  // Sizes come from the server: 64 bits, so that no listed size overflows them.
  std::int64_t totalKo_ = 0;
  std::int64_t doneKo_ = 0;
  std::int64_t totalBytes_ = 0;
  std::int64_t doneBytes_ = 0;
  std::int64_t currentFileKo_ = 0;
  // Fed by the progress reports, which are made from const code: the speed and the time left.
  mutable TransferRate rate_;
  std::uint64_t currentSize_ = 0;  // the size currentFile_ must have (the signed index's when signed)
  int fileIndex_ = 0;
  std::array<BatchFiles, 3> batches_;
  StagingArea staging_;
  std::string localFolder_;
  std::string remoteFolder_;
  std::string currentFile_;
  std::uint32_t currentChecksum_ = 0;  // the listing's checksum of currentFile_
  // With a signed index: the SHA-256 currentFile_ must have, and the hash of the body under way, fed on the
  // transfer's thread as the bytes are written and read here once the transfer has reported.
  std::optional<Sha256Digest> currentSha256_;
  std::shared_ptr<Sha256> receivedSha256_;
  // An attempt at currentFile_ received a body other than the signed one: said when its attempts run out.
  bool unlikeSigned_ = false;
  int retryCount_ = 0;
  // Bytes of the current file that its partial download holds, for the next attempt to continue from.
  std::uint64_t resumeFrom_ = 0;
  bool transferActive_ = false;
  // The last comparison failed for want of a listing (not for what it listed).
  bool listingFailed_ = false;
  // The install step has begun: from here on a failure is not one that left the installation unchanged.
  bool installing_ = false;
  // The next of inputs_.otherServers to try.
  std::size_t nextServer_ = 0;
  // The answer about the new stations, once known (yes when nothing needed asking).
  std::optional<bool> addNewStations_;
  net::DownloadWorker worker_;
  // Last: it runs the tasks, and the destructor waits for it before anything of the run goes.
  JoinedThread thread_;
};

}  // namespace ovl
