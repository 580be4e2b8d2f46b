// The publication number of the last signed index the installation accepted, kept in the software folder so
// that a server cannot bring back an older publication (rollback).
#pragma once

#include <cstdint>
#include <string>

namespace ovl {

// Its own name, which no update tree may install (the update manager owns it).
inline constexpr const char* kPublicationRecordFile = "derniere_publication.txt";

// The recorded number; 0 when none was recorded (no file, or no number in it: said on the log).
std::uint64_t ReadLastPublication(const std::string& softwareDir);
// Records `publication` by a temporary file and a rename. False, with the reason on the log, when it cannot
// be written.
bool RecordPublication(const std::string& softwareDir, std::uint64_t publication);

}  // namespace ovl
