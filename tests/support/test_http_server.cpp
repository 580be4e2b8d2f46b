#include "tests/support/test_http_server.h"

#include "tests/support/served_requests.h"

#include "base/text_utils.h"

#include <httplib.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace ovl::test {
namespace {

using Clock = std::chrono::steady_clock;

// A stalled answer is held at most this long, so that a forgotten one cannot keep a thread forever.
constexpr std::chrono::seconds kLongestHold{20};

}  // namespace

struct TestHttpServer::Impl {
  explicit Impl(ServedRequests& servedRequests) : served(servedRequests) {}

  ServedRequests& served;
  httplib::Server server;
  std::thread thread;
  // Set when listening ends, whatever the reason, so that the constructor doesn't wait forever for
  // a server that failed to start.
  std::atomic<bool> listenEnded{false};

  void Handle(const httplib::Request& request, httplib::Response& response);
};

void TestHttpServer::Impl::Handle(const httplib::Request& request, httplib::Response& response) {
  RecordedRequest record;
  record.path = request.path;
  record.userAgent = request.get_header_value("User-Agent");
  for (const auto& [name, value] : request.headers) record.headers[LowerAscii(name)] = value;
  const auto [behaviour, count] = served.Record(std::move(record));

  if (!served.Wait(behaviour.delay)) {
    response.status = 503;
    return;
  }
  if (count <= behaviour.failFirst) {
    response.status = 500;
    return;
  }
  if (behaviour.status != 0) {
    response.status = behaviour.status;
    return;
  }
  std::optional<std::string> content = served.Content(request.path, behaviour);
  if (!content) {
    response.status = 404;
    return;
  }
  if (behaviour.corrupt) {
    for (char& c : *content) c = static_cast<char>(~static_cast<unsigned char>(c));
  }
  const char* type = ContentType(request.path);
  if (behaviour.drip.count() > 0) {
    auto body = std::make_shared<std::string>(std::move(*content));
    const auto drip = behaviour.drip;
    response.set_content_provider(
        body->size(), type, [this, body, drip](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (!served.Wait(drip)) return false;
          return sink.write(body->data() + offset, 1);
        });
    return;
  }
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
        if (offset == 0 && body->size() >= 2) sink.write(body->data(), body->size() / 2);
        if (stall) {
          const auto until = Clock::now() + kLongestHold;
          while (!served.Stopping() && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }
        return false;
      });
}

TestHttpServer::TestHttpServer(std::string root)
    : served_(std::make_unique<ServedRequests>(std::move(root))), impl_(std::make_unique<Impl>(*served_)) {
  // One request per connection: an idle kept-alive connection would hold up the server's stop.
  impl_->server.set_keep_alive_max_count(1);
  impl_->server.Get(".*", [impl = impl_.get()](const httplib::Request& request, httplib::Response& response) {
    impl->Handle(request, response);
  });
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
  served_->Stop();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace ovl::test
