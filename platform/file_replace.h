// Writing files so that a crash, a full disk or a kill leaves the old content or the new one, never a mix.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ovl::platform {

// When a replacement reaches the disk: flushed on its own before the call returns, or left to the next
// barrier of its filesystem (FlushFileSystems, platform/durability.h). Either way a kill leaves the old
// content or the new one.
enum class Flush { Now, AtBarrier };

// Writes `content` to a temporary file in the folder of `path`, flushes it to disk and renames it over
// `path`. A `path` that is a symbolic link is written through when its final target lies in the folder of
// `path` (or below): that target is replaced and the link stays. A link that leads out of that folder is
// itself replaced by the new file (with a line on the log): nothing outside the folder is ever written. A
// file the user made read-only (no write permission bit, or one this process may not write) is not replaced:
// false, with the reason on the log. The new file keeps the old one's permission bits.
bool WriteFileReplacing(const std::string& path, std::string_view content);
// The same, with the content produced by `writer` into the temporary file; false from the writer aborts.
bool WriteFileReplacing(const std::string& path, const std::function<bool(std::FILE*)>& writer,
                        Flush flush = Flush::Now);

// Puts the file `source` in place of `path` as WriteFileReplacing would (through links within the folder,
// read-only files left
// alone, the old permission bits kept), by renaming it: no byte is copied. On another filesystem it is copied
// into a replacement instead, and then removed. Not flushed: durable at the next barrier. A `source` that is
// not a regular file (a link...) is refused. False when it could not be put in place; `source` then stays.
bool MoveFileReplacing(const std::string& source, const std::string& path);

// The name of the entry of `folder` equal to `name` without regard to case (Windows-1252), as spelled on
// disk; `name` itself when there is none.
std::string ResolveExistingName(const std::string& folder, const std::string& name);

// Regular files of a folder (no folders, links to files included), sorted by name; empty when unreadable.
std::vector<std::string> ListRegularFiles(const std::string& folder);

// Whether a folder entry is the temporary file of a replacement (".ovlupdate-tmp.name.XXXXXX"), left behind
// by a kill. The earlier ".name.XXXXXX" files are not: a user's hidden files can have that shape.
bool IsReplacementTempName(std::string_view name);

// Removes a file; a missing file is no error.
bool RemoveFile(const std::string& path);

// Creates `path` as a new, empty regular file for writing, whatever stood there before (a file, or a link,
// which is removed and never followed). Nothing when it cannot be created (a folder stands there...).
std::FILE* CreateFreshFile(const std::string& path);
// Opens the regular file `path` (never through a link) to write after its first `size` bytes, when it holds
// exactly that many: what an interrupted transfer left, to be continued. Nothing otherwise.
std::FILE* OpenToContinue(const std::string& path, std::uint64_t size);

// Removes the regular files of `folder` that are temporary files of replacements (IsReplacementTempName),
// left behind by a run that was killed; returns how many. Nothing else of the folder is touched.
int RemoveStaleReplacementFiles(const std::string& folder);

}  // namespace ovl::platform
