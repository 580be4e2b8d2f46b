// Percent-encoding of a file name taken from a listing, so that any name reaches the server as one path part.
#pragma once

#include <string>
#include <string_view>

namespace ovl::net {

// Every byte but letters, digits and "-._~" (spaces, '%', '#', '?', accented letters...) becomes %XX.
std::string EscapePathSegment(std::string_view name);

// The address of the file `name` of a listed folder (`folderUrl` ends with '/'): the name escaped for a URL,
// as it is for a local folder, whose path is opened literally.
std::string FolderFileUrl(const std::string& folderUrl, std::string_view name);

}  // namespace ovl::net
