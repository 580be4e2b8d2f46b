// The time-limited fetch of a text page (the version manifest).
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ovl::net {

// Fetches `url` within `limit` per attempt, with one second attempt after a time-out. The text (CR LF line
// ends; empty when the page could not be had) of the attempt that ended in time, or nothing when both ran
// out.
std::optional<std::string> FetchPage(const std::string& url, const std::string& agent,
                                     std::chrono::milliseconds limit);

}  // namespace ovl::net
