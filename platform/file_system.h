// Files and folders by name: what the engine asks of the disk beyond reading and replacing files. Names are
// Windows-1252 bytes; the Windows build passes them to the system's wide calls, never through a narrow
// std::filesystem::path, whose conversion does not keep them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovl::platform {

// Whether anything stands at `path`: a file, a folder, or a link (even one that leads nowhere).
bool PathExists(const std::string& path);

// What stands at `path`, a link not followed: nothing, a regular file, anything else (a folder, a link, a
// device), or what could not be examined, with the system's reason.
struct Entry {
  enum class Kind { kNothing, kRegularFile, kOther, kUnknown };
  Kind kind = Kind::kNothing;
  std::string reason;  // why it could not be examined (kUnknown)
};
Entry EntryAt(const std::string& path);

// Whether a link at `path` counts as the file it leads to.
enum class Links { Followed, NotFollowed };

// The size of the regular file at `path`; nothing for a folder, a device, nothing there, or a link that is
// not followed or leads to no regular file.
std::optional<std::uint64_t> RegularFileSize(const std::string& path, Links links);

// The folder part of `path`, up to and with its last separator; empty for a bare name.
std::string FolderOf(const std::string& path);

// Makes the folder `path` (with or without its final separator) and the missing folders above it. True when
// it is a folder afterwards.
bool CreateFolders(const std::string& path);

// The names of the entries of `folder` (files, folders, links), in no given order; empty when it cannot be
// read.
std::vector<std::string> ListEntries(const std::string& folder);

// Removes `path` and, when it is a folder, all it holds; a link is removed, never followed. Nothing there is
// no error. False when something could not be removed.
bool RemoveAll(const std::string& path);

}  // namespace ovl::platform
