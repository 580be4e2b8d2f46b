/*
 * Checks an update tree first and writes its listings, and on request a signed index, afterwards.
 * Publish drives a Publisher: the signing keys are set, then the previous index, the shipped key
 * list, the manifest and the folders are examined, and Finish comes last. The checks print
 * problems as they find them and go on, so one run can show several; Error also counts them, and
 * Finish writes only when the count is zero. What the checks read is kept in memory for Finish:
 * listing texts, manifest bytes and file digests.
 */
#include "server/publish.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "base/crc32.h"
#include "base/file_pieces.h"
#include "base/paths.h"
#include "base/sha256.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "platform/file_replace.h"
#include "server/folder_listing.h"
#include "server/listing_format.h"
#include "server/manifest_check.h"
#include "server/shipped_keys.h"

namespace ovl::server {
namespace {

namespace fs = std::filesystem;

struct PendingListing {
  std::string shown;  // the folder as the operator named it
  fs::path folder;
  std::string text;
  std::size_t count = 0;
};

constexpr std::int64_t kSecondsPerDay = 86'400;

class Publisher {
 public:
  Publisher(fs::path root, std::ostream& out, std::ostream& err)
      : root_(std::move(root)), out_(out), err_(err) {}

  void CheckManifest() {
    std::ifstream in(root_ / kManifestName, std::ios::binary);
    if (!in) {
      Error(std::string(kManifestName) + " introuvable dans " + root_.string());
      return;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Kept so that SignedIndexText hashes the very bytes checked here, not a later state of the
    // file; binary mode leaves CR LF as it stands.
    manifest_ = text;
    const ManifestReport report = server::CheckManifest(text);
    for (const ManifestProblem& problem : report.problems) {
      Error(std::string(kManifestName) + (problem.line > 0 ? ", ligne " + std::to_string(problem.line) : "") +
            " : " + problem.message);
    }
    if (report.problems.empty()) {
      summary_ = std::string(kManifestName) + " : logiciel " + Describe(report.software) +
                 ", liste des radios " + Describe(report.radioList);
    }
  }

  // `treeFolder` is set for the fixed folders and null for the extra ones; it turns on the
  // letter-case check and, with signing, the index entries. Trailing slashes go first, so "soft//"
  // is shown as "soft", while a bare "/" is left for FolderOf to judge.
  void ListFolder(std::string shown, bool required, const char* treeFolder = nullptr) {
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    const std::optional<fs::path> folder = FolderOf(shown);
    if (!folder) return;
    std::error_code error;
    if (!fs::is_directory(*folder, error)) {
      if (required) {
        Error(shown + " : dossier introuvable");
      } else {
        Warning(shown + " : dossier absent, pas de liste écrite");
      }
      return;
    }
    // FolderOf gives resolved paths, so "soft", "soft/" and a link to it inside the tree count as
    // one folder. The first listing stays: Publish lists the tree folders first, so naming one
    // again as an extra folder does not disturb its index entries.
    if (std::any_of(pending_.begin(), pending_.end(),
                    [&](const PendingListing& p) { return p.folder == *folder; }))
      return;

    const FolderListing listing = server::ListFolder(root_, *folder, nullptr);
    for (const LeftOutFile& file : listing.refused) Error(Shown(shown, file.name) + " : " + file.reason);
    if (treeFolder != nullptr) RefuseNamesEqualButForCase(shown, listing);
    for (const LeftOutFile& file : listing.outside) {
      Warning(Shown(shown, file.name) + " : " + file.reason + ", laissé hors de la liste");
    }
    for (const ListedFile& file : listing.files) {
      if (RewrittenOnInstall(file.name, *folder / file.name)) {
        Warning(Shown(shown, file.name) +
                " : fichier texte sans CR LF ; le programme de mise à jour le convertit à l'installation, sa "
                "somme de contrôle diffère alors et il sera retéléchargé à chaque mise à jour");
      }
    }
    if (signing_ != nullptr && treeFolder != nullptr) IndexFolder(shown, *folder, treeFolder, listing);
    pending_.push_back({shown, *folder, listing.Text(), listing.files.size()});
  }

  // The update manager finds a local file by its name without regard to case: two such names would be
  // installed over each other at every run.
  void RefuseNamesEqualButForCase(const std::string& shown, const FolderListing& listing) {
    std::map<std::string, std::string> seen;  // lower-cased name, first name
    for (const ListedFile& file : listing.files) {
      // The map keeps the first spelling: with "Logo.bmp" then "LOGO.bmp", the second insertion
      // fails and the message names both.
      const auto [entry, added] = seen.emplace(LowerAnsi(file.name), file.name);
      if (!added) {
        Error(Shown(shown, file.name) + " : même nom que " + Shown(shown, entry->second) +
              " à la casse près ; le programme de mise à jour ne distingue pas les deux");
      }
    }
  }

  // Comes before the other steps: ReadPreviousIndex and CheckShippedKeyList compare against
  // `signers_`, and ListFolder fills the index only when `signing_` is set. The pointer is kept,
  // so the object must outlive the publisher.
  void SignWith(const IndexSigning* signing) {
    signing_ = signing;
    if (signing == nullptr) return;
    for (const SecretKey& key : signing->keys) {
      if (const std::optional<PublicKey> publicKey = PublicKeyOf(key)) signers_.push_back(*publicKey);
    }
  }

  // An installation takes the tree's key list and trusts only it from then on: it must name a key that signs.
  void CheckShippedKeyList() {
    std::vector<std::string> unreadable;
    const std::optional<std::string> problem = ShippedKeyListProblem(root_.string(), signers_, unreadable);
    for (const std::string& entry : unreadable) {
      Warning("soft/" + std::string(kServerListFile) + " : " + entry + " n'est pas une clé publique lisible");
    }
    if (problem) Error(*problem);
  }

  // The previous index's number, read before anything is written, and taken only from an index one of the
  // signing keys verifies: anyone who can drop a file into the tree could otherwise set the next number
  // (up to its overflow). Without such an index, the clock starts the numbers.
  void ReadPreviousIndex() {
    const fs::path path = root_ / kSignedIndexName;
    std::error_code error;
    // symlink_status does not follow a link, so a dangling one goes on to the warning below; with
    // no entry at all, the previous number quietly stays 0.
    if (!fs::exists(fs::symlink_status(path, error))) return;
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const IndexReading reading = ReadSignedIndex(text);
    std::string problem;
    if (!in || !reading.index) {
      problem = "illisible (" +
                (reading.problem.empty() ? std::string("lecture impossible") : reading.problem) + ")";
    } else if (!SignedByTrustedKey(*reading.index, signers_)) {
      problem = "signé par aucune des clés de --sign";
    } else {
      previousPublication_ = reading.index->publication;
      return;
    }
    Warning(std::string(kSignedIndexName) + " précédent " + problem +
            " : son numéro de publication est ignoré, le nouveau numéro vient de l'horloge");
  }

  int Finish() {
    if (errors_ > 0) {
      err_ << "Publication refusée : " << errors_ << " problème" << (errors_ > 1 ? "s" : "")
           << ", aucun fichier écrit.\n";
      return 1;
    }
    // The index is signed before anything is written, and written last: a failure leaves the tree as it was,
    // and a server copying the tree meanwhile never gets an index ahead of the listings.
    std::optional<std::string> index;
    if (signing_ != nullptr && !(index = SignedIndexText())) return 1;
    out_ << summary_ << "\n";
    for (const PendingListing& listing : pending_) {
      const fs::path target = listing.folder / kListingScript;
      // The first failed write ends the run, so the index is not replaced after an incomplete set
      // of listings.
      if (!platform::WriteFileReplacing(target.string(), listing.text)) {
        err_ << "erreur : impossible d'écrire " << target.string() << "\n";
        return 1;
      }
      // French keeps the singular for 0 and 1, hence the test for more than one.
      out_ << listing.shown << "/" << kListingScript << " : " << listing.count << " fichier"
           << (listing.count > 1 ? "s" : "") << "\n";
    }
    if (index) return WriteIndex(*index);
    std::error_code error;
    // Reached only without signing, when an index left by an earlier run would still describe the
    // earlier files.
    if (fs::exists(fs::symlink_status(root_ / kSignedIndexName, error))) {
      Warning(
          std::string(kSignedIndexName) +
          " n'a pas été récrit : il ne correspond plus à l'arborescence si elle a changé (publish --sign)");
    }
    return 0;
  }

 private:
  // Hashes each listed file of a tree folder in the same read that checks it is still what the listing
  // says, so that the listing and the index describe the same bytes.
  void IndexFolder(const std::string& shown, const fs::path& folder, const char* treeFolder,
                   const FolderListing& listing) {
    for (const ListedFile& file : listing.files) {
      Sha256 hash;
      std::uint32_t crc = 0;
      std::uint64_t size = 0;
      const bool whole =
          ReadInPieces((folder / file.name).string(), [&](const char* data, std::size_t length) {
            hash.Update(data, length);
            crc = Crc32(crc, data, length);
            size += length;
            return true;
          });
      const std::optional<Sha256Digest> digest = hash.Final();
      // A failing file gets no entry in `indexed_`, but its error is counted, so Finish does not
      // sign a partial index.
      if (!whole || !digest) {
        Error(Shown(shown, file.name) + " : fichier illisible");
      } else if (size != file.sum.size || crc != file.sum.crc) {
        Error(Shown(shown, file.name) + " : modifié pendant la publication");
      } else {
        indexed_.push_back({treeFolder, file.name, size, *digest});
      }
    }
  }

  // The signed index of what was listed, with a line for the operator; nothing (with an error) on failure.
  std::optional<std::string> SignedIndexText() {
    SignedIndex content;
    // Adding 1 to this value would wrap to 0, and the maximum below would then pick the clock, a
    // number lower than the one already given out.
    if (previousPublication_ == std::numeric_limits<std::uint64_t>::max()) {
      err_ << "erreur : " << kSignedIndexName << " : le numéro de publication précédent, "
           << previousPublication_
           << ", est le plus grand possible ; aucune publication ne peut le suivre. Les installations qui "
              "l'ont "
              "reçu doivent être réinstallées avec une nouvelle clé.\n";
      return std::nullopt;
    }
    // The number grows even when the clock does not: after 1700000000, a run in the same second
    // gives 1700000001, and a run one day later gives its own time, 1700086400. The clock is
    // raised to at least 1 before the cast, since a negative value would turn into a huge unsigned
    // one.
    content.publication = std::max<std::uint64_t>(
        previousPublication_ + 1, static_cast<std::uint64_t>(std::max<std::int64_t>(signing_->now, 1)));
    // With 90 days, 90 * 86400 = 7776000 seconds are added to the clock; without a day count the
    // index carries no expiry.
    if (signing_->expiresInDays) content.expires = signing_->now + *signing_->expiresInDays * kSecondsPerDay;
    content.versionsSize = manifest_.size();
    const std::optional<Sha256Digest> versions = Sha256Of(manifest_);
    if (!versions) {
      err_ << "erreur : échec du calcul SHA-256 de " << kManifestName << "\n";
      return std::nullopt;
    }
    content.versionsSha256 = *versions;
    content.files = indexed_;
    IndexWriting index = WriteSignedIndex(content, signing_->keys);
    if (!index.problem.empty()) {
      err_ << "erreur : " << kSignedIndexName << " : " << index.problem << "\n";
      return std::nullopt;
    }
    std::ostringstream line;
    line << kSignedIndexName << " : publication " << content.publication << ", " << content.files.size()
         << " fichier" << (content.files.size() > 1 ? "s" : "") << ", "
         << (content.expires ? "expire le " + FormatIndexTime(*content.expires)
                             : std::string("sans expiration"))
         << ", " << signing_->keys.size() << " signature" << (signing_->keys.size() > 1 ? "s" : "") << "\n";
    // Held back until WriteIndex has put the file in place, so the operator is not told of an
    // index that was not written.
    indexLine_ = line.str();
    // A plain return would copy a member of a local object, so the move is spelled out.
    return std::move(index.text);
  }

  int WriteIndex(const std::string& text) {
    const fs::path target = root_ / kSignedIndexName;
    if (!platform::WriteFileReplacing(target.string(), text)) {
      err_ << "erreur : impossible d'écrire " << target.string() << "\n";
      return 1;
    }
    out_ << indexLine_;
    return 0;
  }

  static std::string Describe(const VersionRecord& record) {
    return Cp1252ToUtf8(record.version) + " du " + Cp1252ToUtf8(record.date);
  }

  // A name may hold control bytes, such as a line feed, which would break up the message. They
  // become \x escapes first, while the name is still one byte per character, and the result is
  // then converted for display.
  static std::string Shown(const std::string& folder, const std::string& name) {
    const std::string shown = HexEscaped(
        name, [](unsigned char b) { return b >= 0x20 && b != 0x7F; }, "\\x");
    return folder + "/" + Cp1252ToUtf8(shown);
  }

  // The folder named `shown` below the root; nothing (with an error) when it would leave the tree.
  std::optional<fs::path> FolderOf(const std::string& shown) {
    // Normalising first leaves ".." only where the path really climbs out: "soft/../skins" becomes
    // "skins" and passes, "soft/../../x" becomes "../x" and is refused.
    const fs::path relative = fs::path(shown).lexically_normal();
    const bool leaves =
        relative.is_absolute() || relative.empty() ||
        std::any_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
    std::error_code error;
    // Resolves links, so a folder that links out of the tree fails IsInside, yet accepts a path
    // that does not exist, leaving ListFolder to treat it as an error or a warning.
    const fs::path folder = fs::weakly_canonical(root_ / relative, error);
    if (leaves || error || !IsInside(root_, folder)) {
      Error(shown + " : dossier hors de l'arborescence");
      return std::nullopt;
    }
    return folder;
  }

  // The count is what refuses the publication; Warning prints without counting.
  void Error(const std::string& text) {
    err_ << "erreur : " << text << "\n";
    ++errors_;
  }
  void Warning(const std::string& text) { err_ << "attention : " << text << "\n"; }

  // Canonical already, since FolderOf compares resolved paths against it.
  fs::path root_;
  std::ostream& out_;
  std::ostream& err_;
  int errors_ = 0;
  std::string summary_;
  std::vector<PendingListing> pending_;
  std::string manifest_;
  std::string indexLine_;
  // Not owned; null when no index is to be signed.
  const IndexSigning* signing_ = nullptr;
  std::vector<PublicKey> signers_;
  // Stays 0 when no earlier index was accepted.
  std::uint64_t previousPublication_ = 0;
  std::vector<IndexedFile> indexed_;
};

}  // namespace

int Publish(const std::string& root, const std::vector<std::string>& extraFolders, std::ostream& out,
            std::ostream& err) {
  return Publish(root, extraFolders, nullptr, out, err);
}

int Publish(const std::string& root, const std::vector<std::string>& extraFolders,
            const IndexSigning* signing, std::ostream& out, std::ostream& err) {
  std::error_code error;
  const fs::path canonicalRoot = fs::canonical(root, error);
  if (error || !fs::is_directory(canonicalRoot, error)) {
    err << "erreur : " << root << " : dossier introuvable\n";
    return 1;
  }
  Publisher publisher(canonicalRoot, out, err);
  publisher.SignWith(signing);
  if (signing != nullptr) {
    publisher.ReadPreviousIndex();
    publisher.CheckShippedKeyList();
  }
  publisher.CheckManifest();
  // A missing tree folder is tolerated; a missing extra folder, which the operator named, is an
  // error.
  for (const char* folder : kTreeFolders) publisher.ListFolder(folder, false, folder);
  for (const std::string& folder : extraFolders) publisher.ListFolder(folder, true);
  return publisher.Finish();
}

}  // namespace ovl::server
