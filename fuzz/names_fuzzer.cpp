// Names taken from a listing: the safe-name rule, the text-file rule and the escaping into a URL path part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/update_tree.h"
#include "net/url_escape.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const bool safe = ovl::IsSafeListedName(name);
  // A name that could leave its folder is never safe.
  if (safe && (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
               name == "." || name == ".." || name.empty())) {
    std::abort();
  }
  (void)ovl::IsTextFileName(name);

  // Only a name that passed the safe-name rule is escaped, so never an empty one: libcurl reads an empty
  // text's length as "up to its zero byte" and would run past the name.
  if (name.empty()) return 0;
  // The escaped name is one path part of letters, digits, "-._~" and %XX, and decodes to the name itself.
  const std::string escaped = ovl::net::EscapePathSegment(name);
  std::string decoded;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (IsUnreserved(escaped[i])) {
      decoded += escaped[i];
      continue;
    }
    if (escaped[i] != '%' || i + 2 >= escaped.size() || HexValue(escaped[i + 1]) < 0 ||
        HexValue(escaped[i + 2]) < 0) {
      std::abort();
    }
    decoded += static_cast<char>(HexValue(escaped[i + 1]) * 16 + HexValue(escaped[i + 2]));
    i += 2;
  }
  if (decoded != name) std::abort();
  return 0;
}
