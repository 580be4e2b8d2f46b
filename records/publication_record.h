// The publication number of the last signed index the installation accepted, kept in the software folder so
// that a server cannot bring back an older publication (rollback).
#pragma once

#include <cstdint>
#include <string>

#include "base/paths.h"  // kPublicationRecordFile, its name

namespace ovl {

// What stands under the record's name. A record that is there but does not read (empty, garbled, a folder, a
// link, too large...) is damaged, never "none": reading it as none would let any older publication in.
struct RecordedPublication {
  enum class State { kAbsent, kRead, kDamaged } state = State::kAbsent;
  std::uint64_t number = 0;  // set when read: 1 or more

  bool Damaged() const { return state == State::kDamaged; }
};

// The record, with the reason on the log when it is damaged.
RecordedPublication ReadLastPublication(const std::string& softwareDir);
// Whether anything stands under the record's name (even a damaged record).
bool PublicationRecordExists(const std::string& softwareDir);
// Records `publication` by a temporary file and a rename. False, with the reason on the log, when it cannot
// be written.
bool RecordPublication(const std::string& softwareDir, std::uint64_t publication);

}  // namespace ovl
