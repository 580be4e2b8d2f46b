/*
 * Asks the disk about paths, and makes, lists or removes folders, through the std::filesystem
 * overloads that take an error_code, so a failing disk call ends in a return value rather than an
 * exception. The functions share no state, so an answer can be out of date as soon as something
 * else touches the path.
 */
#include "platform/file_system.h"

#include <filesystem>
#include <system_error>

namespace ovl::platform {

namespace fs = std::filesystem;

bool PathExists(const std::string& path) {
  std::error_code error;
  // A path that cannot be examined has no known type, and exists() then says false; EntryAt tells
  // that case apart from absence.
  return fs::exists(fs::symlink_status(path, error));
}

Entry EntryAt(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (!fs::exists(status)) {
    // A missing entry is nothing; anything else that stops the look is not known to be absent.
    if (error && error != std::errc::no_such_file_or_directory)
      return {Entry::Kind::kUnknown, error.message()};
    return {};
  }
  return {fs::is_regular_file(status) ? Entry::Kind::kRegularFile : Entry::Kind::kOther, {}};
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path, Links links) {
  std::error_code error;
  const fs::file_status status =
      links == Links::Followed ? fs::status(path, error) : fs::symlink_status(path, error);
  if (!fs::is_regular_file(status)) return std::nullopt;
  // file_size follows links, but a link that is not to be followed has already been turned away
  // above.
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool CreateFolders(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  // create_directories also returns false for a folder that was already there, so the answer comes
  // from looking again.
  return fs::is_directory(path, error);
}

std::vector<std::string> ListEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be opened sets `error` and skips the loop; a failure midway ends it and
  // keeps the names read so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

bool RemoveAll(const std::string& path) {
  std::error_code error;
  fs::remove_all(path, error);
  return !error;
}

}  // namespace ovl::platform
