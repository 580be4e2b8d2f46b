#include "records/server_list.h"

#include <string>
#include <vector>

#include "base/log.h"
#include "base/paths.h"
#include "platform/process.h"
#include "records/profile_file.h"

namespace ovl {

bool LoadServerList(SharedState& state, std::uint32_t seed) {
  CrtRandom random(seed);
  const std::string path = state.softwareDir + kServerListFile;
  std::vector<std::string> read;
  for (int n = 0; n < kMaxServers; ++n) {
    std::string url = GetProfileString(path, "Liste des URLs d'update", "URL" + std::to_string(n));
    if (url.empty()) break;
    read.push_back(std::move(url));
  }
  state.serverCount = static_cast<int>(read.size());
  OVL_LOG(std::to_string(read.size()) + " server(s) in " + path);
  if (read.empty()) return false;

  // Each URL in file order goes to the first free slot that a draw hits: a random permutation.
  for (std::string& url : read) {
    int slot;
    do {
      slot = random.Next() % state.serverCount;
    } while (!state.serverUrls[slot].empty());
    state.serverUrls[slot] = std::move(url);
  }
  return true;
}

bool LoadServerList(SharedState& state) {
  return LoadServerList(state, static_cast<std::uint32_t>(platform::Now()));
}

}  // namespace ovl
