/*
 * Fetches a page in at most two timed attempts, as text or as exact bytes.
 */
#include "net/page_fetch.h"

#include "net/timed_attempts.h"

namespace ovl::net {

std::optional<std::string> FetchPage(const std::string& url, const std::string& agent,
                                     std::chrono::milliseconds limit) {
  // The attempts get their own copies: an abandoned one may outlive this call.
  TimedAnswer answer = RunTimedAttempts(
      [url, agent](const CancelFlag& cancel) { return FetchText(url, agent, cancel); }, limit);
  if (!answer.inTime) return std::nullopt;
  // An attempt that ended without an answer gives an empty string, not nothing.
  return std::move(answer.text).value_or(std::string());
}

TimedAnswer FetchPageBytes(const std::string& url, const std::string& agent,
                           std::chrono::milliseconds limit) {
  // Passed on whole, since inTime without text is what sets a missing page apart from a time-out.
  return RunTimedAttempts([url, agent](const CancelFlag& cancel) { return FetchBytes(url, agent, cancel); },
                          limit);
}

}  // namespace ovl::net
