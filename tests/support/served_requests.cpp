/*
 * Holds what a test sets and what clients asked behind one mutex, since server threads and the
 * test's thread use it at the same time. A server thread calls Record first, which returns a copy
 * of the path's behaviour and the request's number, then Content with that behaviour to find the
 * body. Wait, which needs no lock, sleeps in short steps so that Stop cuts it short.
 */
#include "tests/support/served_requests.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

const char* ContentType(const std::string& path) {
  const bool text = path.ends_with(".txt") || path.ends_with(".php") || path.ends_with(".htm");
  return text ? "text/plain" : "application/octet-stream";
}

void ServedRequests::SetRoot(const std::string& root) {
  const std::lock_guard lock(mutex_);
  root_ = root;
}

void ServedRequests::SetBehaviour(const std::string& path, Behaviour behaviour) {
  const std::lock_guard lock(mutex_);
  behaviours_[path] = std::move(behaviour);
  // Counting restarts under the same lock, so Record never pairs the new behaviour with the old
  // count.
  seen_[path] = 0;
}

std::vector<RecordedRequest> ServedRequests::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

int ServedRequests::CountRequests(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(requests_.begin(), requests_.end(),
                    [&](const RecordedRequest& request) { return request.path == path; }));
}

// Empties the log only: seen_ keeps counting, so a failFirst or cutFirst already used up does not
// start again.
void ServedRequests::ClearRequests() {
  const std::lock_guard lock(mutex_);
  requests_.clear();
}

ServedRequests::Asked ServedRequests::Record(RecordedRequest request) {
  const std::lock_guard lock(mutex_);
  Asked asked;
  asked.count = ++seen_[request.path];
  if (const auto found = behaviours_.find(request.path); found != behaviours_.end()) {
    asked.behaviour = found->second;
  }
  // Moved last, because the path is still the key of both lookups above.
  requests_.push_back(std::move(request));
  return asked;
}

std::optional<std::string> ServedRequests::Content(const std::string& path,
                                                   const Behaviour& behaviour) const {
  if (!behaviour.body.empty()) return behaviour.body;
  std::string base;
  {
    // Only the copy of the root is made under the lock; disk reads then hold up no other request.
    const std::lock_guard lock(mutex_);
    base = root_;
  }
  if (base.empty() || path.empty() || path[0] != '/' || path.find("..") != std::string::npos) {
    return std::nullopt;
  }
  // The leading '/' is dropped because joining an absolute path would discard the base.
  const fs::path file = fs::path(base) / path.substr(1);
  // The listing is made from the folder, so no such file needs to exist there.
  if (file.filename() == "listfiles.php") {
    if (!fs::is_directory(file.parent_path())) return std::nullopt;
    return MakeListing(file.parent_path().string());
  }
  if (!fs::is_regular_file(file)) return std::nullopt;
  return ReadFile(file);
}

bool ServedRequests::Wait(std::chrono::milliseconds duration) const {
  const auto until = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !stopping_;
}

// The calls that only reach the record are the same for both servers.

std::string TestHttpServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void TestHttpServer::SetRoot(const std::string& root) {
  served_->SetRoot(root);
}

void TestHttpServer::SetBehaviour(const std::string& path, Behaviour behaviour) {
  served_->SetBehaviour(path, std::move(behaviour));
}

std::vector<RecordedRequest> TestHttpServer::Requests() const {
  return served_->Requests();
}

int TestHttpServer::CountRequests(const std::string& path) const {
  return served_->CountRequests(path);
}

void TestHttpServer::ClearRequests() {
  served_->ClearRequests();
}

}  // namespace ovl::test
