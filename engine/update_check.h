// The update check: a server's manifest compared with the local version record, and, when the installation
// trusts a publisher's key, the signed index that must vouch for that manifest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/timing.h"
#include "net/http_client.h"
#include "records/manifest.h"
#include "records/signed_index.h"

namespace ovl {

// What the installation trusts. Without keys the check is the unsigned one, request for request.
struct IndexTrust {
  std::vector<PublicKey> keys;
  std::uint64_t lastPublication = 0;  // an index with a smaller publication number is refused (rollback)
};

// Why the installation's own signing state stops the check before any server is asked, or the update once
// an index was accepted: going on would silently drop a protection the installation has had.
enum class SigningFault {
  kRecordUnreadable,  // the last accepted publication's record is there but does not read
  kRecordUnwritable,  // an accepted publication could not be recorded
  kNoReadableKey,     // a signed installation (a record, or key entries) with no key that reads
};

// What a server offers: its records, and which of them are newer than the installed ones.
struct Offer {
  std::string serverUrl;
  VersionRecord software;
  VersionRecord radioList;
  bool softwareNewer = false;
  bool radioListNewer = false;
  // The versions the local record gives (empty where it has none), to say what is installed.
  std::string installedSoftware;
  std::string installedRadioList;
  // Set when the installation trusts a key: the server's index, signed by a trusted key, unexpired, not
  // older than the last one accepted, and binding the exact bytes of the manifest above. The run installs
  // only what it names, with its sizes and SHA-256. Unset without a trusted key.
  std::optional<SignedIndex> index;

  bool AnythingNew() const { return softwareNewer || radioListNewer; }
};

// Reads the server's manifest (2 s + 2 per attempt, two attempts) and compares its dates with those of
// softwareDir + "versions.txt". With trusted keys, the server's index_signe.txt is fetched as well, under the
// same rule, and must be accepted (see Offer::index). Nothing when the manifest or the index could not be had
// or accepted; the log says why.
std::optional<Offer> CheckServer(const std::string& softwareDir, const std::string& serverUrl,
                                 const ServerAccess& access, const IndexTrust& trust = {});

struct ServerChoice {
  std::optional<Offer> offer;  // of the first server accepted
  // Servers that answered but were refused for their signed index (missing, unsigned by a trusted key,
  // malformed, expired, older than the last accepted, or not binding their manifest).
  int indexRefusals = 0;
  bool stopped = false;  // the user stopped the check: nothing was chosen
};

// Stops a check from another thread: no further server is asked, and the fetch under way ends at its
// transfer's next progress callback (about a second at most) instead of at its time limit.
class CheckStop {
 public:
  void Stop() { stopped_ = true; }
  bool Stopped() const { return stopped_; }
  // What the check's fetches watch: set, they give up at once.
  const net::CancelFlag& Flag() const { return stopped_; }

 private:
  net::CancelFlag stopped_{false};
};
// What a check tells whoever follows it, and what it obeys. Both may be left empty.
struct CheckHooks {
  // The server about to be asked, on the check's thread.
  std::function<void(const std::string& serverUrl)> onAsking;
  std::shared_ptr<CheckStop> stop;
};

// Asks `servers` in their order until one is accepted, or until `hooks.stop` stops the check.
ServerChoice ChooseServer(const std::vector<std::string>& servers, const std::string& softwareDir,
                          const ServerAccess& access, const IndexTrust& trust, const CheckHooks& hooks = {});

}  // namespace ovl
