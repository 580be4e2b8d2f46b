// Durability of an update's files: each is renamed into place without a flush of its own, and one barrier
// makes them durable together before the record that says they are there is written.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ovl::platform {

// The writes whose order durability depends on.
enum class DiskEvent {
  Placed,   // a file renamed into place unflushed: durable at the next barrier of its filesystem
  Barrier,  // everything written so far on the filesystem of the path is on disk
  Flushed,  // a file replaced and flushed on its own, its folder's entry included
};

// Flushes to disk everything written on the filesystems that hold `folders`: one syncfs per filesystem. A
// missing folder holds nothing to flush. False, with the cause on the log, when a folder cannot be opened
// or a flush reports an error (a write that never reached the disk).
bool FlushFileSystems(const std::vector<std::string>& folders);

// For tests: sees every DiskEvent with its path, on the thread of the write, from now on; an empty recorder
// removes it.
using DiskEventRecorder = std::function<void(DiskEvent event, const std::string& path)>;
void SetDiskEventRecorder(DiskEventRecorder recorder);
// Tells the recorder, if any (the writes of this layer call it).
void RecordDiskEvent(DiskEvent event, const std::string& path);

}  // namespace ovl::platform
