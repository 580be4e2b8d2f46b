// The install step of a run, written down before its first rename: the staged files to move into place, the
// radio page to rebuild and the versions to record. Carrying it out again after a kill finishes it: every
// step can be done twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/manifest.h"

namespace ovl {

struct InstallPlan {
  std::string softwareDir;  // ends with '/'
  std::string htmlDir;      // ends with '/'
  // Staged file, installed file; in this order.
  std::vector<std::pair<std::string, std::string>> moves;
  bool listenButton = false;
  bool addNewStations = true;  // the answer to the personal-list question
  std::int64_t updateTime = 0;
  // The versions record's sections to write, with their values as they stand on a line.
  std::vector<std::pair<std::string, VersionRecord>> versions;
};

std::string JournalText(const InstallPlan& plan);
// Nothing for a text that is not a whole journal.
std::optional<InstallPlan> ParseJournal(std::string_view text);

enum class InstallOutcome {
  Done,         // every file in place, the page rebuilt, the versions recorded
  FilesFailed,  // a file could not be moved into place or the page written: the journal stays
  NotRecorded,  // the files are in place, but the barrier failed (the journal stays) or the records (it goes)
};

// Moves what is still staged into place (creating the folders it needs), rebuilds the radio page, makes it
// all durable with one barrier and then records the date and the versions. Once the barrier has passed, the
// staging folder goes, its journal last.
InstallOutcome CarryOutInstall(const InstallPlan& plan);

// Finishes an install step that a kill interrupted, from the journal of the staging folder of `softwareDir`:
// nothing to do (true) when there is none. False when its files could not be put in place; the journal then
// stays for the next attempt.
bool FinishInterruptedInstall(const std::string& softwareDir);

}  // namespace ovl
