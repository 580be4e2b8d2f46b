// One HTTP GET through the system's HTTP client (libcurl; WinHTTP on Windows), as the page fetches and file
// transfers of http_client.cpp drive it. Everything above this seam is shared by both systems.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.h"

namespace ovl::net {

// What one request does with the bytes it receives, and when it gives up.
struct Exchange {
  const CancelFlag* cancel = nullptr;
  std::chrono::milliseconds stallLimit{0};  // no byte for this long, headers included, fails; 0: no limit
  std::chrono::seconds lowSpeedWindow{kPageLowSpeedWindow};
  std::chrono::milliseconds deadline{0};  // the whole exchange is given up after this long; 0: never
  std::size_t bufferSize = 0;             // the size of the pieces asked for; 0 keeps the client's default
  std::string range;                      // "N-": only the bytes from N on are asked for
  // From the headers of the answer (the last one, after redirections): its status, and where the part it
  // sends starts (Content-Range).
  long status = 0;
  std::optional<std::uint64_t> partStart;
  // Takes each piece of the body, on the caller's thread; false stops the transfer, with `reason` set.
  std::function<bool(std::string_view piece)> sink;
  std::string reason;
};

struct Outcome {
  bool ok = false;
  long status = 0;
  std::string reason;
};

// Once per process (GlobalInit).
void StartHttpClient();

// One GET. A status of 400 or more, a transfer stopped, cut short or too slow are failures. Returns once the
// exchange is over for the caller: after a stop, the system's client may still be winding down, but it never
// calls the sink again.
Outcome HttpGet(const std::string& url, const std::string& agent, Exchange& exchange);

// ---- pieces both clients use

// The agent goes into a header line: a line break in it would start a header of its own.
std::string AgentLine(const std::string& agent);

// Where the part of a Content-Range value ("bytes N-M/T") starts; nothing when it names none.
std::optional<std::uint64_t> ContentRangeStart(std::string_view value);

// Why a transfer that saw no byte for `limit` stopped.
std::string NoByteReason(std::chrono::milliseconds limit);

// A local file, fed to the sink in pieces as a transfer would be (status 200).
Outcome ReadLocalFile(const std::string& path, Exchange& exchange);

// A local path read as a file, an address with a scheme sent to the HTTP client.
Outcome Fetch(const std::string& url, const std::string& agent, Exchange& exchange);

}  // namespace ovl::net
