#include "net/url_escape.h"

#include <curl/curl.h>

#include <memory>

#include "net/http_client.h"

namespace ovl::net {

std::string EscapePathSegment(std::string_view name) {
  // libcurl reads a length of 0 as "up to the zero byte": an empty name is escaped here.
  if (name.empty()) return {};
  // libcurl ignores the handle when escaping; it keeps only letters, digits and "-._~".
  const std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(nullptr, name.data(), static_cast<int>(name.size())), &curl_free);
  return escaped ? std::string(escaped.get()) : std::string();
}

std::string FolderFileUrl(const std::string& folderUrl, std::string_view name) {
  return folderUrl + (IsLocalAddress(folderUrl) ? std::string(name) : EscapePathSegment(name));
}

}  // namespace ovl::net
