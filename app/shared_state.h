// The process-wide values of the update manager, passed by reference to every layer that needs them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ovl {

// Version, date and comment of one updatable item, as a manifest or the local version file gives them.
struct VersionRecord {
  std::string version;
  std::string date;
  std::string comment;
};

// Time limits of the network steps. The defaults are the product's; tests shorten them.
struct Timing {
  // A page fetch of `seconds` waits (seconds + extra) for each of its two attempts.
  std::chrono::milliseconds attemptExtra{2000};
  // One second of a caller's time limit (manifest: 2 s, listing: 10 s).
  std::chrono::milliseconds second{1000};
  // A file transfer that receives no byte for this long has failed.
  std::chrono::milliseconds transferStall{30000};

  std::chrono::milliseconds AttemptLimit(int seconds) const { return seconds * second + attemptExtra; }
};

inline constexpr int kMaxServers = 10;
inline constexpr const char* kSoftwareVersion = "2.1";

struct SharedState {
  bool silentMode = false;
  std::string softwareDir;  // ends with '/'
  std::string htmlDir;      // ends with '/'
  bool skinEnabled = false;
  int skinColour = 0;
  bool listenButton = false;
  std::int64_t lastUpdateTime = 0;
  std::string userAgent;  // "OVLUpdate/<version> (<system>)\r\n"
  std::array<std::string, kMaxServers> serverUrls;
  int serverCount = 0;
  int currentServer = 0;
  bool softwareUpdateAvailable = false;
  bool radioListUpdateAvailable = false;
  VersionRecord remoteSoftware;
  VersionRecord remoteRadioList;
  std::string fetchUrl;   // last page fetched at start-up
  std::string fetchText;  // its text, each line followed by CR LF
  Timing timing;
  // Fixes the order of the servers (tests); the current time seeds the shuffle otherwise.
  std::optional<std::uint32_t> shuffleSeed;

  // The user agent as sent on the wire: without its trailing CR LF.
  std::string AgentHeader() const { return userAgent.substr(0, userAgent.find("\r\n")); }
  const std::string& ServerUrl() const { return serverUrls[currentServer]; }
};

}  // namespace ovl
