// Time limits of the network steps. The defaults are the product's; tests shorten them.
#pragma once

#include <chrono>
#include <string>

namespace ovl {

struct Timing {
  // A page fetch of `seconds` waits (seconds + extra) for each of its two attempts.
  std::chrono::milliseconds attemptExtra{2000};
  // One second of a caller's time limit (manifest: 2 s, listing: 10 s).
  std::chrono::milliseconds second{1000};
  // A file transfer that receives no byte for this long has failed.
  std::chrono::milliseconds transferStall{30000};
  // The pause before a file's second attempt; each later one waits twice as long as the one before.
  std::chrono::milliseconds retryPause{500};

  std::chrono::milliseconds AttemptLimit(int seconds) const { return seconds * second + attemptExtra; }
};

// What every request to a server carries and obeys.
struct ServerAccess {
  std::string agent;  // the User-Agent header's value
  Timing timing;
};

}  // namespace ovl
