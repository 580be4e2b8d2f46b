// What a folder of an update tree lists: its regular files in byte order of their names, with their sizes
// and CRC-32, leaving out "listfiles.php", hidden files and whatever cannot be listed or downloaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovl::server {

struct FileSum {
  std::uintmax_t size = 0;  // bytes read while summing
  std::uint32_t crc = 0;
};

// The CRC-32 of a file read in pieces; nothing when it cannot be read to its end.
std::optional<FileSum> SumFile(const std::filesystem::path& path);

// Sums of files already read, kept while their size and modification time stay the same. Thread-safe.
class ChecksumCache {
 public:
  std::optional<FileSum> Sum(const std::filesystem::path& path);

 private:
  struct Entry {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    FileSum sum;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

struct ListedFile {
  std::string name;
  FileSum sum;
};

struct LeftOutFile {
  std::string name;
  std::string reason;  // French, for the operator
};

struct FolderListing {
  std::vector<ListedFile> files;     // byte order of the names
  std::vector<LeftOutFile> refused;  // names the listing cannot carry, files that cannot be read
  std::vector<LeftOutFile> outside;  // links that lead out of the tree: never served, so never listed

  // The answer of the folder's "listfiles.php".
  std::string Text() const;
};

// Whether the update manager gives the file Windows line ends when it installs it (a text file name as
// IsTextFileName says, line feeds and no CR): its checksum then differs from the listed one, and the file is
// downloaded again at every update.
bool RewrittenOnInstall(const std::string& name, const std::filesystem::path& path);

// Whether `path` (canonical) is `root` (canonical) or lies below it.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& path);

// Lists `folder`, a folder of the tree whose canonical root is `root`. `cache` may be null.
FolderListing ListFolder(const std::filesystem::path& root, const std::filesystem::path& folder,
                         ChecksumCache* cache);

}  // namespace ovl::server
