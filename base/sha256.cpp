/*
 * Offers whole-input helpers over the Sha256 class: digests of a byte string or a file, and the
 * conversion of digests to and from hexadecimal text. A file goes through ReadInPieces, each piece
 * feeding the hash and the byte count together. Sha256Hex and ParseSha256Hex are inverses of each
 * other.
 */
#include "base/sha256.h"

#include "base/file_pieces.h"

namespace ovl {

std::optional<Sha256Digest> Sha256Of(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes);
  return hash.Final();
}

std::optional<FileSha256> Sha256OfFile(const std::string& path) {
  Sha256 hash;
  FileSha256 result;
  const bool whole = ReadInPieces(path, [&](const char* data, std::size_t size) {
    hash.Update(data, size);
    // Counted from the pieces themselves, so the size matches the bytes hashed even if the file
    // changes meanwhile.
    result.size += size;
    return true;
  });
  const std::optional<Sha256Digest> digest = hash.Final();
  if (!whole || !digest) return std::nullopt;
  result.digest = *digest;
  return result;
}

std::string Sha256Hex(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const unsigned char byte : digest) {
    // High half first: 0xAF gives "af".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::optional<Sha256Digest> ParseSha256Hex(std::string_view text) {
  Sha256Digest digest{};
  if (text.size() != digest.size() * 2) return std::nullopt;
  const auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Upper-case letters land here too, so a digest has just one accepted spelling.
    return -1;
  };
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = value(text[2 * i]);
    const int low = value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "af" gives 10 * 16 + 15 = 175.
    digest[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return digest;
}

}  // namespace ovl
