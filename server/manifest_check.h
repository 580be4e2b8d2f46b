// Checks an update tree's "versions.txt" the way the update manager reads it, with line numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/manifest.h"

namespace ovl::server {

struct ManifestProblem {
  int line = 0;         // 1-based; 0 when the problem has no line of its own (a missing section)
  std::string message;  // French, UTF-8
};

struct ManifestReport {
  std::vector<ManifestProblem> problems;  // empty: the manifest reads as meant
  VersionRecord software;                 // as the update manager reads them (when there is no problem)
  VersionRecord radioList;
};

// Each section, "[Version Soft]" then "[Version Liste Radio]", must stand on its own line where the text
// of its name first appears, followed directly by its Version=, Date= and Comment= lines; the dates must
// be valid day/month/year-after-2000 dates; and what the update manager cuts out of the text must be what
// those lines say. Lines end with LF or CR LF.
ManifestReport CheckManifest(std::string_view text);

}  // namespace ovl::server
