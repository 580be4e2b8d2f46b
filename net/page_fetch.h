// The time-limited fetch of a text page (the version manifest).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "net/timed_attempts.h"

namespace ovl::net {

// Fetches `url` within `limit` per attempt, with one second attempt after a time-out. The text (CR LF line
// ends; empty when the page could not be had) of the attempt that ended in time, or nothing when both ran
// out.
std::optional<std::string> FetchPage(const std::string& url, const std::string& agent,
                                     std::chrono::milliseconds limit);

// The same attempts for a page whose exact bytes matter: the body as received, no line end changed. Tells
// an attempt that ended in time without an answer (an error status: the page is missing) from one that did
// not end in time.
TimedAnswer FetchPageBytes(const std::string& url, const std::string& agent, std::chrono::milliseconds limit);

}  // namespace ovl::net
