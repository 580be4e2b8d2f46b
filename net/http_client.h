// HTTP GETs (http, https, file URLs; libcurl, or WinHTTP on Windows) and plain local paths, as every worker
// of the program needs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovl::net {

// Set by the caller when it stops waiting for an attempt; the transfer stops at its next progress callback.
using CancelFlag = std::atomic<bool>;

// Answers larger than this are refused: a manifest or a listing is a few kilobytes.
inline constexpr std::size_t kMaxTextAnswer = 64u * 1024 * 1024;
// A body without a listed size is cut off past this: no body is ever without bound.
inline constexpr std::uint64_t kMaxUnlistedFileBytes = 4ull * 1024 * 1024 * 1024;
// Every HTTP exchange, headers included, fails when fewer than this many bytes a second arrive on average
// over its slow-transfer window: a server dripping a byte now and then cannot hold a worker for ever. No
// honest link is that slow.
inline constexpr long kLowSpeedFloor = 100;
// The window of that average for page fetches; a file transfer uses its stall limit (at least a second).
inline constexpr std::chrono::seconds kPageLowSpeedWindow{30};

// Once per process, before any worker thread starts.
void GlobalInit();

// Whether an address is a local path (no "scheme://"): it is opened as a file, never sent to the HTTP client.
bool IsLocalAddress(std::string_view url);

// The text of an answer with its carriage returns dropped and each line feed replaced by CR LF, built as the
// pieces arrive so that only the normalised text is ever held. A last line without line feed gets one too.
class LineNormaliser {
 public:
  void Reserve(std::size_t bytes) { text_.reserve(bytes); }
  void Add(std::string_view piece);
  // The text; the normaliser is empty afterwards.
  std::string Finish();

 private:
  std::string text_;
  bool lineOpen_ = false;  // bytes of a line without its line feed yet
};

// Every line of `body` with its carriage returns dropped and its line feed replaced by CR LF; a last line
// without line feed gets one too, an empty body stays empty.
std::string NormaliseLines(std::string_view body);

// Reads a text page. An address with "scheme://" (any case) goes to the HTTP client with no-cache headers and
// the given User-Agent; one without is read as a local file. Returns the text with CR LF line ends, or
// nothing when no answer was received: it could not be opened, the status was 400 or more, the answer was
// over `maxBytes`, the transfer broke off, or `cancel` was set. An answer with no byte is an empty text.
std::optional<std::string> FetchText(const std::string& url, const std::string& agent,
                                     const CancelFlag& cancel, std::size_t maxBytes = kMaxTextAnswer);

// FetchText without the line-end normalisation: the body exactly as received (a signature binds bytes).
std::optional<std::string> FetchBytes(const std::string& url, const std::string& agent,
                                      const CancelFlag& cancel, std::size_t maxBytes = kMaxTextAnswer);

// Sees each piece of a body, in order, once it is written: a digest computed while the body arrives (the
// CRC-32 is always computed; a second digest, such as a SHA-256, goes here).
using PieceObserver = std::function<void(std::string_view piece)>;
// Told the bytes written so far after each piece, on the transfer's thread.
using ReceivedObserver = std::function<void(std::uint64_t bytes)>;

struct FileTransfer {
  std::string url;
  std::string agent;
  std::string destination;                  // created anew (never through a link); receives the body
  std::optional<std::uint64_t> listedSize;  // a body larger than this (or kMaxUnlistedFileBytes) fails
  std::chrono::milliseconds stallLimit{30000};
  std::chrono::milliseconds deadline{0};     // the whole transfer is given up after this long (0: never)
  std::shared_ptr<const CancelFlag> cancel;  // when set, the transfer stops and writes no more
  std::vector<PieceObserver> pieceObservers;
  ReceivedObserver onReceived;
  // Bytes at the start of `destination` that an earlier attempt of the same body left (its `resumable`):
  // only the rest is asked for (an HTTP Range). They are read back once and go through the checksum and the
  // observers first, so that the result covers the whole body. A server that answers with the whole body
  // instead is taken from its start.
  std::uint64_t resumeFrom = 0;
};

struct TransferResult {
  bool complete = false;  // the whole body was received and written
  std::uint64_t bytes = 0;
  std::uint32_t crc32 = 0;  // CRC-32 of the bytes written (of the whole body when complete)
  std::string reason;       // why it failed, for the log
  // Cut off: the body is longer than listedSize (or kMaxUnlistedFileBytes).
  bool overListedSize = false;
  // When it failed: the bytes at the start of `destination` that a next attempt may keep (its resumeFrom);
  // 0 when it must start over.
  std::uint64_t resumable = 0;
};

// Streams one file to `destination`, its CRC-32 computed on the way. Failures: not opened, status >= 400, a
// read or write error, a body shorter than its Content-Length, longer than listedSize, no byte for
// stallLimit, an average below kLowSpeedFloor over the stall limit, the deadline passed, or a cancel. Whether
// the bytes are the right ones is for the caller to say from the checksum: a body of any length, empty
// included, can be complete, or a transfer still running at its deadline. The destination is not flushed to
// disk: whoever installs it decides when it must be durable.
TransferResult TransferFile(const FileTransfer& transfer);

}  // namespace ovl::net
