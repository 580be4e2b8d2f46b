// Exit statuses of ovlupdate, the same for both front ends.
#pragma once

namespace ovl {

enum ExitStatus : int {
  kExitOk = 0,         // nothing new, or the update completed
  kExitRunFailed = 1,  // the update run failed
  kExitUsage = 2,      // bad command line
  kExitNoServerList = 3,
  kExitUnreachable = 4,
  kExitCancelled = 5,
  kExitAlreadyRunning = 6,
};

}  // namespace ovl
