// The staging folder: where a run keeps the files it downloaded and verified until it installs them all in
// one short step. It belongs to one publication: what another publication left there is thrown away.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/sha256.h"
#include "engine/run_events.h"
#include "engine/update_check.h"

namespace ovl {

// What names a publication, whichever server offers it: the signed index's publication and the digest of
// the versions it binds, or without an index the manifest's two records.
std::string PublicationOf(const Offer& offer);

// What a staged file must be: the verified bytes as the server sent them.
struct ExpectedFile {
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;             // checks the bytes without a signed index
  std::optional<Sha256Digest> sha256;  // with one
  bool text = false;                   // staged with CR LF line ends when it had no CR of its own
};

// The names a staging folder held when it was listed, without regard to case: a file not among them is not
// looked for on disk (under Wine a look at a name that is not there reads its whole folder).
class StagedNames {
 public:
  StagedNames() = default;
  explicit StagedNames(const std::vector<std::string>& names);
  // False only when no file of that name was there.
  bool MayHold(const std::string& name) const;

 private:
  std::unordered_set<std::string> lowered_;
};

class StagingArea {
 public:
  explicit StagingArea(const std::string& softwareDir);

  const std::string& Folder() const { return folder_; }
  std::string JournalPath() const { return folder_ + "journal"; }
  // Keeps what is staged when it belongs to `publication`; otherwise empties the folder and marks it as the
  // publication's. False when the folder cannot be made.
  bool Open(const std::string& publication);
  // Removes the folder and all it holds, its journal last: a kill half-way leaves the journal, whose
  // install step the next start finishes again, and then discards the rest.
  void Discard() const;
  // The folder is there without the mark of its publication: a removal cut short after its journal, or a
  // folder made and never marked. Nothing in it can serve a run.
  bool Unmarked() const;

  // Where a verified file waits, and where its download goes while it arrives.
  std::string StagedPath(Batch batch, const std::string& name) const;
  std::string PartialPath(Batch batch, const std::string& name) const;
  // What the staging folder of `batch` holds now.
  StagedNames ListStaged(Batch batch) const;
  // The bytes a download of that file left, when it is shorter than the file: a transfer may continue them.
  std::uint64_t PartialBytes(Batch batch, const std::string& name, std::uint64_t size) const;

 private:
  std::string folder_;
};

// Whether the staged file at `path` is the expected one, read whole once: its bytes, or for a text file the
// bytes it had before its line ends were made CR LF.
bool HoldsExpectedBytes(const std::string& path, const ExpectedFile& expected);

// Puts a verified download where it waits for the install: a text file without CR is given CR LF line ends
// on the way, any other file is renamed. False (with the cause on the log) when it could not be written.
bool StageVerifiedFile(const std::string& received, const std::string& staged, bool text);

}  // namespace ovl
