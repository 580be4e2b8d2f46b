// A blocking step run on a worker thread and waited for within a time limit, with one second attempt.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "net/http_client.h"

namespace ovl::net {

// One attempt's work: the text it received, or nothing when it received no answer (an error status, an
// unreachable server, a file that cannot be read...).
using WorkFunction = std::function<std::optional<std::string>(const CancelFlag& cancel)>;

struct TimedAnswer {
  bool inTime = false;              // an attempt ended within its limit
  std::optional<std::string> text;  // what that attempt received (nothing: no answer)
};

// Runs `work` on a new thread and waits at most `limit`; on a time-out, abandons that attempt (its cancel
// flag is set and its result is never published) and runs a second one. Gives the result of the attempt
// that ended in time, or inTime false when both ran out of time. `work` is copied into each attempt's thread
// and must own everything it uses: an abandoned attempt may still run after this call has returned.
// `stop`, when given, is the caller's: once it is set the attempt under way is abandoned within a tenth of a
// second and no other attempt is made (inTime false).
TimedAnswer RunTimedAttempts(const WorkFunction& work, std::chrono::milliseconds limit,
                             const CancelFlag* stop = nullptr);

}  // namespace ovl::net
