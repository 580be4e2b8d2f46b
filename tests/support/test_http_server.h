// A real HTTP server on 127.0.0.1 for tests: serves a folder tree, answers "listfiles.php" from it, and can
// delay, stall, cut a body short, corrupt it or answer an error status; it records every request.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ovl::test {

struct RecordedRequest {
  std::string path;
  std::string userAgent;
  std::map<std::string, std::string> headers;  // names lower-cased
};

// What the server does with the requests of one path.
struct Behaviour {
  int status = 0;                      // answer this status with an empty body (0: serve normally)
  int failFirst = 0;                   // the first N requests get status 500, later ones are served
                                       // (counted from SetBehaviour)
  std::chrono::milliseconds delay{0};  // wait before answering
  bool stall = false;                  // send the headers and part of the body, then nothing
  bool cutShort = false;               // announce the full length, send half, close
  int cutFirst = 0;                    // the first N requests are cut short; later ones are served, a Range
                                       // request with the part asked for (counted from SetBehaviour)
  bool wholeOnly = false;              // the whole body with status 200 whatever Range is asked
  bool corrupt = false;                // send the same length with other bytes
  std::chrono::milliseconds drip{0};   // send the body one byte at a time, this long apart
  std::string body;                    // when not empty, served instead of the file
};

class ServedRequests;

class TestHttpServer {
 public:
  // Serves `root` (may be empty: every path is then 404 unless given a body). Listens on a free port.
  explicit TestHttpServer(std::string root = {});
  ~TestHttpServer();  // stops, also releasing stalled answers
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // "http://127.0.0.1:PORT"
  std::string BaseUrl() const;
  int Port() const { return port_; }
  void SetRoot(const std::string& root);

  // Path as requested, e.g. "/versions.txt" or "/soft/OVLUpdate.exe".
  void SetBehaviour(const std::string& path, Behaviour behaviour);

  std::vector<RecordedRequest> Requests() const;
  int CountRequests(const std::string& path) const;
  void ClearRequests();

 private:
  // Declared first, so that it outlives the threads of `impl_` that answer from it.
  std::unique_ptr<ServedRequests> served_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// "<li>name | size || crc</li>" lines for the regular files of `folder` (not listfiles.php, not hidden),
// in name order, the checksum written as lower-case hexadecimal without leading zeros (zlib's crc32).
std::string MakeListing(const std::string& folder);

}  // namespace ovl::test
