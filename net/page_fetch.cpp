#include "net/page_fetch.h"

#include "net/timed_attempts.h"

namespace ovl::net {

std::optional<std::string> FetchPage(const std::string& url, const std::string& agent,
                                     std::chrono::milliseconds limit) {
  // The attempts get their own copies: an abandoned one may outlive this call.
  return RunTimedAttempts(
      [url, agent](const CancelFlag& cancel) { return FetchTextPage(url, agent, cancel); }, limit);
}

}  // namespace ovl::net
