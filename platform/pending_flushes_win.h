// Windows: the files placed unflushed since the last barrier, flushed in the background. An ordinary user
// cannot flush a whole volume, so the barrier of platform/durability.h cannot rely on one: each file placed
// without a flush of its own is flushed on its own instead, from the moment it is placed, on a few threads
// (the disk takes several flushes at once for little more than the time of one), while the program goes on
// with the next file. The barrier then waits for them, and fails if one could not be flushed.
#pragma once

#include <string>

namespace ovl::platform::pending {

// What is known of the data of a file.
enum class Known {
  kNothing,  // not placed by this process: durable long ago, or never flushed (a received file)
  kOnDisk,   // flushed
  kPending,  // placed, its flush waiting, under way or failed
};

// `path` holds data of `known` state from now on: kPending starts its flush.
void Placed(const std::string& path, Known known = Known::kPending);
// A file that this process may not have flushed (one an earlier run left): its flush starts now unless it
// is known already.
void Adopt(const std::string& path);
// Ends what is pending for `path`, about to be renamed, replaced or removed (its flush, if under way, is
// waited for) and says what was known of it. Placed(path, known) gives it back.
Known Take(const std::string& path);
// Waits for the flushes waiting and under way, then flushes again those that failed. False, with the cause
// on the log, when one still fails: it stays pending for the next barrier.
bool FlushAll();
// Waits for the flushes waiting and under way: no file is held open by them afterwards.
void Settle();

}  // namespace ovl::platform::pending
