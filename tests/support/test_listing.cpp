// The listing the test servers answer for "listfiles.php".
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/test_http_server.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

std::string Crc32Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  uLong crc = crc32(0L, Z_NULL, 0);
  char buffer[64 * 1024];
  // The last read is usually short and sets the stream's fail state, so gcount decides whether its
  // bytes still count: 100000 bytes come as 65536 and then 34464. An empty file gives "0".
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(in.gcount()));
  }
  char text[16];
  std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(crc));
  return text;
}

}  // namespace

std::string MakeListing(const std::string& folder) {
  std::error_code error;
  std::vector<fs::path> files;
  // With the error code, a folder that cannot be opened gives an empty listing instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == "listfiles.php" || name.starts_with(".")) continue;
    files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the listing the same each time.
  std::sort(files.begin(), files.end());
  std::string listing;
  for (const fs::path& file : files) {
    listing += "<li>" + file.filename().string() + " | " + std::to_string(fs::file_size(file)) + " || " +
               Crc32Text(file) + "</li>\n";
  }
  return listing;
}

}  // namespace ovl::test
