#include "engine/crc32.h"

#include <libdeflate.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace ovl {
namespace {

// Large enough for the hardware-assisted folding to run at full speed, small enough to stay in cache.
constexpr std::size_t kReadPiece = 256 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  return libdeflate_crc32(crc, data, size);
}

std::string ChecksumText(std::uint32_t crc) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[crc & 0xF]);
    crc >>= 4;
  } while (crc != 0);
  return text;
}

std::uint32_t FileChecksum(const std::string& path) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return 0;
  std::vector<unsigned char> buffer(kReadPiece);
  std::uint32_t crc = 0;
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
    crc = Crc32(crc, buffer.data(), got);
  // A file that could not be read to its end has no checksum, like one that could not be opened.
  if (std::ferror(file.get())) return 0;
  return crc;
}

}  // namespace ovl
