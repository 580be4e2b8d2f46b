#include "engine/install.h"

#include <cstdio>
#include <cstring>

#include "base/file_pieces.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "platform/file_replace.h"

namespace ovl {
namespace {

// Writes a piece with every LF turned into CR LF.
bool WriteWithCrLf(std::FILE* out, const char* data, std::size_t size) {
  const char* end = data + size;
  while (data < end) {
    const char* lf = static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
    const char* stop = lf ? lf : end;
    const auto run = static_cast<std::size_t>(stop - data);
    if (run > 0 && std::fwrite(data, 1, run, out) != run) return false;
    if (lf && std::fwrite("\r\n", 1, 2, out) != 2) return false;
    data = lf ? lf + 1 : end;
  }
  return true;
}

}  // namespace

FolderNames::FolderNames(const LocalListing& listing) {
  byLowered_.reserve(listing.names.size());
  // In name order: the first spelling of a name wins, as a search of the folder would choose.
  for (int i = 0; i < listing.Count(); ++i) byLowered_.emplace(listing.names[i], listing.diskNames[i]);
}

std::string FolderNames::Resolve(const std::string& name) const {
  const auto found = byLowered_.find(LowerAnsi(name));
  return found == byLowered_.end() ? name : found->second;
}

void FolderNames::Add(const std::string& diskName) {
  byLowered_.emplace(LowerAnsi(diskName), diskName);
}

bool IsSelfUpdate(const std::string& fileName) {
  return LowerAnsi(fileName) == kSelfName;
}

std::string InstallDestination(const std::string& fileName, const std::string& localFolder,
                               const std::string& htmlDir, const FolderNames* names) {
  if (IsSelfUpdate(fileName)) return htmlDir + kSelfUpdateFile;
  return localFolder +
         (names != nullptr ? names->Resolve(fileName) : platform::ResolveExistingName(localFolder, fileName));
}

bool PlaceReceivedFile(const std::string& received, const std::string& destination, bool text,
                       bool* converted) {
  // Windows line ends only for a text that has none of its own: a CR anywhere means the file is kept as sent.
  // The rewrite stops at the first CR it meets, and the file is then moved as it is.
  bool rewritten = false;
  if (text) {
    bool hasCr = false;
    rewritten = platform::WriteFileReplacing(
        destination,
        [&](std::FILE* out) {
          return ReadInPieces(received, [&](const char* data, std::size_t size) {
            hasCr = std::memchr(data, '\r', size) != nullptr;
            return !hasCr && WriteWithCrLf(out, data, size);
          });
        },
        platform::Flush::AtBarrier);
    if (!rewritten && !hasCr) {
      OVL_LOG("cannot write " + Cp1252ToUtf8(destination) + " from " + Cp1252ToUtf8(received));
      return false;
    }
    if (rewritten) platform::RemoveFile(received);
  }
  if (!rewritten && !platform::MoveFileReplacing(received, destination)) return false;
  if (converted != nullptr) *converted = rewritten;
  return true;
}

bool InstallDownloadedFile(const InstallRequest& request) {
  const std::string shown = Cp1252ToUtf8(request.fileName);
  if (!IsSafeListedName(request.fileName)) {
    OVL_LOG("Not installed: unsafe name \"" + shown + "\"");
    return false;
  }
  const bool selfUpdate = IsSelfUpdate(request.fileName);
  const std::string destination =
      InstallDestination(request.fileName, request.localFolder, request.htmlDir, request.names);
  const std::string localName = destination.substr(selfUpdate ? 0 : request.localFolder.size());

  bool converted = false;
  if (!PlaceReceivedFile(request.downloaded, destination, IsTextFileName(request.fileName), &converted)) {
    OVL_LOG("Not installed " + shown + ": cannot put it in place as " + Cp1252ToUtf8(destination));
    return false;
  }
  if (request.names != nullptr && !selfUpdate) request.names->Add(localName);
  OVL_LOG("Installed " + shown + " as " + Cp1252ToUtf8(destination) +
          (converted ? " (line ends made CR LF)" : ""));
  return true;
}

}  // namespace ovl
