// ovlupdate-server: publishes and serves the update trees that the update manager reads.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "base/version.h"
#include "records/signed_index.h"
#include "server/publish.h"
#include "server/secret_key_file.h"
#include "server/tree_server.h"
#include "server/tree_verify.h"

namespace {

constexpr int kExitOk = 0;
// A command line mistake gives 2 and a failed operation gives 1, so that a calling script can tell
// them apart.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kDefaultPort = 8080;
constexpr const char* kDefaultAddress = "127.0.0.1";

constexpr const char* kUsage =
    "Usage :\n"
    "  ovlupdate-server publish RACINE [DOSSIER...] [--sign CLE_SECRETE]... [--expires JOURS | --no-expiry]\n"
    "      Vérifie RACINE/versions.txt et écrit un listfiles.php statique dans liste_radio/,\n"
    "      liste_radio/logo/, soft/ et chaque DOSSIER nommé (relatif à RACINE). Avec --sign, écrit\n"
    "      aussi RACINE/index_signe.txt signé par chaque CLE_SECRETE, qui expire dans JOURS jours\n"
    "      (90 par défaut ; --no-expiry : jamais, ce qui laisse un miroir figer les installations).\n"
    "  ovlupdate-server keygen CLE_SECRETE\n"
    "      Crée une nouvelle clé secrète (mode 0600, jamais remplacée) et affiche la ligne Cle0=\n"
    "      de sa clé publique, pour la section [Cles publiques] de URLs_update.txt.\n"
    "  ovlupdate-server keygen --public CLE_SECRETE\n"
    "      Affiche de nouveau la ligne Cle0= de la clé publique d'une clé secrète existante.\n"
    "  ovlupdate-server verify RACINE --key CLE_PUBLIQUE [--key CLE_PUBLIQUE]...\n"
    "      Vérifie RACINE comme le programme de mise à jour qui fait confiance à ces clés :\n"
    "      signature, expiration, versions.txt et chaque fichier servi (statut 0 si conforme).\n"
    "      CLE_PUBLIQUE : la clé en base64, ou la ligne Cle0=... telle que keygen l'affiche.\n"
    "  ovlupdate-server serve RACINE [--port N] [--bind ADRESSE]\n"
    "      Sert l'arborescence RACINE en HTTP (127.0.0.1:8080 par défaut ; --port 0 choisit un port\n"
    "      libre) et répond à chaque .../listfiles.php d'après le contenu actuel du dossier.\n"
    "  ovlupdate-server --help | --version\n";

std::atomic<bool> stopSignalled{false};
// A signal handler may touch an atomic only if it is lock-free; a lock held by the interrupted
// thread would hang it.
static_assert(std::atomic<bool>::is_always_lock_free);

// Does nothing but raise the flag, because very little is allowed inside a signal handler. Serve
// polls the flag and does the actual stopping.
extern "C" void OnStopSignal(int) {
  stopSignalled = true;
}

// One line, so that the mistake is not lost above the whole usage text.
int UsageError(const std::string& message) {
  std::cerr << "ovlupdate-server : " << message << " (aide : ovlupdate-server --help)\n";
  return kExitUsage;
}

// A public key as given on the command line: bare, or as the line "CleN=..." that keygen prints and
// URLs_update.txt holds.
std::optional<ovl::PublicKey> ParseKeyArgument(std::string_view text) {
  // The prefix is five characters, one digit included, and something must follow it. A bare key
  // cannot be mistaken for it: its single '=' is at the end, not at index 4.
  if (text.size() > 5 && text.starts_with("Cle") && text[3] >= '0' && text[3] <= '9' && text[4] == '=') {
    text.remove_prefix(5);
  }
  return ovl::ParsePublicKey(text);
}

// Shared by both forms of keygen. The key line alone goes to standard output and messages go to
// standard error, so the output can be redirected straight into a file.
int PrintPublicLine(const ovl::SecretKey& key) {
  const std::optional<ovl::PublicKey> publicKey = ovl::PublicKeyOf(key);
  if (!publicKey) {
    std::cerr << "erreur : échec du calcul de la clé publique (libcrypto)\n";
    return kExitFailed;
  }
  std::cout << "Cle0=" << ovl::FormatPublicKey(*publicKey) << std::endl;
  return kExitOk;
}

std::optional<int> ParsePort(const std::string& text) {
  // With digits only and at most five of them, std::stoi can neither throw nor overflow: the
  // largest value it sees is 99999, which the next test refuses. 0 passes, and asks for a free
  // port.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int port = std::stoi(text);
  if (port > 65535) return std::nullopt;
  return port;
}

std::string UrlHost(const std::string& address) {
  // An IPv6 address needs brackets in a URL, or its colons would run into the port's: "::1"
  // becomes "[::1]".
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  // The overload with an error code does not throw: a path that is missing or cannot be examined
  // counts as no folder.
  return std::filesystem::is_directory(path, error);
}

int Serve(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError("serve : RACINE manquante");
  const std::string& root = args[0];
  int port = kDefaultPort;
  std::string address = kDefaultAddress;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // An option given last, without its value, falls through to the "argument inattendu" error
    // below. When an option is repeated, the last value wins.
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--port" && hasValue) {
      const std::optional<int> parsed = ParsePort(args[++i]);
      if (!parsed) return UsageError("port invalide : " + args[i]);
      port = *parsed;
    } else if (args[i] == "--bind" && hasValue) {
      address = args[++i];
    } else {
      return UsageError("argument inattendu : " + args[i]);
    }
  }
  if (!IsFolder(root)) {
    std::cerr << "ovlupdate-server : " << root << " : dossier introuvable\n";
    return kExitFailed;
  }

  ovl::server::TreeServer server(root, std::cout);
  // Bind returns the port actually taken, which differs from the one asked for when that is 0; the
  // ready line below prints this one.
  const std::optional<int> bound = server.Bind(address, port);
  if (!bound) {
    std::cerr << "ovlupdate-server : impossible d'écouter sur " << address << ":" << port << "\n";
    return kExitFailed;
  }
  // The handlers are in place before the listener starts, so a signal that comes during start-up
  // is kept in the flag and ends the wait loop at its first test.
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  // Declared after the server, so it is destroyed before it: the thread's function holds a
  // reference to the server.
  const ovl::JoinedThread listener("the server", [&server] { server.Run(); });
  if (!listener.Started()) return kExitFailed;
  std::cout << "Serveur prêt : http://" << UrlHost(address) << ":" << *bound << " (racine "
            << std::filesystem::canonical(root).string() << ")" << std::endl;
  while (!stopSignalled) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Called from the main thread rather than from the handler, where such a call would not be
  // allowed.
  server.Stop();
  std::cout << "Serveur arrêté." << std::endl;
  return kExitOk;
}

std::int64_t Now() {
  // The system clock counts from 1970 UTC, the same scale as an index's expiry and the `now` it is
  // checked against.
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A decimal count of days from 1 to 36500.
std::optional<int> ParseDays(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int days = std::stoi(text);
  // 0 is refused here, since an index that expires at once is of no use; "00090" reads as 90.
  if (days < 1 || days > 36'500) return std::nullopt;
  return days;
}

int Publish(const std::vector<std::string>& args) {
  if (args.empty() || args[0].starts_with("--")) return UsageError("publish : RACINE manquante");
  std::vector<std::string> folders;
  std::vector<std::string> keyFiles;
  std::optional<int> days;
  bool noExpiry = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--sign" && hasValue) {
      // Keys add up instead of replacing each other: the index gets a signature from each one, in
      // the order given.
      keyFiles.push_back(args[++i]);
    } else if (args[i] == "--no-expiry") {
      noExpiry = true;
    } else if (args[i] == "--expires" && hasValue) {
      days = ParseDays(args[++i]);
      if (!days) return UsageError("nombre de jours invalide : " + args[i] + " (de 1 à 36500)");
    } else if (args[i].starts_with("--")) {
      // Also reached by --sign or --expires without a value. A folder whose name starts with "--"
      // therefore cannot be given in that form.
      return UsageError("argument inattendu : " + args[i]);
    } else {
      folders.push_back(args[i]);
    }
  }
  if (keyFiles.empty()) {
    // Without a key no index is signed, so an expiry would have no effect; it is refused rather
    // than silently ignored.
    if (days || noExpiry) return UsageError("--expires et --no-expiry ne s'emploient qu'avec --sign");
    return ovl::server::Publish(args[0], folders, std::cout, std::cerr);
  }
  if (days && noExpiry) return UsageError("--expires et --no-expiry s'excluent");
  // The default comes in only after the exclusion test, which must see whether --expires was
  // really given. From here on, empty days mean that the index does not expire.
  if (!days && !noExpiry) days = ovl::server::kDefaultExpiryDays;
  ovl::server::IndexSigning signing{{}, days, Now()};
  // All the key files are read before publishing begins, so one that cannot be read stops the
  // command with the tree untouched.
  for (const std::string& file : keyFiles) {
    const ovl::server::SecretKeyReading reading = ovl::server::ReadSecretKeyFile(file);
    if (!reading.key) {
      std::cerr << "erreur : " << reading.problem << "\n";
      return kExitFailed;
    }
    signing.keys.push_back(*reading.key);
  }
  return ovl::server::Publish(args[0], folders, &signing, std::cout, std::cerr);
}

int Keygen(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "--public") {
    const ovl::server::SecretKeyReading reading = ovl::server::ReadSecretKeyFile(args[1]);
    if (!reading.key) {
      std::cerr << "erreur : " << reading.problem << "\n";
      return kExitFailed;
    }
    return PrintPublicLine(*reading.key);
  }
  // The test on "--" also catches `keygen --public` without a file, which would otherwise create a
  // secret key in a file named "--public".
  if (args.size() != 1 || args[0].starts_with("--")) {
    return UsageError("keygen : un seul argument, le fichier de la clé secrète (ou --public et ce fichier)");
  }
  const std::optional<ovl::SecretKey> key = ovl::GenerateSecretKey();
  // The public key is computed once before anything is written, so that a libcrypto failure does
  // not leave a key file behind whose public line cannot be shown.
  if (!key || !ovl::PublicKeyOf(*key)) {
    std::cerr << "erreur : échec de la création de la clé (libcrypto)\n";
    return kExitFailed;
  }
  // The secret is saved before its public key is printed. If the write fails, no public key
  // appears that someone could install without its secret existing anywhere.
  if (const std::optional<std::string> problem = ovl::server::WriteNewSecretKeyFile(args[0], *key)) {
    std::cerr << "erreur : " << *problem << "\n";
    return kExitFailed;
  }
  std::cerr
      << "Clé secrète écrite dans " << args[0]
      << " : gardez-la hors ligne. Clé publique, pour la section [Cles publiques] de URLs_update.txt :\n";
  return PrintPublicLine(*key);
}

int Verify(const std::vector<std::string>& args) {
  if (args.empty() || args[0].starts_with("--")) return UsageError("verify : RACINE manquante");
  std::vector<ovl::PublicKey> keys;
  // Each --key adds to the list, so a tree can be checked against several trusted keys at once, as
  // on an installation that holds more than one.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--key" && i + 1 < args.size()) {
      const std::optional<ovl::PublicKey> key = ParseKeyArgument(args[++i]);
      if (!key)
        return UsageError("clé publique invalide : " + args[i] +
                          " (attendu : 32 octets en base64, ou la ligne Cle0=...)");
      keys.push_back(*key);
    } else {
      return UsageError("argument inattendu : " + args[i]);
    }
  }
  // No signature can match an empty list, so a missing key is reported as a usage mistake rather
  // than as a bad tree.
  if (keys.empty()) return UsageError("verify : au moins une clé publique (--key) est nécessaire");
  return ovl::server::VerifyTree(args[0], keys, Now(), std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("commande manquante");
  const std::string& command = args[0];
  // The command word is dropped, so that in each command's function args[0] is its own first
  // argument, usually RACINE.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (command == "--version") {
    std::cout << "ovlupdate-server " << ovl::kSoftwareVersion << "\n";
    return kExitOk;
  }
  if (command == "publish") return Publish(rest);
  if (command == "keygen") return Keygen(rest);
  if (command == "verify") return Verify(rest);
  if (command == "serve") return Serve(rest);
  return UsageError("commande inconnue : " + command);
}
