#include "net/page_fetch.h"

#include "net/timed_attempts.h"

namespace ovl::net {

bool FetchPage(SharedState& state, const std::string& url, int seconds) {
  state.fetchUrl = url;
  state.fetchText.clear();
  // The attempts get their own copies: an abandoned one must never reach into the shared state.
  auto text = RunTimedAttempts([url, agent = state.AgentHeader()](
                                   const CancelFlag& cancel) { return FetchTextPage(url, agent, cancel); },
                               state.timing.AttemptLimit(seconds));
  if (!text) return false;
  state.fetchText = std::move(*text);
  return true;
}

}  // namespace ovl::net
