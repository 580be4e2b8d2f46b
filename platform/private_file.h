// A new file only its owner may read, such as a secret key: created exclusively with mode 0600 and flushed to
// disk before it is said to be written.
#pragma once

#include <string>
#include <string_view>

namespace ovl::platform {

enum class PrivateFileFault {
  kNone,
  kExists,  // the path names an entry already, a link included, even one that leads nowhere
  kCreate,  // the file could not be created
  kWrite,   // it could not be written or flushed whole; the part written is removed
};

struct PrivateFileWriting {
  PrivateFileFault fault = PrivateFileFault::kNone;
  int error = 0;  // errno (Windows: the system's error code) of the failing call, for the message
};

// Creates `path` with mode 0600 (never through a link, never replacing anything) and writes `bytes` into it,
// flushed to disk.
PrivateFileWriting WriteNewPrivateFile(const std::string& path, std::string_view bytes);

}  // namespace ovl::platform
