/*
 * Keeps the downloads of one publication on disk between runs, until the install step moves them
 * out. A marker file holds the publication's identity: Open compares it with the one offered and
 * either keeps the folder or empties and marks it again. A download grows under the partial path,
 * and StageVerifiedFile then puts it under the staged path. HoldsExpectedBytes tells whether a
 * staged file still matches what the server sent. StagingArea holds just the folder's path in
 * memory, so its answers come from the disk at each call.
 */
#include "engine/staging.h"

#include "base/crc32.h"
#include "base/file_pieces.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "engine/download_selection.h"
#include "engine/install.h"
#include "platform/file_replace.h"
#include "platform/file_system.h"

namespace ovl {
namespace {

constexpr const char* kPublicationFile = "publication";
constexpr const char* kPartialFolder = "partiel/";

// The digests of a stream of bytes, as the checks of a received file compute them.
struct Digests {
  explicit Digests(bool withSha256) {
    if (withSha256) sha256.emplace();
  }
  void Add(const char* data, std::size_t size) {
    bytes += size;
    crc32 = Crc32(crc32, data, size);
    if (sha256) sha256->Update(data, size);
  }
  // Call it once, after the last Add, as it finishes the SHA-256. When `expected` has a SHA-256,
  // the object must have been built with one; the CRC-32 then plays no part.
  bool Match(const ExpectedFile& expected) {
    if (bytes != expected.size) return false;
    if (!expected.sha256) return crc32 == expected.crc32;
    const std::optional<Sha256Digest> digest = sha256->Final();
    return digest && *digest == *expected.sha256;
  }

  std::uint64_t bytes = 0;
  std::uint32_t crc32 = 0;
  std::optional<Sha256> sha256;
};

// The bytes of a text file before its line ends were made CR LF: each CR LF back to LF. A CR alone or an LF
// alone means the file was not made so (it had a CR of its own, and was staged as it came).
class LineEndsUndone {
 public:
  explicit LineEndsUndone(bool withSha256) : digests_(withSha256) {}
  // pendingCr_ outlives the call because a CR LF may be split between pieces: "a\r" then "\nb"
  // gives "a" then "\nb", 3 bytes in all.
  void Add(const char* data, std::size_t size) {
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
      const char c = data[i];
      if (pendingCr_) {
        pendingCr_ = false;
        if (c != '\n') possible_ = false;
      } else if (c == '\n') {
        possible_ = false;
      }
      if (c == '\r') {
        pendingCr_ = true;
        continue;
      }
      out.push_back(c);
    }
    digests_.Add(out.data(), out.size());
  }
  // A CR still pending here was the file's last byte, so it stood alone.
  bool Match(const ExpectedFile& expected) { return possible_ && !pendingCr_ && digests_.Match(expected); }

 private:
  Digests digests_;
  bool pendingCr_ = false;
  bool possible_ = true;
};

}  // namespace

std::string PublicationOf(const Offer& offer) {
  std::string identity;
  if (offer.index) {
    identity =
        "signed " + std::to_string(offer.index->publication) + " " + Sha256Hex(offer.index->versionsSha256);
  } else {
    for (const VersionRecord* record : {&offer.software, &offer.radioList}) {
      // The line ends keep the fields apart: version "1" with date "23" does not read like "12"
      // with "3".
      identity += record->version + "\n" + record->date + "\n" + record->comment + "\n";
    }
  }
  const std::optional<Sha256Digest> digest = Sha256Of(identity);
  return digest ? Sha256Hex(*digest) : identity;
}

StagedNames::StagedNames(const std::vector<std::string>& names) {
  for (const std::string& name : names) lowered_.insert(LowerAnsi(name));
}

bool StagedNames::MayHold(const std::string& name) const {
  return lowered_.contains(LowerAnsi(name));
}

StagingArea::StagingArea(const std::string& softwareDir) : folder_(softwareDir + kStagingFolder) {}

bool StagingArea::Open(const std::string& publication) {
  const std::string marker = folder_ + kPublicationFile;
  if (ReadWholeFile(marker) == publication) return true;
  Discard();
  // The marker comes after the folder is emptied, so it never vouches for another publication's
  // files. A kill before it is written leaves a folder that Unmarked reports.
  if (!platform::CreateFolders(folder_) || !platform::WriteFileReplacing(marker, publication)) {
    OVL_LOG("cannot make the staging folder " + Cp1252ToUtf8(folder_));
    return false;
  }
  OVL_LOG("staging folder made for publication " + publication);
  return true;
}

void StagingArea::Discard() const {
  if (!platform::PathExists(folder_)) return;
  const std::string journal = JournalPath();
  for (const std::string& name : platform::ListEntries(folder_)) {
    if (folder_ + name != journal) platform::RemoveAll(folder_ + name);
  }
  // By now the marker is gone, so a kill between these two removals leaves an unmarked folder
  // without a journal, which the next start discards.
  platform::RemoveFile(journal);
  platform::RemoveAll(folder_);
  OVL_LOG("staging folder " + Cp1252ToUtf8(folder_) + " removed");
}

bool StagingArea::Unmarked() const {
  return platform::PathExists(folder_) && !platform::PathExists(folder_ + kPublicationFile);
}

std::string StagingArea::StagedPath(Batch batch, const std::string& name) const {
  return folder_ + TreeFolderOf(batch) + name;
}

std::string StagingArea::PartialPath(Batch batch, const std::string& name) const {
  return folder_ + kPartialFolder + TreeFolderOf(batch) + name;
}

StagedNames StagingArea::ListStaged(Batch batch) const {
  return StagedNames(platform::ListEntries(folder_ + TreeFolderOf(batch)));
}

std::uint64_t StagingArea::PartialBytes(Batch batch, const std::string& name, std::uint64_t size) const {
  const std::optional<std::uint64_t> bytes =
      platform::RegularFileSize(PartialPath(batch, name), platform::Links::NotFollowed);
  // For a size of 1,000, 400 bytes on disk give 400, while 1,000 or 1,200 give 0: nothing is left
  // to continue.
  return !bytes || *bytes >= size ? 0 : *bytes;
}

bool HoldsExpectedBytes(const std::string& path, const ExpectedFile& expected) {
  if (!platform::RegularFileSize(path, platform::Links::NotFollowed)) return false;
  const bool withSha256 = expected.sha256.has_value();
  Digests asIs(withSha256);
  // The staged form is not known beforehand, so one read feeds both digests. A text sent as "a\nb"
  // (3 bytes) and staged as "a\r\nb" (4) fails as it is and matches once undone.
  std::optional<LineEndsUndone> undone;
  if (expected.text) undone.emplace(withSha256);
  const bool read = ReadInPieces(path, [&](const char* data, std::size_t size) {
    asIs.Add(data, size);
    if (undone) undone->Add(data, size);
    return true;
  });
  return read && (asIs.Match(expected) || (undone && undone->Match(expected)));
}

// Compares no digest: the caller must have verified `received` first.
bool StageVerifiedFile(const std::string& received, const std::string& staged, bool text) {
  platform::CreateFolders(platform::FolderOf(staged));
  if (!PlaceReceivedFile(received, staged, text)) {
    OVL_LOG("cannot stage " + Cp1252ToUtf8(received) + " as " + Cp1252ToUtf8(staged));
    return false;
  }
  return true;
}

}  // namespace ovl
