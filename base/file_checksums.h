// The checksums of many files at once, on every core: what a folder scan spends its time on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/sha256.h"

namespace ovl {

// The CRC-32 of each file `names` lists in `folder` (ending with '/'), in the same order, as FileChecksum
// gives it (0 for a file that cannot be read whole). Files are shared among a few threads; a large file is
// cut into ranges read side by side and its checksum put together from theirs, so that one big file is not
// left to a single core. `firstPart` is what one thread reads of a file before the rest is shared out.
inline constexpr std::uint64_t kChecksumFirstPart = 32ull << 20;
std::vector<std::uint32_t> FileChecksums(const std::string& folder, const std::vector<std::string>& names,
                                         std::uint64_t firstPart = kChecksumFirstPart);

struct FileDigests {
  std::uint32_t crc = 0;             // 0 for a file that cannot be read whole, as FileChecksums gives it
  std::optional<FileSha256> sha256;  // nothing for a file that cannot be read whole
};

// The CRC-32 and the SHA-256 of each file `names` lists in `folder`, in the same order, both from the same
// single read. A SHA-256 cannot be put together from ranges: each file is read by one thread, the files
// still shared among a few.
std::vector<FileDigests> FileChecksumsAndSha256s(const std::string& folder,
                                                 const std::vector<std::string>& names);

}  // namespace ovl
