// Another program's HTTP server (php -S, python3 -m http.server) run by a test on 127.0.0.1 and stopped
// with it; and the tree server of this project, run in the test process.
#pragma once

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/tree_server.h"

namespace ovl::test {

// A port of 127.0.0.1 that was free a moment ago.
int FreePort();

class BackgroundServer {
 public:
  // Starts `program` (looked up in PATH) with `args`, output discarded, and waits until 127.0.0.1:`port`
  // answers HTTP. Started() is false when the program cannot be started or never answered.
  BackgroundServer(const std::string& program, const std::vector<std::string>& args, int port);
  ~BackgroundServer();  // SIGTERM, then SIGKILL if it lingers
  BackgroundServer(const BackgroundServer&) = delete;
  BackgroundServer& operator=(const BackgroundServer&) = delete;

  bool Started() const { return started_; }

 private:
  int pid_ = -1;
  bool started_ = false;
};

// ovlupdate-server's tree server on 127.0.0.1, a free port, in a thread of the test.
class InProcessTreeServer {
 public:
  explicit InProcessTreeServer(const std::string& root);
  ~InProcessTreeServer();
  InProcessTreeServer(const InProcessTreeServer&) = delete;
  InProcessTreeServer& operator=(const InProcessTreeServer&) = delete;

  int Port() const { return port_; }
  // Stops the server, then gives its request log.
  std::string StopAndLog();

 private:
  std::ostringstream log_;
  server::TreeServer server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace ovl::test
