// The update run: from the user's choice to the recorded update, as a state machine that advances on the
// owner's thread, driven by the start and by the outcome of each file transfer. Every file is downloaded and
// verified into the staging folder first, with the main program running; only then are they all installed
// in one short step.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "engine/download_selection.h"
#include "engine/folder_scan.h"
#include "engine/front_end.h"
#include "engine/install.h"
#include "engine/run_guard.h"
#include "engine/staging.h"
#include "engine/timing.h"
#include "engine/ui_channel.h"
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
  UpdateRun(RunInputs inputs, RunObserver& observer);
  // Closes the channel: a transfer that ends later never touches this run. A run left before it completed
  // (while running, or after a failure) stops its transfer and starts the main program again when it stopped
  // it; what it staged stays for the next run.
  ~UpdateRun();
  UpdateRun(const UpdateRun&) = delete;
  UpdateRun& operator=(const UpdateRun&) = delete;

  // Starts the update of the chosen items. A choice that names no offered item gets Notice::NothingSelected
  // and starts nothing; so does a call while a run is under way or after it finished.
  void Start(Selection selection);

  RunPhase Phase() const { return phase_; }
  // A transfer is under way: the run waits for its outcome.
  bool Waiting() const { return transferActive_; }
  const RunInputs& Inputs() const { return inputs_; }
  UiChannel& Channel() { return *channel_; }

 private:
  enum class State {
    Failed,
    CompareRadios,
    CompareLogos,
    CompareSoftware,
    CheckRoom,
    DownloadRadios,
    DownloadLogos,
    DownloadSoftware,
    Install,
    Complete,
  };
  // What the run knows of one batch once its folder is compared.
  struct BatchFiles {
    // The files to fetch, with what checks each: size, checksum, and with a signed index its SHA-256.
    DownloadSelection downloads;
    // The local folder's names, from its scan.
    FolderNames localNames;
  };

  void AdvanceRun();
  // The batch of a comparison or download state: whether its item takes part, and its two folders.
  bool IsSelected(State state) const;
  std::string LocalFolderOf(State state) const;
  std::string RemoteFolderOf(State state) const;
  Batch BatchOf(State state) const;
  BatchFiles& FilesOf(State state) { return batches_[static_cast<std::size_t>(BatchOf(state))]; }
  bool CompareFolder(const std::string& localFolder, const std::string& remoteFolder);
  void ClearLeftOvers() const;
  bool CheckRoom();
  bool SwitchServer();
  void ReportError(RunError error);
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
  bool AddNewStations();
  void Fail(const RunError& error);
  void EndAfterFailure();
  void SetPhase(RunPhase phase);
  void ReportProgress(Progress::Kind kind, std::uint64_t receivedBytes = 0) const;
  void OnBytesReceived(std::uint64_t bytes);
  State Next(State state) const { return static_cast<State>(static_cast<int>(state) + 1); }

  RunInputs inputs_;
  RunObserver& observer_;
  std::shared_ptr<UiChannel> channel_;
  std::shared_ptr<RunGuard> guard_;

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
  // Last: its thread is told to end before anything else of the run goes.
  net::DownloadWorker worker_;
};

}  // namespace ovl
