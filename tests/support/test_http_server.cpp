/*
 * An HTTP server on the loopback address that serves files from a folder and can be told, path by
 * path, to misbehave. The library calls Handle for each GET request; Handle records the request,
 * copies the path's behaviour and then answers by it, with the body from Content. The tests'
 * thread and the handlers share the root, behaviours, counts and requests under one mutex, which
 * is held only for short copies and never while waiting or sending. Waits and held answers watch
 * the `stopping` flag, so that the destructor isn't kept waiting for them.
 */
#include "tests/support/test_http_server.h"

#include "base/text_utils.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>

namespace ovl::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A stalled answer is held at most this long, so that a forgotten one cannot keep a thread forever.
constexpr std::chrono::seconds kLongestHold{20};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* ContentType(const std::string& path) {
  const bool text = path.ends_with(".txt") || path.ends_with(".php") || path.ends_with(".htm");
  return text ? "text/plain" : "application/octet-stream";
}

}  // namespace

// The state that the handlers, the listening thread and the tests' calls share. The handlers use
// it through a plain pointer, so it must live until the thread is joined.
struct TestHttpServer::Impl {
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> stopping{false};
  // Set when listening ends, whatever the reason, so that the constructor doesn't wait forever for
  // a server that failed to start.
  std::atomic<bool> listenEnded{false};

  mutable std::mutex mutex;
  std::string root;
  std::map<std::string, Behaviour> behaviours;
  std::map<std::string, int> seen;  // requests per path, for failFirst
  std::vector<RecordedRequest> requests;

  // Sleeps for `duration` unless the server stops first; false when it stops.
  bool Wait(std::chrono::milliseconds duration) const {
    // Slept in steps of 5 ms, so that a stop is noticed soon even during a long delay. A zero
    // duration returns at once.
    const auto until = Clock::now() + duration;
    while (Clock::now() < until) {
      if (stopping) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stopping;
  }

  void Handle(const httplib::Request& request, httplib::Response& response);
  // The body of a path served normally; nothing when there is none (404).
  std::optional<std::string> Content(const std::string& path, const Behaviour& behaviour) const;
};

std::optional<std::string> TestHttpServer::Impl::Content(const std::string& path,
                                                         const Behaviour& behaviour) const {
  // A body set for the path goes before the files; an empty one counts as not set.
  if (!behaviour.body.empty()) return behaviour.body;
  std::string base;
  {
    const std::lock_guard lock(mutex);
    // Copied under the lock, so that the slower file access below runs without it and SetRoot can
    // change the root meanwhile.
    base = root;
  }
  if (base.empty() || path.empty() || path[0] != '/' || path.find("..") != std::string::npos) {
    return std::nullopt;
  }
  // The leading '/' must go: joining an absolute path with fs::path would replace the base instead
  // of extending it.
  const fs::path file = fs::path(base) / path.substr(1);
  // Not read from disk: a request for this name gets a listing of the folder it lies in, made anew
  // each time.
  if (file.filename() == "listfiles.php") {
    if (!fs::is_directory(file.parent_path())) return std::nullopt;
    return MakeListing(file.parent_path().string());
  }
  if (!fs::is_regular_file(file)) return std::nullopt;
  return ReadFile(file);
}

// Applies the behaviour in a fixed order: delay, failures of the first requests, fixed status,
// missing content, corruption, and then the way the body is sent. The first step that answers ends
// the handling, so a fixed status hides any body, and a drip goes before a cut or a stall.
void TestHttpServer::Impl::Handle(const httplib::Request& request, httplib::Response& response) {
  RecordedRequest record;
  record.path = request.path;
  record.userAgent = request.get_header_value("User-Agent");
  // Names are stored in lower case, so tests can look them up in one spelling; of a header sent
  // twice, one value is kept.
  for (const auto& [name, value] : request.headers) record.headers[LowerAscii(name)] = value;

  Behaviour behaviour;
  int count = 0;
  {
    const std::lock_guard lock(mutex);
    // Recorded before the delay, so that a test can see a request whose answer is still being
    // held.
    requests.push_back(std::move(record));
    // The count is taken in the same lock as the record: requests for one path arriving together
    // each get their own number.
    count = ++seen[request.path];
    if (const auto found = behaviours.find(request.path); found != behaviours.end())
      behaviour = found->second;
  }

  if (!Wait(behaviour.delay)) {
    response.status = 503;
    return;
  }
  // With failFirst = 2, requests 1 and 2 get status 500 and request 3 goes on to the steps below.
  if (count <= behaviour.failFirst) {
    response.status = 500;
    return;
  }
  if (behaviour.status != 0) {
    response.status = behaviour.status;
    return;
  }
  std::optional<std::string> content = Content(request.path, behaviour);
  if (!content) {
    response.status = 404;
    return;
  }
  if (behaviour.corrupt) {
    // Flips every bit, so each byte differs from the true one while the length stays right: 0x41
    // becomes 0xBE.
    for (char& c : *content) c = static_cast<char>(~static_cast<unsigned char>(c));
  }
  const char* type = ContentType(request.path);
  if (behaviour.drip.count() > 0) {
    // The provider runs after Handle has returned, so the body is held by a shared pointer that
    // the lambda copies.
    auto body = std::make_shared<std::string>(std::move(*content));
    const auto drip = behaviour.drip;
    response.set_content_provider(
        body->size(), type, [this, body, drip](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          // One byte per call, each after the pause: 10 bytes at 20 ms take at least 200 ms.
          // Returning false breaks off the answer when the server stops.
          if (!Wait(drip)) return false;
          return sink.write(body->data() + offset, 1);
        });
    return;
  }
  // cutShort cuts each answer, cutFirst only those up to that count; a later request gets the
  // whole body.
  const bool cut = behaviour.cutShort || count <= behaviour.cutFirst;
  if (behaviour.wholeOnly && !behaviour.stall && !cut) {
    // Status 200 set here is kept, and a body without a length is never cut into the part asked for: the
    // whole body, as a server that knows nothing of ranges answers.
    response.status = 200;
    auto body = std::make_shared<std::string>(std::move(*content));
    response.set_chunked_content_provider(type, [body](std::size_t, httplib::DataSink& sink) {
      sink.write(body->data(), body->size());
      sink.done();
      return true;
    });
    return;
  }
  if (!behaviour.stall && !cut) {
    response.set_content(std::move(*content), type);
    return;
  }
  // The full length is announced, half of the body is sent; then the connection closes or goes silent.
  auto body = std::make_shared<std::string>(std::move(*content));
  const bool stall = behaviour.stall;
  response.set_content_provider(
      body->size(), type, [this, body, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        // A body of 10 bytes sends 5, a body of 1 byte none. Half is sent only from offset 0, so a
        // request for a later part gets no bytes at all.
        if (offset == 0 && body->size() >= 2) sink.write(body->data(), body->size() / 2);
        if (stall) {
          const auto until = Clock::now() + kLongestHold;
          while (!stopping && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }
        // False tells the library that the answer failed, so it closes the connection short of the
        // announced length.
        return false;
      });
}

TestHttpServer::TestHttpServer(std::string root) : impl_(std::make_unique<Impl>()) {
  impl_->root = std::move(root);
  // One request per connection: an idle kept-alive connection would hold up the server's stop.
  impl_->server.set_keep_alive_max_count(1);
  impl_->server.Get(".*", [impl = impl_.get()](const httplib::Request& request, httplib::Response& response) {
    impl->Handle(request, response);
  });
  // Binding comes before the thread starts, so the port that the system chose is known once the
  // constructor returns.
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server cannot bind to 127.0.0.1");
  impl_->thread = std::thread([impl = impl_.get()] {
    impl->server.listen_after_bind();
    impl->listenEnded = true;
  });
  // stop() does nothing before the server runs: wait for it, so that the destructor always ends it.
  while (!impl_->server.is_running() && !impl_->listenEnded) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TestHttpServer::~TestHttpServer() {
  // Set before stop(): handlers in a delay, a drip or a stall let go, and the listening thread can
  // end and be joined.
  impl_->stopping = true;
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string TestHttpServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void TestHttpServer::SetRoot(const std::string& root) {
  const std::lock_guard lock(impl_->mutex);
  impl_->root = root;
}

void TestHttpServer::SetBehaviour(const std::string& path, Behaviour behaviour) {
  const std::lock_guard lock(impl_->mutex);
  impl_->behaviours[path] = std::move(behaviour);
  // The count starts again, so failFirst and cutFirst apply to the next requests, even on a path
  // already asked for.
  impl_->seen[path] = 0;
}

std::vector<RecordedRequest> TestHttpServer::Requests() const {
  const std::lock_guard lock(impl_->mutex);
  // Returns a copy made under the lock; requests that come later don't show in it.
  return impl_->requests;
}

int TestHttpServer::CountRequests(const std::string& path) const {
  const std::lock_guard lock(impl_->mutex);
  return static_cast<int>(
      std::count_if(impl_->requests.begin(), impl_->requests.end(),
                    [&](const RecordedRequest& request) { return request.path == path; }));
}

// Forgets the records only: the counts behind failFirst and cutFirst go on, and SetBehaviour is
// what resets them.
void TestHttpServer::ClearRequests() {
  const std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace ovl::test
