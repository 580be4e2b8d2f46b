#include "net/url_escape.h"

#include "base/text_utils.h"
#include "net/http_client.h"

namespace ovl::net {

std::string EscapePathSegment(std::string_view name) {
  // The unreserved characters of a URL; everything else, a byte at a time.
  return HexEscaped(
      name,
      [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.' || c == '_' || c == '~';
      },
      "%");
}

std::string FolderFileUrl(const std::string& folderUrl, std::string_view name) {
  return folderUrl + (IsLocalAddress(folderUrl) ? std::string(name) : EscapePathSegment(name));
}

}  // namespace ovl::net
