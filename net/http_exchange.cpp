// The HTTP GET on libcurl.
#include "net/http_exchange.h"

#include <curl/curl.h>

#include <atomic>

#include "base/text_utils.h"

namespace ovl::net {
namespace {

using Clock = std::chrono::steady_clock;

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

// The exchange and when its last byte, header or body, arrived.
struct Call {
  Exchange& exchange;
  Clock::time_point lastByte = Clock::now();
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& call = *static_cast<Call*>(user);
  const std::size_t bytes = size * count;
  call.lastByte = Clock::now();
  return call.exchange.sink(std::string_view(data, bytes)) ? bytes : 0;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& call = *static_cast<Call*>(user);
  Exchange& exchange = call.exchange;
  call.lastByte = Clock::now();
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {  // a new answer: a redirection's headers are forgotten
    const std::size_t space = line.find(' ');
    exchange.status = space == std::string_view::npos
                          ? 0
                          : static_cast<long>(ScanLeadingInt(line.substr(space + 1)).value_or(0));
    exchange.partStart.reset();
  } else if (LowerAscii(line.substr(0, 14)) == "content-range:") {
    if (const auto start = ContentRangeStart(line.substr(14))) exchange.partStart = start;
  }
  return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& call = *static_cast<Call*>(user);
  Exchange& exchange = call.exchange;
  if (exchange.cancel != nullptr && exchange.cancel->load()) {
    exchange.reason = "abandoned";
    return 1;
  }
  if (exchange.stallLimit.count() > 0 && Clock::now() - call.lastByte > exchange.stallLimit) {
    exchange.reason = NoByteReason(exchange.stallLimit);
    return 1;
  }
  return 0;
}

}  // namespace

void StartHttpClient() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

Outcome HttpGet(const std::string& url, const std::string& agent, Exchange& exchange) {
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
  Call call{exchange};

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
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &call);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &call);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &call);
  // Counted from the request on, so a drip in the headers is caught as well as one in the body.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedFloor);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(exchange.lowSpeedWindow.count()));
  if (exchange.deadline.count() > 0)
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(exchange.deadline.count()));
  if (exchange.bufferSize > 0)
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(exchange.bufferSize));
  if (!exchange.range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, exchange.range.c_str());

  call.lastByte = Clock::now();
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

}  // namespace ovl::net
