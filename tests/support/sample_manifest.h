// A manifest as a server writes it, for the tests that read one.
#pragma once

#include <string>

namespace ovl::test {

// Software 2.2 (a quoted comment with a backslash-n) and radio list 45, with the given dates and line ends.
inline std::string Manifest(const std::string& softDate, const std::string& radioDate,
                            const char* eol = "\r\n") {
  const std::string e = eol;
  return "[Version Soft]" + e + "Version=2.2" + e + "Date=" + softDate + e +
         "Comment=\"Nouveaut\xE9s\\nCorrections\"" + e + "[Version Liste Radio]" + e + "Version=45" + e +
         "Date=" + radioDate + e + "Comment=Radios" + e;
}

}  // namespace ovl::test
