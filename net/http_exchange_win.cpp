// The HTTP GET on WinHTTP. Its blocking calls run on a reader thread of their own and hand the body over in
// pieces; the caller's thread takes the pieces, watches the stop and every time limit, and returns the moment
// one ends the exchange. Waiting on the system's client instead is not enough: closing a handle from another
// thread does not always end a blocked read, its receive time-out does not always cover the wait for the
// headers, and a body cut short can read as a complete one. The reader of an exchange that was given up ends
// on its own, at the latest at the client's own time-outs, and never touches the caller's data.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "base/text_utils.h"
#include "base/threads.h"
#include "net/http_exchange.h"
#include "net/transfer_watch.h"

namespace ovl::net {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often the caller looks at the stop flag and the time limits: a stop ends the exchange within this.
constexpr auto kWatchTick = 25ms;
// Pieces asked of the client when the caller names no size.
constexpr std::size_t kDefaultPiece = 64 * 1024;
// A read that took less than this asks for twice as much next time.
constexpr auto kQuickRead = 20ms;
// Bytes read ahead of the caller at most: the reader waits while this much is queued.
constexpr std::size_t kMaxQueued = 1024 * 1024;
// The client's own time-outs only bound how long a reader that was given up can linger: the caller's watch
// ends every exchange earlier.
constexpr std::chrono::seconds kClientTimeoutMargin{15};
constexpr DWORD kMaxRedirects = 10;
// What the client cannot have waiting to be read.
constexpr DWORD kNoSaneAmount = 0xFFFFFFFF;

struct HandleCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The session without proxy; sessions through a proxy are made when first needed. WinHTTP keeps its live
// connections per session, for the next transfer to the same server. Requests carry the caller's agent.
HINTERNET directSession = nullptr;
// Automatic proxy detection found nothing once in this process.
std::atomic<bool> detectionFailed{false};

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  std::string narrow;
  for (const wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

std::string ErrorText(const char* call, DWORD error) {
  return std::string(call) + " failed (WinHTTP error " + std::to_string(error) + ")";
}

// A header of the answer as text; nothing when it has none.
std::optional<std::wstring> HeaderText(HINTERNET request, DWORD query) {
  DWORD bytes = 0;
  WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &bytes,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return std::nullopt;
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &bytes,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  text.resize(bytes / sizeof(wchar_t));
  return text;
}

std::optional<std::uint64_t> Number(const std::optional<std::wstring>& text) {
  if (!text) return std::nullopt;
  const std::optional<long long> value = ScanLeadingInt(Narrow(*text));
  if (!value || *value < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*value);
}

bool IsLoopback(const std::wstring& host) {
  return host == L"127.0.0.1" || host == L"::1" || host == L"[::1]" ||
         _wcsicmp(host.c_str(), L"localhost") == 0;
}

// A proxy and the addresses that go around it, as WinHTTP takes them; an empty proxy is none.
struct ProxyChoice {
  std::wstring proxy;
  std::wstring bypass;
};

// The proxy the user's system settings give for `url`. Loopback addresses always go straight. A configuration
// script or automatic detection that finds nothing leaves the named proxy, if any.
ProxyChoice SystemProxyFor(const std::wstring& url, const std::wstring& host) {
  ProxyChoice choice;
  if (IsLoopback(host)) return choice;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&settings)) return choice;
  const auto take = [](wchar_t* text) {
    std::wstring taken = text != nullptr ? text : L"";
    if (text != nullptr) GlobalFree(text);
    return taken;
  };
  if ((settings.fAutoDetect && !detectionFailed) || settings.lpszAutoConfigUrl != nullptr) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (settings.lpszAutoConfigUrl != nullptr) {
      options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
      options.lpszAutoConfigUrl = settings.lpszAutoConfigUrl;
    } else {
      options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
      options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO found{};
    if (WinHttpGetProxyForUrl(directSession, url.c_str(), &options, &found)) {
      if (found.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY) choice.proxy = take(found.lpszProxy);
      choice.bypass = take(found.lpszProxyBypass);
      take(settings.lpszAutoConfigUrl);
      take(settings.lpszProxy);
      take(settings.lpszProxyBypass);
      return choice;
    }
    // Detection that found no script is not tried again for every file of the run.
    if (settings.lpszAutoConfigUrl == nullptr) detectionFailed = true;
  }
  take(settings.lpszAutoConfigUrl);
  choice.proxy = take(settings.lpszProxy);
  choice.bypass = take(settings.lpszProxyBypass);
  return choice;
}

// The session for a proxy choice. A proxy is set on a session rather than on each request: the request's
// option is not honoured everywhere.
HINTERNET SessionFor(const ProxyChoice& choice) {
  if (choice.proxy.empty()) return directSession;
  static std::mutex mutex;
  static std::map<std::wstring, HINTERNET> sessions;
  const std::lock_guard lock(mutex);
  HINTERNET& session = sessions[choice.proxy + L'\n' + choice.bypass];
  if (session == nullptr) {
    session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, choice.proxy.c_str(),
                          choice.bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : choice.bypass.c_str(), 0);
  }
  return session;
}

// What the reader and the caller share. The reader holds it for as long as it runs, which may be after the
// caller has given the exchange up.
struct Conversation {
  // Set by the caller before the reader starts.
  std::wstring url;
  std::wstring headers;
  std::size_t pieceSize = kDefaultPiece;
  DWORD clientTimeoutMs = 0;

  std::mutex mutex;
  std::condition_variable changed;
  bool headersIn = false;
  long status = 0;
  std::optional<std::uint64_t> partStart;
  std::deque<std::string> pieces;
  std::size_t queued = 0;
  bool finished = false;  // the reader has nothing more to hand over
  bool ok = false;        // ... and the whole answer came
  std::string error;      // why not
  bool givenUp = false;   // the caller wants nothing more

  // Nothing more comes from the reader: the whole answer, or not, for `why`.
  void Finish(bool whole, std::string why) {
    const std::lock_guard lock(mutex);
    finished = true;
    ok = whole;
    error = std::move(why);
    changed.notify_all();
  }
};

// The reader: sends the request, reads the answer, hands it over.
void Converse(const std::shared_ptr<Conversation>& talk) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(talk->url.c_str(), 0, 0, &parts)) {
    talk->Finish(false, ErrorText("WinHttpCrackUrl", GetLastError()));
    return;
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    talk->Finish(false, "not an http or https address");
    return;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.empty()) target = L"/";

  HINTERNET session = SessionFor(SystemProxyFor(talk->url, host));
  if (session == nullptr) {
    talk->Finish(false, ErrorText("WinHttpOpen", GetLastError()));
    return;
  }
  const Handle connection(WinHttpConnect(session, host.c_str(), parts.nPort, 0));
  if (!connection) {
    talk->Finish(false, ErrorText("WinHttpConnect", GetLastError()));
    return;
  }
  // Certificates are checked by the system: no check is ever turned off.
  const Handle request(WinHttpOpenRequest(connection.get(), L"GET", target.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  if (!request) {
    talk->Finish(false, ErrorText("WinHttpOpenRequest", GetLastError()));
    return;
  }
  const int timeout = static_cast<int>(talk->clientTimeoutMs);
  WinHttpSetTimeouts(request.get(), timeout, timeout, timeout, timeout);
  DWORD option = talk->clientTimeoutMs;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &option, sizeof option);
  option = kMaxRedirects;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &option, sizeof option);
  option = WINHTTP_DISABLE_COOKIES;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &option, sizeof option);

  if (!WinHttpAddRequestHeaders(request.get(), talk->headers.c_str(), static_cast<DWORD>(-1L),
                                WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
    talk->Finish(false, ErrorText("WinHttpAddRequestHeaders", GetLastError()));
    return;
  }
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                          0)) {
    talk->Finish(false, ErrorText("WinHttpSendRequest", GetLastError()));
    return;
  }
  if (!WinHttpReceiveResponse(request.get(), nullptr)) {
    talk->Finish(false, ErrorText("WinHttpReceiveResponse", GetLastError()));
    return;
  }

  DWORD status = 0;
  DWORD size = sizeof status;
  WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  const std::optional<std::uint64_t> length = Number(HeaderText(request.get(), WINHTTP_QUERY_CONTENT_LENGTH));
  const std::optional<std::wstring> range = HeaderText(request.get(), WINHTTP_QUERY_CONTENT_RANGE);
  {
    const std::lock_guard lock(talk->mutex);
    talk->headersIn = true;
    talk->status = static_cast<long>(status);
    if (range) talk->partStart = ContentRangeStart(Narrow(*range));
    // Not woken for this alone: the caller takes the headers with the first piece or the end that follows at
    // once, or at its next look at the time limits. Under Wine each wake-up is two calls to its server.
  }
  if (status >= 400) {
    talk->Finish(false, "status " + std::to_string(status));
    return;
  }
  // Redirections are followed by the client; one it did not follow (too many, or from https to http) is no
  // answer.
  if (status >= 300) {
    talk->Finish(false, "status " + std::to_string(status) + ", redirection not followed");
    return;
  }

  std::uint64_t received = 0;
  // A read returns only once it has filled its buffer: asking for more than has arrived would hide a slow
  // body from the caller's watch. Reads start with what is there and grow while they fill at once, since
  // every call costs, and fall back after a read that had to wait.
  std::size_t ask = 0;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.get(), &available)) {
      talk->Finish(false, ErrorText("WinHttpQueryDataAvailable", GetLastError()));
      return;
    }
    if (available == 0) break;
    // Wine's client says this of a body after headers cut short by the end of the connection, and its next
    // read runs past its own buffer (a crash of this thread): no client holds that much.
    if (available == kNoSaneAmount) {
      talk->Finish(false, "the answer was cut short in its headers");
      return;
    }
    std::string piece(std::min<std::size_t>(std::max<std::size_t>(available, ask), talk->pieceSize), '\0');
    DWORD read = 0;
    const Clock::time_point asked = Clock::now();
    if (!WinHttpReadData(request.get(), piece.data(), static_cast<DWORD>(piece.size()), &read)) {
      talk->Finish(false, ErrorText("WinHttpReadData", GetLastError()));
      return;
    }
    if (read == 0) break;
    ask = Clock::now() - asked < kQuickRead ? piece.size() * 2 : 0;
    piece.resize(read);
    received += read;
    std::unique_lock lock(talk->mutex);
    talk->changed.wait(lock, [&] { return talk->queued < kMaxQueued || talk->givenUp; });
    if (talk->givenUp) return;
    talk->queued += piece.size();
    talk->pieces.push_back(std::move(piece));
    // The last piece of a body of known length ends the exchange with it: one wake-up for both.
    if (length && received == *length) {
      talk->finished = true;
      talk->ok = true;
      talk->changed.notify_all();
      return;
    }
    talk->changed.notify_all();
  }
  // The client ends a body at the end of the connection without a word: a body shorter than its announced
  // length is told here.
  if (length && received != *length) {
    talk->Finish(false, "the body ended after " + std::to_string(received) + " of its " +
                            std::to_string(*length) + " bytes");
    return;
  }
  talk->Finish(true, {});
}

// The readers, kept for the next exchange once theirs has ended: a new thread costs the system more than
// the whole exchange of a small file. A reader still held by an exchange that was given up is never waited
// for: a conversation goes to an idle reader, or to a new one.
class Readers {
 public:
  // Hands `talk` to a reader; false when there is none and no thread could be had.
  bool Take(std::shared_ptr<Conversation> talk) {
    {
      const std::lock_guard lock(mutex_);
      if (idle_ > 0) {
        --idle_;
        waiting_.push_back(std::move(talk));
        changed_.notify_one();
        return true;
      }
    }
    return StartDetachedThread("a WinHTTP reader", [this, talk = std::move(talk)] { Serve(talk); });
  }

 private:
  // An idle reader ends after this long without an exchange.
  static constexpr std::chrono::seconds kIdleLife{30};

  void Serve(std::shared_ptr<Conversation> talk) {
    for (;;) {
      Converse(talk);
      talk.reset();
      std::unique_lock lock(mutex_);
      ++idle_;
      if (!changed_.wait_for(lock, kIdleLife, [this] { return !waiting_.empty(); })) {
        --idle_;
        return;
      }
      // The caller counted this reader out of the idle ones when it queued the conversation.
      talk = std::move(waiting_.front());
      waiting_.pop_front();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Conversation>> waiting_;
  int idle_ = 0;
};

// Used by detached readers that may outlive everything else: never destroyed.
Readers& TheReaders() {
  static Readers* readers = new Readers;
  return *readers;
}

// A file URL's local path: "file:///C:/dir/name" or "file://localhost/C:/dir/name" is "C:/dir/name", escapes
// decoded.
std::string LocalPathOf(std::string_view url) {
  url.remove_prefix(url.find("://") + 3);
  if (LowerAscii(url.substr(0, 10)) == "localhost/") url.remove_prefix(9);
  if (url.size() >= 3 && url[0] == '/' && url[2] == ':') url.remove_prefix(1);
  std::string path;
  for (std::size_t i = 0; i < url.size(); ++i) {
    const auto hex = [](char c) {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : -1;
    };
    if (url[i] == '%' && i + 2 < url.size() && hex(url[i + 1]) >= 0 && hex(url[i + 2]) >= 0) {
      path += static_cast<char>(hex(url[i + 1]) * 16 + hex(url[i + 2]));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

}  // namespace

void StartHttpClient() {
  directSession =
      WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
}

Outcome HttpGet(const std::string& url, const std::string& agent, Exchange& exchange) {
  Outcome outcome;
  if (LowerAscii(url.substr(0, 7)) == "file://") return ReadLocalFile(LocalPathOf(url), exchange);
  if (directSession == nullptr) {
    outcome.reason = "no WinHTTP session";
    return outcome;
  }

  auto talk = std::make_shared<Conversation>();
  talk->url = Wide(url);
  // Every answer must come from the server itself, never from a cache on the way.
  talk->headers =
      L"User-Agent: " + Wide(AgentLine(agent)) + L"\r\nCache-Control: no-cache\r\nPragma: no-cache\r\n";
  if (!exchange.range.empty()) talk->headers += L"Range: bytes=" + Wide(exchange.range) + L"\r\n";
  if (exchange.bufferSize > 0) talk->pieceSize = exchange.bufferSize;
  const auto longest = std::max<std::chrono::milliseconds>(exchange.stallLimit, exchange.lowSpeedWindow);
  talk->clientTimeoutMs = static_cast<DWORD>((longest + kClientTimeoutMargin).count());

  const Clock::time_point started = Clock::now();
  TransferWatch watch(exchange.stallLimit, exchange.lowSpeedWindow, started);
  if (!TheReaders().Take(talk)) {
    outcome.reason = "no thread";
    return outcome;
  }

  std::unique_lock lock(talk->mutex);
  const auto giveUp = [&](std::string why) {
    talk->givenUp = true;
    talk->changed.notify_all();
    if (exchange.reason.empty()) exchange.reason = std::move(why);
    outcome.status = exchange.status;
    outcome.reason = exchange.reason;
    return outcome;
  };
  bool headersTaken = false;
  for (;;) {
    talk->changed.wait_for(lock, kWatchTick, [&] {
      return !talk->pieces.empty() || talk->finished || (talk->headersIn && !headersTaken);
    });
    if (talk->headersIn && !headersTaken) {
      headersTaken = true;
      exchange.status = talk->status;
      exchange.partStart = talk->partStart;
      watch.HeardBack(Clock::now());
    }
    while (!talk->pieces.empty()) {
      std::string piece = std::move(talk->pieces.front());
      talk->pieces.pop_front();
      talk->queued -= piece.size();
      talk->changed.notify_all();
      lock.unlock();
      watch.Arrived(piece.size(), Clock::now());
      const bool kept = exchange.sink(piece);
      lock.lock();
      if (!kept) return giveUp("stopped by the receiver");
    }
    if (talk->finished) break;
    if (exchange.cancel != nullptr && exchange.cancel->load()) return giveUp("abandoned");
    if (exchange.deadline.count() > 0 && Clock::now() - started > exchange.deadline)
      return giveUp("timed out at the transfer's deadline of " + std::to_string(exchange.deadline.count()) +
                    " ms");
    if (std::string verdict = watch.Verdict(Clock::now()); !verdict.empty())
      return giveUp(std::move(verdict));
  }
  outcome.status = exchange.status;
  outcome.ok = talk->ok;
  if (!outcome.ok) outcome.reason = exchange.reason = talk->error;
  return outcome;
}

}  // namespace ovl::net
