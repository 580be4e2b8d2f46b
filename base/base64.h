// Standard base64 (RFC 4648, with its padding), as keys and signatures are written in text formats.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovl {

std::string Base64(const unsigned char* data, std::size_t size);
// The bytes of a text exactly as Base64 writes them: nothing for blanks, a missing or misplaced padding, a
// character outside the alphabet, or bits left over in the last character.
std::optional<std::vector<unsigned char>> FromBase64(std::string_view text);

}  // namespace ovl
