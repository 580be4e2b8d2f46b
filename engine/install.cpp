#include "engine/install.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/file_pieces.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "platform/file_replace.h"

namespace ovl {
namespace {

constexpr const char* kSelfName = "ovlupdate.exe";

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

bool InstallDownloadedFile(const InstallRequest& request) {
  const std::string shown = Cp1252ToUtf8(request.fileName);
  if (!IsSafeListedName(request.fileName)) {
    OVL_LOG("Not installed: unsafe name \"" + shown + "\"");
    return false;
  }
  const std::string lowered = LowerAnsi(request.fileName);
  const std::string destination =
      lowered == kSelfName
          ? request.htmlDir + kSelfUpdateFile
          : request.localFolder + platform::ResolveExistingName(request.localFolder, request.fileName);

  // Windows line ends only for a text that has none of its own: a CR anywhere means the file is kept as sent.
  bool toCrLf = false;
  if (IsTextFileName(request.fileName)) {
    bool hasCr = false;
    const bool readable = ReadInPieces(request.downloaded, [&hasCr](const char* data, std::size_t size) {
      hasCr = std::memchr(data, '\r', size) != nullptr;
      return !hasCr;
    });
    if (!readable && !hasCr) {
      OVL_LOG("Not installed " + shown + ": cannot read " + Cp1252ToUtf8(request.downloaded));
      return false;
    }
    toCrLf = !hasCr;
  }

  const bool written = platform::WriteFileReplacing(destination, [&](std::FILE* out) {
    return ReadInPieces(request.downloaded, [out, toCrLf](const char* data, std::size_t size) {
      return toCrLf ? WriteWithCrLf(out, data, size) : std::fwrite(data, 1, size, out) == size;
    });
  });
  if (!written) {
    OVL_LOG("Not installed " + shown + ": cannot write " + Cp1252ToUtf8(destination));
    return false;
  }
  platform::RemoveFile(request.downloaded);
  OVL_LOG("Installed " + shown + " as " + Cp1252ToUtf8(destination) +
          (toCrLf ? " (line ends made CR LF)" : ""));
  return true;
}

}  // namespace ovl
