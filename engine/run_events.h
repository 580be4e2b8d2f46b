// What the engine tells its front ends, as values: the front ends word it for the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ovl {

// The two updatable items.
enum class Item { Software, RadioList };

// The items the user chose.
struct Selection {
  bool software = false;
  bool radioList = false;

  bool Empty() const { return !software && !radioList; }
  bool operator==(const Selection&) const = default;
};

// Where the update run stands.
enum class RunPhase {
  Choosing,  // nothing started yet: the user chooses the items
  Running,   // the run works; it waits for a transfer or a long step
  Finished,  // the update is installed and recorded
  Failed,    // the run stopped; the user may choose and start again
};

// The three folders of an update, in the order the run handles them.
enum class Batch { Radios, Logos, Software };

// The progress of a batch's downloads: sent when a file starts, as its bytes arrive, and once more when the
// batch is done.
struct Progress {
  enum class Kind {
    FileStarted,  // a file starts: fileName is the file
    Receiving,    // bytes of the file under way arrived (at most about ten events a second)
    BatchDone,    // every file of the batch is installed: fileName is empty
  };

  Batch batch = Batch::Radios;
  int fileIndex = 0;  // files of the batch installed so far
  int fileCount = 0;
  int doneKo = 0;  // ko of the installed files and of the file under way so far (ko of 1,000 bytes,
                   // each file's truncated)
  int totalKo = 0;
  std::string fileName;  // the file under way, as the server lists it; empty once the batch is done
  Kind kind = Kind::FileStarted;
  // The same progress in bytes, for a bar that moves with them: the listed sizes of the installed files and
  // the bytes received of the file under way, of the listed sizes of the batch's files. A retry of a file
  // starts its bytes again.
  std::int64_t doneBytes = 0;
  std::int64_t totalBytes = 0;
  // The whole update, every chosen batch together (all are compared before the first download, so the total
  // is known from the start): what one bar for the whole run shows.
  std::int64_t runDoneBytes = 0;
  std::int64_t runTotalBytes = 0;
  // Once enough has come for them to mean something: the speed of the last seconds and the time the rest
  // needs at that speed.
  std::optional<std::uint64_t> bytesPerSecond;
  std::optional<std::int64_t> secondsLeft;

  bool StartsFile() const { return kind == Kind::FileStarted; }
  bool BatchDone() const { return kind == Kind::BatchDone; }
};

// A step of the run that is not a download.
enum class RunStep {
  ClosingMainProgram,  // said before the main program is closed for the install step (only when it runs)
  BuildingRadioPage,   // the install step: files put in place, the page rebuilt
};

// Why the run could not go on. The run then ends in RunPhase::Failed.
enum class RunErrorKind {
  ListingFailed,        // a folder's listing did not arrive in time
  FileFailed,           // a file failed after all its attempts
  InstallFailed,        // a received file could not be put in place
  VersionsNotRecorded,  // the files are in place but the new versions (or the date) could not be written
  FileNotAsSigned,      // a file failed after all its attempts, one of which at least received a body
                        // other than the one the signed index gives (size or SHA-256)
  NotEnoughRoom,        // the files to fetch need more than the free space of the software folder's disk
};
struct RunError {
  RunErrorKind kind;
  std::string fileName;  // the file concerned, as listed (empty for a listing)
  // Failed before the install step: the installation is as it was, and what was downloaded is kept.
  bool installationUnchanged = false;
  std::uint64_t neededBytes = 0;     // NotEnoughRoom: the bytes still to fetch
  std::uint64_t availableBytes = 0;  // NotEnoughRoom: the free bytes
};

// What the run asks the user.
enum class Question {
  AddNewStationsToPersonalList,
};

// The messages that end start-up or refuse a selection.
enum class Notice {
  NoServerList,     // no server in the server list
  NothingNew,       // no update for now
  Unreachable,      // no server answered
  NothingSelected,  // no item checked
};

}  // namespace ovl
