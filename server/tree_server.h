// `ovlupdate-server serve`: an HTTP server for an update tree. It serves the files under its root and
// answers every ".../listfiles.php" from the folder's current files, so that nothing needs publishing.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace ovl::server {

// Where a request path (decoded, beginning with "/") leads inside the tree at `root` (canonical), links
// followed; nothing when it holds a ".." part or a zero byte, or leads out of the tree.
std::optional<std::filesystem::path> ResolveInTree(const std::filesystem::path& root,
                                                   std::string_view requestPath);

class TreeServer {
 public:
  // Serves the folder `root`, which must exist. Each request is logged as one line on `log`.
  TreeServer(const std::string& root, std::ostream& log);
  ~TreeServer();
  TreeServer(const TreeServer&) = delete;
  TreeServer& operator=(const TreeServer&) = delete;

  // Binds to `address` and `port` (0: a free port). The port bound, or nothing when it cannot bind.
  std::optional<int> Bind(const std::string& address, int port);
  // Answers requests until Stop is called. Call once, after a successful Bind.
  void Run();
  // From any thread, also before Run has begun: Run returns (or does not start) and open connections end.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ovl::server
