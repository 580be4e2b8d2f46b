/*
 * Runs HTTP servers for tests and ends them together with the object that started them.
 * BackgroundServer spawns a program, polls its port until it answers, and stops and reaps it in
 * the destructor; the port passed to it must be the one its arguments name. InProcessTreeServer
 * binds first, then runs the server on a thread that is joined before the log is read.
 */
#include "tests/server/background_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "tests/support/run_program.h"

namespace ovl::test {
namespace {

using Clock = std::chrono::steady_clock;

// Any HTTP response counts, even an error status; only a failed exchange gives false.
bool Answers(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(0, 200'000);
  return static_cast<bool>(client.Head("/"));
}

}  // namespace

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  // The port stays 0, so bind() lets the system pick a free one and getsockname() tells which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

BackgroundServer::BackgroundServer(const std::string& program, const std::vector<std::string>& args,
                                   int port) {
  const pid_t pid = SpawnQuietly(program, args);
  if (pid < 0) return;
  pid_ = pid;
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < deadline) {
    if (Answers(port)) {
      started_ = true;
      return;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // it ended: a missing program exits 127
      // The child has been reaped, so its number may be reused; -1 keeps the destructor from
      // signalling a stranger.
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

BackgroundServer::~BackgroundServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  // 0 means still running; both the pid and an error end the loop.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

InProcessTreeServer::InProcessTreeServer(const std::string& root) : server_(root, log_) {
  const auto port = server_.Bind("127.0.0.1", 0);
  if (!port) throw std::runtime_error("the tree server cannot bind to 127.0.0.1");
  port_ = *port;
  thread_ = std::thread([this] { server_.Run(); });
}

InProcessTreeServer::~InProcessTreeServer() {
  StopAndLog();
}

std::string InProcessTreeServer::StopAndLog() {
  server_.Stop();
  // Joined first, because the server's thread may still write to log_. joinable() lets the
  // destructor repeat the call.
  if (thread_.joinable()) thread_.join();
  return log_.str();
}

}  // namespace ovl::test
