// The time-limited fetch of a text page (the version manifest).
#pragma once

#include <string>

#include "app/shared_state.h"

namespace ovl::net {

// Fetches `url` with the limit (seconds + 2) s per attempt and one second attempt. True when an attempt ended
// in time; state.fetchText then holds its text (empty when the page could not be had). False when both
// attempts ran out of time. state.fetchUrl is set to `url`.
bool FetchPage(SharedState& state, const std::string& url, int seconds);

}  // namespace ovl::net
