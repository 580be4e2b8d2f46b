#include "engine/staging.h"

#include <filesystem>
#include <system_error>

#include "base/crc32.h"
#include "base/file_pieces.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "engine/download_selection.h"
#include "engine/install.h"
#include "platform/file_replace.h"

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
      identity += record->version + "\n" + record->date + "\n" + record->comment + "\n";
    }
  }
  const std::optional<Sha256Digest> digest = Sha256Of(identity);
  return digest ? Sha256Hex(*digest) : identity;
}

StagingArea::StagingArea(const std::string& softwareDir) : folder_(softwareDir + kStagingFolder) {}

bool StagingArea::Open(const std::string& publication) {
  const std::string marker = folder_ + kPublicationFile;
  if (ReadWholeFile(marker) == publication) return true;
  Discard();
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error || !platform::WriteFileReplacing(marker, publication)) {
    OVL_LOG("cannot make the staging folder " + Cp1252ToUtf8(folder_) +
            (error ? ": " + error.message() : std::string()));
    return false;
  }
  OVL_LOG("staging folder made for publication " + publication);
  return true;
}

void StagingArea::Discard() const {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder_, error);
  if (error) return;
  const std::filesystem::path journal = JournalPath();
  for (const std::filesystem::directory_entry& entry : entries) {
    if (entry.path() != journal) std::filesystem::remove_all(entry.path(), error);
  }
  std::filesystem::remove(journal, error);
  std::filesystem::remove_all(folder_, error);
  OVL_LOG("staging folder " + Cp1252ToUtf8(folder_) + " removed");
}

std::string StagingArea::StagedPath(Batch batch, const std::string& name) const {
  return folder_ + TreeFolderOf(batch) + name;
}

std::string StagingArea::PartialPath(Batch batch, const std::string& name) const {
  return folder_ + kPartialFolder + TreeFolderOf(batch) + name;
}

std::uint64_t StagingArea::PartialBytes(Batch batch, const std::string& name, std::uint64_t size) const {
  std::error_code error;
  const std::filesystem::path path = PartialPath(batch, name);
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return 0;
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  return error || bytes >= size ? 0 : bytes;
}

bool HoldsExpectedBytes(const std::string& path, const ExpectedFile& expected) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return false;
  const bool withSha256 = expected.sha256.has_value();
  Digests asIs(withSha256);
  std::optional<LineEndsUndone> undone;
  if (expected.text) undone.emplace(withSha256);
  const bool read = ReadInPieces(path, [&](const char* data, std::size_t size) {
    asIs.Add(data, size);
    if (undone) undone->Add(data, size);
    return true;
  });
  return read && (asIs.Match(expected) || (undone && undone->Match(expected)));
}

bool StageVerifiedFile(const std::string& received, const std::string& staged, bool text) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(staged).parent_path(), error);
  if (!PlaceReceivedFile(received, staged, text)) {
    OVL_LOG("cannot stage " + Cp1252ToUtf8(received) + " as " + Cp1252ToUtf8(staged));
    return false;
  }
  return true;
}

}  // namespace ovl
