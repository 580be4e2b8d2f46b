/*
 * Compares an update tree with its signed index, in both directions. VerifyTree resolves the root
 * and has a Verifier check the index first; only an accepted index is kept, and the manifest, the
 * shipped key list and each folder are then measured against it. A difference is reported and
 * counted without ending the run, so that one pass shows them all, and Finish turns the count into
 * the exit status.
 */
#include "server/tree_verify.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "base/file_pieces.h"
#include "base/sha256.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "server/folder_listing.h"
#include "server/shipped_keys.h"

namespace ovl::server {
namespace {

namespace fs = std::filesystem;

// The manifest is small; past this a file is no manifest of ours (the update manager refuses pages this large
// too). The index has its own, smaller, limit.
constexpr std::uintmax_t kMaxManifestSize = 64 * 1024 * 1024;

// Control bytes are escaped before the conversion to UTF-8, so that a file name can't break up the
// report: a tab becomes "\x09", while the byte E9 passes and is converted to "é".
std::string Shown(std::string_view folder, std::string_view name) {
  return Cp1252ToUtf8(HexEscaped(
      std::string(folder) + std::string(name), [](unsigned char b) { return b >= 0x20 && b != 0x7F; },
      "\\x"));
}

std::optional<std::string> ReadSmallFile(const fs::path& path, std::uintmax_t maxSize) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error || size > maxSize) return std::nullopt;
  std::string text;
  // The limit is applied again to the bytes read, since the file may have grown after its size was
  // taken. A text over the limit gives nothing, not a shortened text.
  const bool whole = ReadInPieces(path.string(), [&text, maxSize](const char* data, std::size_t length) {
    text.append(data, length);
    return text.size() <= maxSize;
  });
  if (!whole) return std::nullopt;
  return text;
}

// CheckIndex must have returned true before the other checks: they read index_, which is empty
// until then.
class Verifier {
 public:
  Verifier(fs::path root, std::ostream& out, std::ostream& err)
      : root_(std::move(root)), out_(out), err_(err) {}

  bool CheckIndex(const std::vector<PublicKey>& trusted, std::int64_t now) {
    const std::optional<std::string> text = ReadSmallFile(root_ / kSignedIndexName, kMaxSignedIndexBytes);
    if (!text) {
      Error(std::string(kSignedIndexName) + " absent, illisible ou de plus de " +
            std::to_string(kMaxSignedIndexBytes / (1024 * 1024)) + " Mio");
      return false;
    }
    IndexCheck check = CheckSignedIndex(*text, trusted, now);
    if (!check.index) {
      Error(std::string(kSignedIndexName) + " : " + check.detail);
      return false;
    }
    index_ = std::move(*check.index);
    std::size_t trustedCount = 0;
    // An index may also carry signatures by keys that are not trusted here, so both counts are
    // shown: with three signatures and one trusted key among them, "3 signatures dont 1".
    for (const IndexSignature& signature : index_.signatures) {
      if (std::find(trusted.begin(), trusted.end(), signature.key) != trusted.end()) ++trustedCount;
    }
    out_ << kSignedIndexName << " : publication " << index_.publication << ", "
         << (index_.expires ? "expire le " + FormatIndexTime(*index_.expires)
                            : std::string("sans expiration"))
         << ", " << index_.signatures.size() << " signature" << (index_.signatures.size() > 1 ? "s" : "")
         << " dont " << trustedCount << " par une clé de confiance\n";
    return true;
  }

  // The key list the tree ships must name a key whose signature on this index is valid, or installations
  // taking it would refuse the next publication of the same publisher.
  void CheckShippedKeyList() {
    // Entries that are no key are collected because the call asks for it; they don't count as
    // errors here.
    std::vector<std::string> unreadable;
    const std::optional<std::string> problem =
        ShippedKeyListProblem(root_.string(), ValidSigners(index_), unreadable);
    if (problem) Error(*problem);
  }

  void CheckManifest() {
    const std::optional<std::string> text = ReadSmallFile(root_ / kManifestName, kMaxManifestSize);
    if (!text) {
      Error(std::string(kManifestName) + " absent ou illisible");
    } else if (!index_.BindsVersions(*text)) {
      Error(std::string(kManifestName) + " : contenu différent de celui de l'index (taille ou SHA-256)");
    } else {
      out_ << kManifestName << " : conforme\n";
    }
  }

  void CheckFolder(const char* treeFolder) {
    // Names found on the tree's side, for the second loop. Each is added before its checks, so
    // that a file reported as different isn't reported as missing too.
    std::set<std::string> listed;
    std::size_t good = 0;
    const fs::path folder = root_ / treeFolder;
    std::error_code error;
    // A missing folder is no error by itself: nothing is listed, and the second loop reports each
    // file the index has for it. If the index has none, the folder passes with 0 files.
    if (fs::is_directory(folder, error)) {
      // The loop keeps the whole temporary listing alive, as files is a member of it. Only files
      // is walked, so an indexed file that the listing left out is reported as missing below.
      for (const ListedFile& file : ListFolder(root_, fs::canonical(folder, error), nullptr).files) {
        listed.insert(file.name);
        const IndexedFile* indexed = index_.Find(treeFolder, file.name);
        if (indexed == nullptr) {
          Error(Shown(treeFolder, file.name) + " : fichier servi mais absent de l'index");
          continue;
        }
        const std::optional<FileSha256> sum = Sha256OfFile((folder / file.name).string());
        if (!sum) {
          Error(Shown(treeFolder, file.name) + " : fichier illisible");
        } else if (sum->size != indexed->size) {
          Error(Shown(treeFolder, file.name) + " : " + std::to_string(sum->size) +
                " octets, l'index en annonce " + std::to_string(indexed->size));
        } else if (sum->digest != indexed->sha256) {
          Error(Shown(treeFolder, file.name) + " : SHA-256 différent de celui de l'index");
        } else {
          ++good;
        }
      }
    }
    // The other direction: the first loop can't notice an indexed file that the tree doesn't list.
    for (const IndexedFile& file : index_.files) {
      if (file.folder == treeFolder && !listed.contains(file.name)) {
        Error(Shown(treeFolder, file.name) + " : dans l'index mais absent de l'arborescence");
      }
    }
    out_ << treeFolder << " : " << good << " fichier" << (good > 1 ? "s" : "") << " conforme"
         << (good > 1 ? "s" : "") << "\n";
  }

  int Finish() {
    if (errors_ > 0) {
      err_ << "Arborescence non conforme : " << errors_ << " problème" << (errors_ > 1 ? "s" : "") << ".\n";
      return 1;
    }
    out_ << "Arborescence conforme à l'index signé.\n";
    return 0;
  }

 private:
  void Error(const std::string& text) {
    err_ << "erreur : " << text << "\n";
    ++errors_;
  }

  fs::path root_;
  std::ostream& out_;
  std::ostream& err_;
  SignedIndex index_;
  int errors_ = 0;
};

}  // namespace

int VerifyTree(const std::string& root, const std::vector<PublicKey>& trusted, std::int64_t now,
               std::ostream& out, std::ostream& err) {
  std::error_code error;
  const fs::path canonicalRoot = fs::canonical(root, error);
  // Both tests are needed: canonical fails on a missing path but accepts a plain file, which the
  // second refuses.
  if (error || !fs::is_directory(canonicalRoot, error)) {
    err << "erreur : " << root << " : dossier introuvable\n";
    return 1;
  }
  Verifier verifier(canonicalRoot, out, err);
  // Against a refused index every file would be reported as unknown, so the other checks are
  // skipped. CheckIndex has already counted its error, and Finish still returns 1.
  if (verifier.CheckIndex(trusted, now)) {
    verifier.CheckManifest();
    verifier.CheckShippedKeyList();
    for (const char* folder : kTreeFolders) verifier.CheckFolder(folder);
  }
  return verifier.Finish();
}

}  // namespace ovl::server
