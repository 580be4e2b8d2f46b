// The checksums of many files at once, on every core: what a folder scan spends its time on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovl {

// The CRC-32 of each file `names` lists in `folder` (ending with '/'), in the same order, as FileChecksum
// gives it (0 for a file that cannot be read whole). Files are shared among a few threads; a large file is
// cut into ranges read side by side and its checksum put together from theirs, so that one big file is not
// left to a single core.
std::vector<std::uint32_t> FileChecksums(const std::string& folder, const std::vector<std::string>& names);

}  // namespace ovl
