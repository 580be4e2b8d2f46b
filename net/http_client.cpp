// Page fetches, and the pieces of an exchange that do not depend on the system's HTTP client.
#include "net/http_client.h"

#include <functional>
#include <mutex>

#include "base/file_pieces.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "net/http_exchange.h"

namespace ovl::net {
namespace {

std::string ForLog(std::string_view text) {
  return Cp1252ToUtf8(text);
}

// Receives an answer of at most `maxBytes`, handing each piece to `keep`. False when no answer was received.
bool ReceiveAnswer(const std::string& url, const std::string& agent, const CancelFlag& cancel,
                   std::size_t maxBytes, const std::function<void(std::string_view)>& keep) {
  GlobalInit();
  std::size_t received = 0;
  // Sets no stall limit and no deadline, so apart from a refusing sink a page fetch is ended early
  // only by the cancel flag or the low-speed window's default.
  Exchange exchange;
  exchange.cancel = &cancel;
  exchange.sink = [&](std::string_view piece) {
    // Compares with the room left instead of adding, so nothing can wrap: `received` never passes
    // `maxBytes`. With a limit of 100 and 90 received, a piece of 10 fits and one of 11 is refused
    // whole.
    if (piece.size() > maxBytes - received) {
      exchange.reason = "answer over " + std::to_string(maxBytes) + " bytes";
      return false;
    }
    received += piece.size();
    keep(piece);
    return true;
  };
  const Outcome outcome = Fetch(url, agent, exchange);
  // Pieces may already have reached `keep` by now, so on false the caller has to discard what it
  // gathered.
  if (!outcome.ok) {
    OVL_LOG("GET " + ForLog(url) + ": failed (" + outcome.reason + ")");
    return false;
  }
  OVL_LOG("GET " + ForLog(url) + ": status " + std::to_string(outcome.status) + ", " +
          std::to_string(received) + " bytes");
  return true;
}

}  // namespace

bool IsLocalAddress(std::string_view url) {
  return url.find("://") == std::string_view::npos;
}

void GlobalInit() {
  static std::once_flag once;
  // Threads arriving together wait here until the first has finished the start-up.
  std::call_once(once, StartHttpClient);
}

std::string AgentLine(const std::string& agent) {
  return agent.substr(0, agent.find_first_of("\r\n"));
}

std::optional<std::uint64_t> ContentRangeStart(std::string_view value) {
  // "bytes 500-999/1000" is scanned from "500-999/1000" on, giving 500.
  const std::size_t digits = value.find_first_of("0123456789");
  const std::optional<long long> start =
      digits == std::string_view::npos ? std::nullopt : ScanLeadingInt(value.substr(digits));
  if (!start || *start < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*start);
}

std::string NoByteReason(std::chrono::milliseconds limit) {
  return "no byte for " + std::to_string(limit.count()) + " ms";
}

// Ignores the exchange's range and time limits and leaves `exchange.status` alone, so a transfer
// never takes a local file for a partial (206) answer.
Outcome ReadLocalFile(const std::string& path, Exchange& exchange) {
  Outcome outcome;
  bool stopped = false;
  const bool whole = ReadInPieces(path, [&](const char* data, std::size_t size) {
    // Assumed stopped until the sink has taken the piece: both early returns leave it true, which
    // tells a deliberate stop from a read error.
    stopped = true;
    if (exchange.cancel != nullptr && exchange.cancel->load()) {
      exchange.reason = "abandoned";
      return false;
    }
    if (!exchange.sink(std::string_view(data, size))) return false;
    stopped = false;
    return true;
  });
  if (stopped) {
    outcome.status = 200;
    outcome.reason = exchange.reason;
    return outcome;
  }
  if (!whole) {
    outcome.reason = "cannot read the local file";
    return outcome;
  }
  outcome.status = 200;
  outcome.ok = true;
  return outcome;
}

Outcome Fetch(const std::string& url, const std::string& agent, Exchange& exchange) {
  return IsLocalAddress(url) ? ReadLocalFile(url, exchange) : HttpGet(url, agent, exchange);
}

std::optional<std::string> FetchText(const std::string& url, const std::string& agent,
                                     const CancelFlag& cancel, std::size_t maxBytes) {
  // The answer is kept only as its normalised text, built as it arrives: one copy of it in memory.
  LineNormaliser text;
  if (!ReceiveAnswer(url, agent, cancel, maxBytes, [&text](std::string_view piece) { text.Add(piece); }))
    return std::nullopt;
  return text.Finish();
}

std::optional<std::string> FetchBytes(const std::string& url, const std::string& agent,
                                      const CancelFlag& cancel, std::size_t maxBytes) {
  std::string body;
  // The lambda's reference to `body` is good for the whole call, as the sink is never used after
  // Fetch returns.
  if (!ReceiveAnswer(url, agent, cancel, maxBytes, [&body](std::string_view piece) { body.append(piece); }))
    return std::nullopt;
  return body;
}

}  // namespace ovl::net
