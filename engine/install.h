// Putting a downloaded file in its place.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/folder_scan.h"

namespace ovl {

// The files of a local folder by their lower-cased names, as its scan found them, so that a name is matched
// without regard to case without listing the folder again; kept current as files are installed.
class FolderNames {
 public:
  FolderNames() = default;
  explicit FolderNames(const LocalListing& listing);
  // The spelling on disk of the file equal to `name` without regard to case (the first in name order when
  // several are), or `name` itself when there is none.
  std::string Resolve(const std::string& name) const;
  // A file now exists under `diskName`.
  void Add(const std::string& diskName);

 private:
  std::unordered_map<std::string, std::string> byLowered_;
};

struct InstallRequest {
  std::string downloaded;   // the transferred file ("temp.tmp"), gone afterwards when installed
  std::string localFolder;  // ends with '/'
  std::string fileName;     // as the server lists it
  std::string htmlDir;      // where "ovlupdate.exe" is set aside as "fichier_tmp.tmp"
  // The names of localFolder from its scan; without them the folder itself is searched.
  FolderNames* names = nullptr;
};

// Whether the file is the update manager's own new copy, which is set aside instead of installed.
bool IsSelfUpdate(const std::string& fileName);
// Where a file of `localFolder` is installed: "ovlupdate.exe" (any case) as htmlDir + "fichier_tmp.tmp", any
// other over the local file of the same name without regard to case (keeping its spelling) or under the
// server's spelling. `names`: the folder's names from its scan; without them the folder is searched.
std::string InstallDestination(const std::string& fileName, const std::string& localFolder,
                               const std::string& htmlDir, const FolderNames* names);

// Puts the received file in place of `destination`: with `text`, a file without any CR is written there with
// CR LF line ends (and `*converted` says so); any other is renamed into place as it was received. Nothing is
// flushed: the run's barrier makes its files durable together. False (`received` stays) when it cannot.
bool PlaceReceivedFile(const std::string& received, const std::string& destination, bool text,
                       bool* converted = nullptr);

// "ovlupdate.exe" (any case) becomes htmlDir + "fichier_tmp.tmp"; any other file replaces the local file of
// the same name without regard to case (keeping its spelling) or takes the server's spelling. Names ending
// with ".txt", ".htm" or ".html" (IsTextFileName) without any CR get CR LF line ends, written in one pass
// into a replacement; any other file is renamed into place as it was received. Nothing is flushed: the run's
// barrier makes its files durable together. Returns false (and leaves the old file) when it cannot be put in
// place.
bool InstallDownloadedFile(const InstallRequest& request);

}  // namespace ovl
