// Writing files so that a crash, a full disk or a kill leaves the old content or the new one, never a mix.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ovl::platform {

// Writes `content` to a temporary file in the folder of `path`, flushes it to disk and renames it over
// `path`.
bool WriteFileReplacing(const std::string& path, std::string_view content);
// The same, with the content produced by `writer` into the temporary file; false from the writer aborts.
bool WriteFileReplacing(const std::string& path, const std::function<bool(std::FILE*)>& writer);

// The name of the entry of `folder` equal to `name` without regard to case (Windows-1252), as spelled on
// disk; `name` itself when there is none.
std::string ResolveExistingName(const std::string& folder, const std::string& name);

// Regular files of a folder (no folders, links to files included), sorted by name; empty when unreadable.
std::vector<std::string> ListRegularFiles(const std::string& folder);

// Whether a folder entry is the temporary file of a replacement (".name.XXXXXX"), left behind by a kill.
bool IsReplacementTempName(std::string_view name);

// Removes a file; a missing file is no error.
bool RemoveFile(const std::string& path);

}  // namespace ovl::platform
