// HTTP GETs on libcurl (http, https, file URLs) and plain local paths, as every worker of the program needs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovl::net {

// Set by the caller when it stops waiting for an attempt; the transfer stops at its next progress callback.
using CancelFlag = std::atomic<bool>;

// Answers larger than this are refused: a manifest or a listing is a few kilobytes.
inline constexpr std::size_t kMaxTextAnswer = 64u * 1024 * 1024;

// Once per process, before any worker thread starts.
void GlobalInit();

// Every line of `body` with its carriage returns dropped and its line feed replaced by CR LF; a last line
// without line feed gets one too, an empty body stays empty.
std::string NormaliseLines(std::string_view body);

// Reads a text page. An address with "scheme://" (any case) goes to libcurl with no-cache headers and the
// given User-Agent; one without is read as a local file. Returns the text with CR LF line ends, or empty when
// it could not be opened, the status was 400 or more, the answer was over kMaxTextAnswer, or `cancel` was
// set.
std::string FetchTextPage(const std::string& url, const std::string& agent, const CancelFlag& cancel);
// The same with another size limit (tests use a small one).
std::string FetchTextPage(const std::string& url, const std::string& agent, const CancelFlag& cancel,
                          std::size_t maxBytes);

struct FileTransfer {
  std::string url;
  std::string agent;
  std::string destination;                  // created or truncated; receives the body as it arrives
  std::optional<std::uint64_t> listedSize;  // a body larger than this is cut off as a failure
  std::chrono::milliseconds stallLimit{30000};
};

struct TransferResult {
  bool complete = false;  // the whole body was received and written
  std::uint64_t bytes = 0;
  std::string reason;  // why it failed, for the log
};

// Streams one file to `destination`. Failures: not opened, status >= 400, a read or write error, a body
// shorter than its Content-Length, longer than listedSize, or no byte for stallLimit.
TransferResult TransferFile(const FileTransfer& transfer);

}  // namespace ovl::net
