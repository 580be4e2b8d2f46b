#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include "base/crc32.h"
#include "base/file_pieces.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "platform/file_replace.h"

namespace ovl::net {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl's receive buffer for file transfers: large pieces mean fewer writes and callbacks per megabyte.
constexpr long kTransferBuffer = 256 * 1024;

// The agent goes into a header line: a line break in it would start a header of its own.
std::string AgentLine(const std::string& agent) {
  return agent.substr(0, agent.find_first_of("\r\n"));
}

std::string ForLog(std::string_view text) {
  return Cp1252ToUtf8(text);
}

// One idle easy handle is kept between transfers so that the next one to the same server reuses its live
// connection. A shared connection cache (CURLSH) would do the same, but libcurl does not support sharing
// connections between threads that run at the same time, and an abandoned attempt may still be running.
std::atomic<CURL*> idleHandle{nullptr};

class EasyHandle {
 public:
  EasyHandle() : handle_(idleHandle.exchange(nullptr)) {
    if (handle_ == nullptr) handle_ = curl_easy_init();
  }
  ~EasyHandle() {
    if (handle_ == nullptr) return;
    // Keeps the live connections and drops every option, so that no pointer into a finished request stays.
    curl_easy_reset(handle_);
    CURL* expected = nullptr;
    if (!idleHandle.compare_exchange_strong(expected, handle_)) curl_easy_cleanup(handle_);
  }
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;
  CURL* get() const { return handle_; }

 private:
  CURL* handle_;
};

struct HeaderList {
  curl_slist* list = nullptr;
  HeaderList() {
    // Every answer must come from the server itself, never from a cache on the way.
    list = curl_slist_append(list, "Cache-Control: no-cache");
    list = curl_slist_append(list, "Pragma: no-cache");
  }
  ~HeaderList() { curl_slist_free_all(list); }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
};

// What one request does with the bytes it receives, and when it gives up.
struct Exchange {
  const CancelFlag* cancel = nullptr;
  std::chrono::milliseconds stallLimit{0};  // 0: no limit of its own
  std::chrono::seconds lowSpeedWindow{kPageLowSpeedWindow};
  std::chrono::milliseconds deadline{0};  // 0: none
  long bufferSize = 0;                    // libcurl's receive buffer; 0 keeps its default
  std::string range;                      // "N-": only the bytes from N on are asked for
  // From the headers of the answer (the last one, after redirections): its status, and where the part it
  // sends starts (Content-Range).
  long status = 0;
  std::optional<std::uint64_t> partStart;
  // Takes each piece of the body; false stops the transfer, with `reason` set.
  std::function<bool(std::string_view piece)> sink;

  Clock::time_point lastByte = Clock::now();
  std::string reason;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t bytes = size * count;
  exchange.lastByte = Clock::now();
  return exchange.sink(std::string_view(data, bytes)) ? bytes : 0;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  exchange.lastByte = Clock::now();
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {  // a new answer: a redirection's headers are forgotten
    const std::size_t space = line.find(' ');
    exchange.status = space == std::string_view::npos
                          ? 0
                          : static_cast<long>(ScanLeadingInt(line.substr(space + 1)).value_or(0));
    exchange.partStart.reset();
  } else if (LowerAscii(line.substr(0, 14)) == "content-range:") {
    // "Content-Range: bytes N-M/T"
    const std::size_t digits = line.find_first_of("0123456789");
    const std::optional<long long> start =
        digits == std::string_view::npos ? std::nullopt : ScanLeadingInt(line.substr(digits));
    if (start && *start >= 0) exchange.partStart = static_cast<std::uint64_t>(*start);
  }
  return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& exchange = *static_cast<Exchange*>(user);
  if (exchange.cancel != nullptr && exchange.cancel->load()) {
    exchange.reason = "abandoned";
    return 1;
  }
  if (exchange.stallLimit.count() > 0 && Clock::now() - exchange.lastByte > exchange.stallLimit) {
    exchange.reason = "no byte for " + std::to_string(exchange.stallLimit.count()) + " ms";
    return 1;
  }
  return 0;
}

struct Outcome {
  bool ok = false;
  long status = 0;
  std::string reason;
};

// One GET through libcurl. A status of 400 or more, an aborted or incomplete transfer are failures.
Outcome Get(const std::string& url, const std::string& agent, Exchange& exchange) {
  Outcome outcome;
  EasyHandle easy;
  CURL* curl = easy.get();
  if (curl == nullptr) {
    outcome.reason = "no libcurl handle";
    return outcome;
  }
  const HeaderList headers;
  const std::string agentLine = AgentLine(agent);
  char error[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agentLine.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // an error status delivers no body
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
  // Counted from the request on, so a drip in the headers is caught as well as one in the body.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedFloor);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(exchange.lowSpeedWindow.count()));
  if (exchange.deadline.count() > 0)
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(exchange.deadline.count()));
  if (exchange.bufferSize > 0) curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, exchange.bufferSize);
  if (!exchange.range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, exchange.range.c_str());

  exchange.lastByte = Clock::now();
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);

  if (outcome.status >= 400) {
    outcome.reason = "status " + std::to_string(outcome.status);
  } else if (code != CURLE_OK) {
    outcome.reason = !exchange.reason.empty() ? exchange.reason
                     : error[0] != '\0'       ? std::string(error)
                                              : std::string(curl_easy_strerror(code));
  } else {
    outcome.ok = true;
  }
  if (outcome.status == 0) outcome.status = 200;  // file URLs have no status
  return outcome;
}

// A local file, fed to the sink in pieces as a transfer would be.
Outcome ReadLocal(const std::string& path, Exchange& exchange) {
  Outcome outcome;
  bool stopped = false;
  const bool whole = ReadInPieces(path, [&](const char* data, std::size_t size) {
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
  return IsLocalAddress(url) ? ReadLocal(url, exchange) : Get(url, agent, exchange);
}

}  // namespace

bool IsLocalAddress(std::string_view url) {
  return url.find("://") == std::string_view::npos;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void LineNormaliser::Add(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t stop = piece.find_first_of("\r\n");
    if (stop == std::string_view::npos) {
      text_.append(piece);
      lineOpen_ = true;
      return;
    }
    text_.append(piece.substr(0, stop));
    if (piece[stop] == '\n') {
      text_ += "\r\n";
      lineOpen_ = false;
    } else {
      lineOpen_ = true;  // a line of carriage returns alone is still a line
    }
    piece.remove_prefix(stop + 1);
  }
}

std::string LineNormaliser::Finish() {
  if (lineOpen_) text_ += "\r\n";
  lineOpen_ = false;
  return std::move(text_);
}

std::string NormaliseLines(std::string_view body) {
  LineNormaliser normaliser;
  normaliser.Reserve(body.size() + body.size() / 16 + 2);
  normaliser.Add(body);
  return normaliser.Finish();
}

std::string FetchTextPage(const std::string& url, const std::string& agent, const CancelFlag& cancel) {
  return FetchText(url, agent, cancel).value_or(std::string());
}

std::string FetchTextPage(const std::string& url, const std::string& agent, const CancelFlag& cancel,
                          std::size_t maxBytes) {
  return FetchText(url, agent, cancel, maxBytes).value_or(std::string());
}

namespace {

// Receives an answer of at most `maxBytes`, handing each piece to `keep`. False when no answer was received.
bool ReceiveAnswer(const std::string& url, const std::string& agent, const CancelFlag& cancel,
                   std::size_t maxBytes, const std::function<void(std::string_view)>& keep) {
  GlobalInit();
  std::size_t received = 0;
  Exchange exchange;
  exchange.cancel = &cancel;
  exchange.sink = [&](std::string_view piece) {
    if (piece.size() > maxBytes - received) {
      exchange.reason = "answer over " + std::to_string(maxBytes) + " bytes";
      return false;
    }
    received += piece.size();
    keep(piece);
    return true;
  };
  const Outcome outcome = Fetch(url, agent, exchange);
  if (!outcome.ok) {
    OVL_LOG("GET " + ForLog(url) + ": failed (" + outcome.reason + ")");
    return false;
  }
  OVL_LOG("GET " + ForLog(url) + ": status " + std::to_string(outcome.status) + ", " +
          std::to_string(received) + " bytes");
  return true;
}

}  // namespace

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
  if (!ReceiveAnswer(url, agent, cancel, maxBytes, [&body](std::string_view piece) { body.append(piece); }))
    return std::nullopt;
  return body;
}

namespace {

// The bytes an earlier attempt left at the start of the destination, through the checksum and the observers
// as if they had just arrived. False when they cannot be read back whole.
bool TakeKeptBytes(const FileTransfer& transfer, TransferResult& result) {
  std::uint64_t kept = 0;
  const bool read = ReadInPieces(transfer.destination, [&](const char* data, std::size_t size) {
    kept += size;
    result.crc32 = Crc32(result.crc32, data, size);
    for (const PieceObserver& observe : transfer.pieceObservers) observe(std::string_view(data, size));
    return kept <= transfer.resumeFrom;
  });
  result.bytes = kept;
  return read && kept == transfer.resumeFrom;
}

}  // namespace

TransferResult TransferFile(const FileTransfer& transfer) {
  GlobalInit();
  TransferResult result;
  // Opened at the first byte, so that an error status leaves the destination as it was.
  FilePtr file;
  bool writeFailed = false;
  const std::uint64_t bound = transfer.listedSize.value_or(kMaxUnlistedFileBytes);
  Exchange exchange;
  exchange.cancel = transfer.cancel.get();
  exchange.stallLimit = transfer.stallLimit;
  exchange.deadline = transfer.deadline;
  exchange.lowSpeedWindow =
      std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(transfer.stallLimit));
  exchange.bufferSize = kTransferBuffer;
  const bool resuming = transfer.resumeFrom > 0 && !IsLocalAddress(transfer.url);
  if (resuming) exchange.range = std::to_string(transfer.resumeFrom) + "-";
  bool startOver = false;  // what is kept cannot be continued: the next attempt takes the whole body

  // The destination at the first byte: continued after the kept bytes when the server sends the rest,
  // created anew when it sends the whole body.
  const auto openDestination = [&] {
    if (resuming && exchange.status == 206) {
      if (exchange.partStart != transfer.resumeFrom) {
        startOver = true;
        exchange.reason =
            "the server sent a part that does not start at byte " + std::to_string(transfer.resumeFrom);
        return false;
      }
      file.reset(platform::OpenToContinue(transfer.destination, transfer.resumeFrom));
      if (!file || !TakeKeptBytes(transfer, result)) {
        file.reset();
        result = {};
        startOver = true;
        exchange.reason = "cannot continue " + ForLog(transfer.destination);
        return false;
      }
      OVL_LOG("GET " + ForLog(transfer.url) + ": continued from byte " + std::to_string(transfer.resumeFrom));
    } else {
      file.reset(platform::CreateFreshFile(transfer.destination));
      if (!file) {
        exchange.reason = "cannot create " + ForLog(transfer.destination);
        return false;
      }
    }
    // The pieces are large: written straight through, never copied into a stdio buffer first.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return true;
  };
  exchange.sink = [&](std::string_view piece) {
    if (exchange.cancel != nullptr && exchange.cancel->load()) {
      exchange.reason = "abandoned";
      return false;
    }
    if (!file && !openDestination()) return false;
    if (piece.size() > bound - std::min(bound, result.bytes)) {
      result.overListedSize = true;
      exchange.reason = transfer.listedSize
                            ? "body larger than the listed " + std::to_string(bound) + " bytes"
                            : "body without listed size over " + std::to_string(bound) + " bytes";
      return false;
    }
    if (std::fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) {
      writeFailed = true;
      exchange.reason = "write error on " + ForLog(transfer.destination);
      return false;
    }
    result.bytes += piece.size();
    result.crc32 = Crc32(result.crc32, piece.data(), piece.size());
    for (const PieceObserver& observe : transfer.pieceObservers) observe(piece);
    if (transfer.onReceived) transfer.onReceived(result.bytes);
    return true;
  };

  const Outcome outcome = Fetch(transfer.url, transfer.agent, exchange);
  const bool opened = file != nullptr;
  if (!file && outcome.ok) {  // an empty body
    file.reset(platform::CreateFreshFile(transfer.destination));
    writeFailed = !file;
  }
  const bool closed = !file || (std::fflush(file.get()) == 0 && std::fclose(file.release()) == 0);

  if (!outcome.ok) {
    result.reason = outcome.reason;
  } else if (writeFailed || !closed) {
    result.reason = "write error on " + ForLog(transfer.destination);
  } else {
    result.complete = true;
  }
  if (!result.complete && !writeFailed && !result.overListedSize) {
    // What is on disk is a true start of the body: the bytes written, or those kept from before when the
    // answer brought none (a server that could not be reached, a cut before the first byte).
    if (opened) {
      result.resumable = closed ? result.bytes : 0;
    } else if (resuming && !startOver && outcome.status < 400) {
      result.resumable = transfer.resumeFrom;
    }
  }
  if (result.complete) {
    OVL_LOG("GET " + ForLog(transfer.url) + ": status " + std::to_string(outcome.status) + ", " +
            std::to_string(result.bytes) + " bytes, CRC-32 " + ChecksumText(result.crc32));
  } else {
    OVL_LOG("GET " + ForLog(transfer.url) + ": failed after " + std::to_string(result.bytes) + " bytes (" +
            result.reason + ")");
  }
  return result;
}

}  // namespace ovl::net
