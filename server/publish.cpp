#include "server/publish.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "base/text_utils.h"
#include "base/update_tree.h"
#include "platform/file_replace.h"
#include "server/folder_listing.h"
#include "server/listing_format.h"
#include "server/manifest_check.h"

namespace ovl::server {
namespace {

namespace fs = std::filesystem;

struct PendingListing {
  std::string shown;  // the folder as the operator named it
  fs::path folder;
  std::string text;
  std::size_t count = 0;
};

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

  void ListFolder(std::string shown, bool required) {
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
    if (std::any_of(pending_.begin(), pending_.end(),
                    [&](const PendingListing& p) { return p.folder == *folder; }))
      return;

    const FolderListing listing = server::ListFolder(root_, *folder, nullptr);
    for (const LeftOutFile& file : listing.refused) Error(Shown(shown, file.name) + " : " + file.reason);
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
    pending_.push_back({shown, *folder, listing.Text(), listing.files.size()});
  }

  int Finish() {
    if (errors_ > 0) {
      err_ << "Publication refusée : " << errors_ << " problème" << (errors_ > 1 ? "s" : "")
           << ", aucun fichier écrit.\n";
      return 1;
    }
    out_ << summary_ << "\n";
    for (const PendingListing& listing : pending_) {
      const fs::path target = listing.folder / kListingScript;
      if (!platform::WriteFileReplacing(target.string(), listing.text)) {
        err_ << "erreur : impossible d'écrire " << target.string() << "\n";
        return 1;
      }
      out_ << listing.shown << "/" << kListingScript << " : " << listing.count << " fichier"
           << (listing.count > 1 ? "s" : "") << "\n";
    }
    return 0;
  }

 private:
  static std::string Describe(const VersionRecord& record) {
    return Cp1252ToUtf8(record.version) + " du " + Cp1252ToUtf8(record.date);
  }

  static std::string Shown(const std::string& folder, const std::string& name) {
    const std::string shown = HexEscaped(
        name, [](unsigned char b) { return b >= 0x20 && b != 0x7F; }, "\\x");
    return folder + "/" + Cp1252ToUtf8(shown);
  }

  // The folder named `shown` below the root; nothing (with an error) when it would leave the tree.
  std::optional<fs::path> FolderOf(const std::string& shown) {
    const fs::path relative = fs::path(shown).lexically_normal();
    const bool leaves =
        relative.is_absolute() || relative.empty() ||
        std::any_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(root_ / relative, error);
    if (leaves || error || !IsInside(root_, folder)) {
      Error(shown + " : dossier hors de l'arborescence");
      return std::nullopt;
    }
    return folder;
  }

  void Error(const std::string& text) {
    err_ << "erreur : " << text << "\n";
    ++errors_;
  }
  void Warning(const std::string& text) { err_ << "attention : " << text << "\n"; }

  fs::path root_;
  std::ostream& out_;
  std::ostream& err_;
  int errors_ = 0;
  std::string summary_;
  std::vector<PendingListing> pending_;
};

}  // namespace

int Publish(const std::string& root, const std::vector<std::string>& extraFolders, std::ostream& out,
            std::ostream& err) {
  std::error_code error;
  const fs::path canonicalRoot = fs::canonical(root, error);
  if (error || !fs::is_directory(canonicalRoot, error)) {
    err << "erreur : " << root << " : dossier introuvable\n";
    return 1;
  }
  Publisher publisher(canonicalRoot, out, err);
  publisher.CheckManifest();
  for (const char* folder : kTreeFolders) publisher.ListFolder(folder, false);
  for (const std::string& folder : extraFolders) publisher.ListFolder(folder, true);
  return publisher.Finish();
}

}  // namespace ovl::server
