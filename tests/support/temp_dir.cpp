/*
 * Makes a uniquely named folder on construction, and writes, reads and looks up files by their
 * path relative to it until the destructor removes the whole tree.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace ovl::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "ovl-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it gets a writable copy that ends with a zero byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = std::string(buffer.data()) + "/";
}

TempDir::~TempDir() {
  // With an error code, remove_all reports a failure instead of throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& relative, std::string_view content) const {
  const fs::path full = fs::path(path_) / relative;
  fs::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Also catches a file that could not be opened, since the stream has then failed already.
  if (!out) throw std::runtime_error("cannot write " + full.string());
  return full.string();
}

// A file that can't be opened reads as an empty string, just like an empty file.
std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(fs::path(path_) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::Exists(const std::string& relative) const {
  std::error_code ignored;
  return fs::exists(fs::path(path_) / relative, ignored);
}

}  // namespace ovl::test
