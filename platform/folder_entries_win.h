// Windows: the entries of a folder, read through the wide calls, for this layer's own use.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "base/wide_names.h"

namespace ovl::platform {

// Calls `visit(name, entry)` with every entry of `folder` ("" is the current one) but "." and "..", the name
// converted to Windows-1252. False when the folder cannot be read.
template <typename Visit>
bool ForEachEntry(const std::string& folder, const Visit& visit) {
  std::string pattern = folder.empty() ? "./" : folder;
  if (pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileExW(WideName(pattern + "*").c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") visit(NarrowName(name), entry);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return true;
}

}  // namespace ovl::platform
