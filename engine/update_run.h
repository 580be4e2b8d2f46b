// The update run: from the click on "Télécharger >" to "Terminer", as a state machine that advances on the
// owner's thread, driven by the click and by the outcome of each file transfer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/folder_scan.h"
#include "engine/front_end.h"
#include "engine/ui_channel.h"
#include "net/http_client.h"
#include "net/listing.h"

namespace ovl {

inline constexpr const char* kCaptionDownload =
    "T\xE9l\xE9"
    "charger >";
inline constexpr const char* kCaptionWait = "Patientez...";
inline constexpr const char* kCaptionFinish = "Terminer";
inline constexpr const char* kRunFailedText =
    "Impossible de t\xE9l\xE9"
    "charger la mise \xE0 jour.\nRecommencez ult\xE8rieurement.";

// Run states.
enum RunState : int {
  kFailed = 0,
  kCompareRadios = 1,
  kDownloadRadios = 2,
  kBuildRadioPage = 3,
  kCompareLogos = 4,
  kDownloadLogos = 5,
  kCompareSoftware = 6,
  kDownloadSoftware = 7,
  kComplete = 8,
};

class UpdateRun {
 public:
  UpdateRun(SharedState& state, RunView& view);
  // Closes the channel: a transfer that ends later never touches this run.
  ~UpdateRun();
  UpdateRun(const UpdateRun&) = delete;
  UpdateRun& operator=(const UpdateRun&) = delete;

  // The click on the download button, with the check marks of the first and second tree items.
  void OnDownloadButton(bool firstItemChecked, bool secondItemChecked);

  // The outcome of a transfer, on the owner's thread.
  void OnDownloadFailed();
  void OnFileDownloaded();

  const std::string& ButtonCaption() const { return m_buttonCaption; }
  int State() const { return m_runState; }
  // A transfer is under way: the run waits for its outcome.
  bool Waiting() const { return m_transferActive; }
  UiChannel& Channel() { return *m_channel; }

 private:
  void AdvanceRun();
  // The batch of a comparison or download state: whether its item takes part, and its two folders.
  bool IsSelected(int state) const;
  std::string LocalFolderOf(int state) const;
  std::string RemoteFolderOf(int state) const;
  bool CompareFolder(const std::string& localFolder, const std::string& remoteFolder);
  void StartFileDownload(const std::string& label);
  void OnTransferEnded(const net::TransferResult& result);
  bool VerifyDownload(const net::TransferResult& result, std::string& reason) const;
  void CompleteRun();
  void ResetAfterFailure();
  void SetCaption(const char* caption);
  std::string ProgressText(const std::string& label, int doneKo) const;

  SharedState& m_state;
  RunView& m_view;
  std::shared_ptr<UiChannel> m_channel;

  int m_fileCount = 0;
  int m_totalKo = 0;
  int m_doneKo = 0;
  int m_currentFileKo = 0;
  int m_fileIndex = 0;
  LocalListing m_local;
  std::vector<std::string> m_downloadList;
  net::ServerListing m_remote;
  bool m_softwareSelected = false;
  bool m_radioListSelected = false;
  int m_runState = kFailed;
  bool m_mainProgramWasRunning = false;
  std::string m_localFolder;
  std::string m_remoteFolder;
  std::string m_currentFile;
  std::string m_currentChecksum;  // the listing's checksum text of m_currentFile
  int m_retryCount = 0;
  std::string m_buttonCaption = kCaptionDownload;
  bool m_transferActive = false;
};

}  // namespace ovl
