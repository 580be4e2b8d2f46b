// Putting a downloaded file in its place.
#pragma once

#include <string>

namespace ovl {

struct InstallRequest {
  std::string downloaded;   // the transferred file ("temp.tmp"), removed afterwards
  std::string localFolder;  // ends with '/'
  std::string fileName;     // as the server lists it
  std::string htmlDir;      // where "ovlupdate.exe" is set aside as "fichier_tmp.tmp"
};

// "ovlupdate.exe" (any case) becomes htmlDir + "fichier_tmp.tmp"; any other file replaces the local file of
// the same name without regard to case (keeping its spelling) or takes the server's spelling. Names ending
// with
// ".txt", ".htm" or ".html" (IsTextFileName) without any CR get CR LF line ends. The destination is written
// to a temporary file in its folder and renamed over the old one. Returns false (and leaves the old file)
// when it cannot be written.
bool InstallDownloadedFile(const InstallRequest& request);

}  // namespace ovl
