/*
 * Makes a uniquely named folder on construction and removes its tree on destruction. The folder's
 * path is kept as a narrow string with forward slashes, and each file access joins the relative
 * name to it and converts the result to a wide path.
 */
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "base/wide_names.h"
#include "tests/support/temp_dir.h"

namespace ovl::test {

namespace fs = std::filesystem;

namespace {

// Test paths are Windows-1252 like every name of the program: never through the narrow code page.
fs::path Wide(const std::string& path) {
  return fs::path(WideName(path));
}

}  // namespace

TempDir::TempDir() {
  std::wstring base(MAX_PATH + 1, L'\0');
  // GetTempPathW returns the length without the final zero, so the resize cuts the buffer to the
  // path itself, which ends with a backslash.
  base.resize(GetTempPathW(static_cast<DWORD>(base.size()), base.data()));
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::wstring candidate = base + L"ovl-test-" + std::to_wstring(random());
    // Creation fails when the name is already taken, so a folder is never shared; path_ stays
    // empty and the next random number is tried.
    if (CreateDirectoryW(candidate.c_str(), nullptr)) path_ = NarrowName(candidate) + "/";
  }
  if (path_.empty()) throw std::runtime_error("no temporary folder could be created");
  for (char& c : path_) {
    if (c == '\\') c = '/';
  }
}

TempDir::~TempDir() {
  // Keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(Wide(path_), ignored);
}

std::string TempDir::Write(const std::string& relative, std::string_view content) const {
  const fs::path full = Wide(path_ + relative);
  fs::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path_ + relative);
  return path_ + relative;
}

// Gives an empty string for a file that can't be opened.
std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(Wide(path_ + relative), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::Exists(const std::string& relative) const {
  std::error_code ignored;
  return fs::exists(Wide(path_ + relative), ignored);
}

}  // namespace ovl::test
