#include "base/update_tree.h"

#include <algorithm>
#include <string>

#include "base/text_utils.h"

namespace ovl {

bool IsSafeListedName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // No '/' also means not absolute; '\\' is refused as well since it separates folders where the files go.
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || b < 0x20 || b == 0x7F;
  });
}

bool IsTextFileName(std::string_view name) {
  // By the extension alone: "x.txt.bin" is a binary whose name merely holds ".txt", and rewriting its line
  // ends would corrupt it.
  const std::string lowered = LowerAnsi(name);
  return lowered.ends_with(".txt") || lowered.ends_with(".htm") || lowered.ends_with(".html");
}

}  // namespace ovl
