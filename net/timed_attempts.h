// A blocking step run on a worker thread and waited for within a time limit, with one second attempt.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "net/http_client.h"

namespace ovl::net {

// Runs `work` on a new thread and waits at most `limit`; on a time-out, abandons that attempt (its cancel
// flag is set and its result is never published) and runs a second one. Returns the result of the attempt
// that ended in time, or nothing when both ran out of time. `work` is copied into each attempt's thread and
// must own everything it uses: an abandoned attempt may still run after this call has returned.
using WorkFunction = std::function<std::string(const CancelFlag& cancel)>;
std::optional<std::string> RunTimedAttempts(const WorkFunction& work, std::chrono::milliseconds limit);

}  // namespace ovl::net
