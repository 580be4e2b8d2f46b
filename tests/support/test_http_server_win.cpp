// The test server on Winsock: the HTTP library of the Linux build comes as a shared library only, so the
// Windows test programs answer with this small server of their own, one request per connection, with the same
// behaviours.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "base/text_utils.h"
#include "tests/support/served_requests.h"
#include "tests/support/test_http_server.h"

namespace ovl::test {
namespace {

// A stalled answer is held at most this long, so that a forgotten one cannot keep a thread forever.
constexpr std::chrono::seconds kLongestHold{20};
// Requests larger than this are not read.
constexpr std::size_t kMaxRequest = 64 * 1024;

const char* StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// Turns "%20" into a space (2 * 16 + 0 = 32). An escape that is cut off or has a wrong digit is
// copied as it stands, and '+' stays '+'.
std::string DecodePath(std::string_view text) {
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Not 0, which is a valid digit.
    return -1;
  };
  std::string path;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      path += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      path += text[i];
    }
  }
  return path;
}

std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// One accepted connection.
class Connection {
 public:
  // Takes ownership of the socket. The send timeout, in milliseconds, keeps a client that stops
  // reading from blocking the answering thread, and with it the server's destructor, without end.
  explicit Connection(SOCKET socket) : socket_(socket) {
    const DWORD timeout = 5000;
    setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  }
  // Closing is also what ends a shortened body for the client, so Answer can simply return at any
  // point.
  ~Connection() { closesocket(socket_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The request's head (up to the blank line); nothing when the client went away or the server stops.
  std::optional<std::string> ReadHead(const ServedRequests& served) {
    std::string head;
    char buffer[4096];
    // The whole text is searched again after each read, because the blank line may arrive split
    // over two of them.
    while (head.find("\r\n\r\n") == std::string::npos) {
      if (served.Stopping() || head.size() > kMaxRequest) return std::nullopt;
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(socket_, &readable);
      // 20 ms: the longest a silent client delays the next look at the stop flag. Winsock ignores
      // the first argument of select.
      timeval wait{0, 20000};
      const int ready = select(0, &readable, nullptr, nullptr, &wait);
      if (ready < 0) return std::nullopt;
      if (ready == 0) continue;
      const int got = recv(socket_, buffer, sizeof buffer, 0);
      if (got <= 0) return std::nullopt;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    return head;
  }
  // Loops because send may take only part of the bytes; each call is offered at most 1 MiB, which
  // fits its int length. Returns false once the client is gone or the timeout has passed, and true
  // at once for an empty text.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const int sent =
          send(socket_, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)), 0);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

 private:
  SOCKET socket_;
};

}  // namespace

// One acceptor thread starts one answering thread per connection. All of them use `served` by
// reference, so the server's destructor joins them before the members go.
struct TestHttpServer::Impl {
  explicit Impl(ServedRequests& servedRequests) : served(servedRequests) {}

  ServedRequests& served;
  SOCKET listener = INVALID_SOCKET;
  std::thread acceptor;
  std::mutex mutex;
  // Added to under `mutex` by the acceptor; ended threads stay in the list until the destructor
  // joins them.
  std::list<std::thread> answering;

  void Accept();
  void Answer(SOCKET socket);
};

void TestHttpServer::Impl::Accept() {
  while (!served.Stopping()) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval wait{0, 20000};
    // A timeout and an error both lead back to the stop check, so accept is called only when a
    // client is waiting.
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
    const SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    const std::lock_guard lock(mutex);
    answering.emplace_back([this, client] { Answer(client); });
  }
}

// Runs on its own thread and owns the socket through `connection`. The request is recorded before
// any delay or error, so a test sees it even when it is refused. The checks then run in a fixed
// order and the first that applies answers: delay, failFirst, status, missing content, drip,
// wholeOnly, plain or ranged body, and last the cut or stalled one. So drip wins over stall and
// cutShort.
void TestHttpServer::Impl::Answer(SOCKET socket) {
  Connection connection(socket);
  const std::optional<std::string> head = connection.ReadHead(served);
  if (!head) return;

  // "GET target HTTP/1.1", then "Name: value" lines.
  const std::size_t lineEnd = head->find("\r\n");
  const std::string line = head->substr(0, lineEnd);
  const std::size_t firstSpace = line.find(' ');
  const std::size_t lastSpace = line.rfind(' ');
  if (firstSpace == std::string::npos || lastSpace <= firstSpace) return;
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the two characters "/a".
  const std::string target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  RecordedRequest record;
  // The query is cut off before decoding, so an escaped '?' stays part of the path. The result
  // must equal the path given to SetBehaviour.
  record.path = DecodePath(target.substr(0, target.find('?')));
  for (std::size_t at = lineEnd + 2; at < head->size();) {
    const std::size_t end = head->find("\r\n", at);
    const std::string header = head->substr(at, end - at);
    at = end + 2;
    const std::size_t colon = header.find(':');
    if (colon == std::string::npos) continue;
    // Names are lower-cased for the lookups below; of two headers with one name, the later value
    // stays.
    record.headers[LowerAscii(Trim(header.substr(0, colon)))] = Trim(header.substr(colon + 1));
  }
  if (const auto agent = record.headers.find("user-agent"); agent != record.headers.end()) {
    record.userAgent = agent->second;
  }
  // Path and range are copied out here because the record is moved away next.
  const std::string path = record.path;
  const std::string range = record.headers.count("range") != 0 ? record.headers.at("range") : "";

  const auto [behaviour, count] = served.Record(std::move(record));

  const auto answer = [&](int status, const std::string& type, std::string_view body,
                          const std::string& extra = {}) {
    const std::string headers =
        "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\nContent-Type: " + type +
        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n";
    if (connection.Send(headers)) connection.Send(body);
  };
  // For bodies sent in pieces or on purpose not completed. A length of ~0ull leaves Content-Length
  // out, as a chunked body needs.
  const auto headersOnly = [&](int status, const std::string& type, std::uint64_t length,
                               const std::string& extra = {}) {
    return connection.Send("HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
                           "\r\nContent-Type: " + type + "\r\n" +
                           (length == ~0ull ? "" : "Content-Length: " + std::to_string(length) + "\r\n") +
                           extra + "Connection: close\r\n\r\n");
  };

  if (!served.Wait(behaviour.delay)) return answer(503, "text/plain", "");
  if (count <= behaviour.failFirst) return answer(500, "text/plain", "");
  if (behaviour.status != 0) return answer(behaviour.status, "text/plain", "");
  std::optional<std::string> content = served.Content(path, behaviour);
  if (!content) return answer(404, "text/plain", "");
  if (behaviour.corrupt) {
    // Inverting all bits changes every byte and keeps the length: 0x41 becomes 0xBE.
    for (char& c : *content) c = static_cast<char>(~static_cast<unsigned char>(c));
  }
  const std::string type = ContentType(path);
  if (behaviour.drip.count() > 0) {
    if (!headersOnly(200, type, content->size())) return;
    for (const char byte : *content) {
      // The pause comes before each byte, the first included. A stop or a lost client leaves the
      // body shorter than announced.
      if (!served.Wait(behaviour.drip) || !connection.Send(std::string_view(&byte, 1))) return;
    }
    return;
  }
  // With cutFirst = 1, the first request is cut and the second is served normally, its Range
  // honoured.
  const bool cut = behaviour.cutShort || count <= behaviour.cutFirst;
  if (behaviour.wholeOnly && !behaviour.stall && !cut) {
    // The whole body in one chunk, whatever Range is asked, as a server that knows nothing of ranges answers.
    char size[32];
    // A chunk starts with its size in hexadecimal: 300 bytes give "12c".
    std::snprintf(size, sizeof size, "%zx\r\n", content->size());
    if (!headersOnly(200, type, ~0ull, "Transfer-Encoding: chunked\r\n")) return;
    // The first line end closes the chunk; the chunk of size 0 after it ends the body.
    if (connection.Send(size) && connection.Send(*content)) connection.Send("\r\n0\r\n\r\n");
    return;
  }
  if (!behaviour.stall && !cut) {
    // "bytes=N-": the part from N on; anything else, the whole body.
    if (range.starts_with("bytes=") && range.find(',') == std::string::npos) {
      // In "bytes=500-" the dash is at 9, so 9 - 6 = 3 characters are taken: "500". A range with
      // an end, such as "bytes=0-99", fails the test for a final dash and gets the whole body.
      const std::string first = range.substr(6, range.find('-') - 6);
      const std::optional<long long> start = ScanLeadingInt(first);
      if (start && *start >= 0 && range.ends_with("-")) {
        // A start equal to the size is refused too: no byte is left to send, as when a client
        // resumes a complete file.
        if (static_cast<std::size_t>(*start) >= content->size()) {
          return answer(416, "text/plain", "",
                        "Content-Range: bytes */" + std::to_string(content->size()) + "\r\n");
        }
        const std::string part = content->substr(static_cast<std::size_t>(*start));
        // The last position is inclusive: 1000 bytes asked for from 600 give 400 bytes and
        // "600-999/1000".
        return answer(206, type, part,
                      "Content-Range: bytes " + std::to_string(*start) + "-" +
                          std::to_string(content->size() - 1) + "/" + std::to_string(content->size()) +
                          "\r\n");
      }
    }
    return answer(200, type, *content);
  }
  // The full length is announced, half of the body is sent; then the connection closes or goes silent.
  if (!headersOnly(200, type, content->size())) return;
  // A body of 1001 bytes sends 500; a body of one byte sends none.
  if (content->size() >= 2) connection.Send(std::string_view(*content).substr(0, content->size() / 2));
  // Ends early when the server stops, so the destructor does not sit out the full hold.
  if (behaviour.stall) served.Wait(kLongestHold);
}

TestHttpServer::TestHttpServer(std::string root)
    : served_(std::make_unique<ServedRequests>(std::move(root))), impl_(std::make_unique<Impl>(*served_)) {
  WSADATA data;
  // Winsock counts these calls, so several servers can exist in one process, each undoing its own
  // in the destructor.
  WSAStartup(MAKEWORD(2, 2), &data);
  impl_->listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in `address` is zero, so bind picks a free one and getsockname reads it back.
  // Listening starts before the constructor returns, so a client can connect at once.
  int length = sizeof address;
  if (impl_->listener == INVALID_SOCKET ||
      bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      listen(impl_->listener, SOMAXCONN) != 0) {
    throw std::runtime_error("the test server cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->Accept(); });
}

// The order matters: the stop flag lets the loops and waits end, the acceptor is joined before its
// listener is closed, and Winsock is released only after the last answer has closed its socket.
TestHttpServer::~TestHttpServer() {
  served_->Stop();
  impl_->acceptor.join();
  closesocket(impl_->listener);
  // No new answer starts once the acceptor has ended.
  for (std::thread& answer : impl_->answering) answer.join();
  WSACleanup();
}

}  // namespace ovl::test
