#include "base/file_pieces.h"

#include <vector>

namespace ovl {

bool ReadInPieces(const std::string& path,
                  const std::function<bool(const char* data, std::size_t size)>& piece) {
  const FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::vector<char> buffer(kReadPiece);
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
    if (!piece(buffer.data(), got)) return false;
  }
  return !std::ferror(file.get());
}

}  // namespace ovl
