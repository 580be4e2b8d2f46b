#include "records/server_list.h"

#include "base/log.h"
#include "base/paths.h"
#include "records/profile_file.h"

namespace ovl {

std::vector<std::string> LoadServerList(const std::string& softwareDir, std::uint32_t seed) {
  CrtRandom random(seed);
  const std::string path = softwareDir + kServerListFile;
  std::vector<std::string> read;
  for (int n = 0; n < kMaxServers; ++n) {
    std::string url = GetProfileString(path, "Liste des URLs d'update", "URL" + std::to_string(n));
    if (url.empty()) break;
    read.push_back(std::move(url));
  }
  OVL_LOG(std::to_string(read.size()) + " server(s) in " + path);

  // Each URL in file order goes to the first free slot that a draw hits: a random permutation.
  std::vector<std::string> servers(read.size());
  for (std::string& url : read) {
    std::size_t slot;
    do {
      slot = static_cast<std::size_t>(random.Next()) % servers.size();
    } while (!servers[slot].empty());
    servers[slot] = std::move(url);
  }
  return servers;
}

}  // namespace ovl
