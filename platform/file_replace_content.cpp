// What both systems' replacements share: a content given whole is written through the writer.
#include <cstdio>

#include "platform/file_replace.h"

namespace ovl::platform {

bool WriteFileReplacing(const std::string& path, std::string_view content) {
  return WriteFileReplacing(path, [content](std::FILE* file) {
    return content.empty() || std::fwrite(content.data(), 1, content.size(), file) == content.size();
  });
}

}  // namespace ovl::platform
