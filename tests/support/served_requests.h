// What the two test servers (cpp-httplib on Linux, Winsock on Windows) share: the tree they serve, the
// behaviour set for each path, and the record of the requests they were sent.
#pragma once

#include "tests/support/test_http_server.h"

#include <atomic>
#include <optional>

namespace ovl::test {

class ServedRequests {
 public:
  explicit ServedRequests(std::string root) : root_(std::move(root)) {}

  void SetRoot(const std::string& root);
  void SetBehaviour(const std::string& path, Behaviour behaviour);
  std::vector<RecordedRequest> Requests() const;
  int CountRequests(const std::string& path) const;
  void ClearRequests();

  struct Asked {
    Behaviour behaviour;
    int count = 0;  // requests of this path, this one included, since its behaviour was set
  };
  // Records a request and says how to answer it.
  Asked Record(RecordedRequest request);
  // The body of a path served normally; nothing when there is none (404).
  std::optional<std::string> Content(const std::string& path, const Behaviour& behaviour) const;

  // Sleeps for `duration` unless the server stops first; false when it stops.
  bool Wait(std::chrono::milliseconds duration) const;
  void Stop() { stopping_ = true; }
  bool Stopping() const { return stopping_; }

 private:
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::string root_;
  std::map<std::string, Behaviour> behaviours_;
  std::map<std::string, int> seen_;
  std::vector<RecordedRequest> requests_;
};

const char* ContentType(const std::string& path);

}  // namespace ovl::test
