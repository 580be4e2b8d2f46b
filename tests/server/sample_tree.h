// A small update tree for the server tests.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace ovl::test {

inline constexpr const char* kSampleManifest =
    "[Version Soft]\r\nVersion=2.2\r\nDate=15/03/24\r\nComment=\"Nouvelle version\"\r\n"
    "[Version Liste Radio]\r\nVersion=2024.03\r\nDate=16/03/24\r\nComment=Douze radios\r\n";

// Under `tree`'s folder "root/": versions.txt and the three update folders with names that test the order
// (bytes, capitals first, accented bytes last), a space, an accented byte, a hidden file, a sub-folder, an
// empty file and one whose checksum has a leading zero.
std::string WriteSampleTree(const TempDir& tree);

}  // namespace ovl::test
