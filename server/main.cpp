// ovlupdate-server: publishes and serves the update trees that the update manager reads.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/version.h"
#include "server/publish.h"
#include "server/tree_server.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kDefaultPort = 8080;
constexpr const char* kDefaultAddress = "127.0.0.1";

constexpr const char* kUsage =
    "Utilisation :\n"
    "  ovlupdate-server publish RACINE [DOSSIER...]\n"
    "      Vérifie RACINE/versions.txt et écrit un listfiles.php statique dans liste_radio/,\n"
    "      liste_radio/logo/, soft/ et chaque DOSSIER nommé (relatif à RACINE).\n"
    "  ovlupdate-server serve RACINE [--port N] [--bind ADRESSE]\n"
    "      Sert l'arborescence RACINE en HTTP (127.0.0.1:8080 par défaut ; --port 0 choisit un port\n"
    "      libre) et répond à chaque .../listfiles.php d'après le contenu actuel du dossier.\n"
    "  ovlupdate-server --help | --version\n";

std::atomic<bool> stopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
  stopSignalled = true;
}

int UsageError(const std::string& message) {
  std::cerr << "ovlupdate-server : " << message << "\n\n" << kUsage;
  return kExitUsage;
}

std::optional<int> ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int port = std::stoi(text);
  if (port > 65535) return std::nullopt;
  return port;
}

std::string UrlHost(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

int Serve(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError("serve : RACINE manquante");
  const std::string& root = args[0];
  int port = kDefaultPort;
  std::string address = kDefaultAddress;
  for (std::size_t i = 1; i < args.size(); ++i) {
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
  const std::optional<int> bound = server.Bind(address, port);
  if (!bound) {
    std::cerr << "ovlupdate-server : impossible d'écouter sur " << address << ":" << port << "\n";
    return kExitFailed;
  }
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::thread listener([&server] { server.Run(); });
  std::cout << "Serveur prêt : http://" << UrlHost(address) << ":" << *bound << " (racine "
            << std::filesystem::canonical(root).string() << ")" << std::endl;
  while (!stopSignalled) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  server.Stop();
  listener.join();
  std::cout << "Serveur arrêté." << std::endl;
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("commande manquante");
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (command == "--version") {
    std::cout << "ovlupdate-server " << ovl::kSoftwareVersion << "\n";
    return kExitOk;
  }
  if (command == "publish") {
    if (rest.empty()) return UsageError("publish : RACINE manquante");
    return ovl::server::Publish(rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()), std::cout,
                                std::cerr);
  }
  if (command == "serve") return Serve(rest);
  return UsageError("commande inconnue : " + command);
}
