#include "app/command_line.h"

namespace ovl {

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
  CommandLine line;
  std::string joined;
  for (const std::string& arg : args) joined += arg + " ";
  line.silent = joined.find("-silence") != std::string::npos;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--console") {
      line.console = true;
    } else if (arg == "--yes") {
      line.yes = true;
    } else if (arg == "--verbose") {
      line.verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--dir" || arg.rfind("--dir=", 0) == 0) {
      if (arg == "--dir") {
        if (i + 1 >= args.size()) {
          error = "--dir attend un dossier";
          return std::nullopt;
        }
        line.dir = args[++i];
      } else {
        line.dir = arg.substr(6);
      }
    } else if (arg.find("-silence") == std::string::npos) {
      error = "option inconnue : " + arg;
      return std::nullopt;
    }
  }
  return line;
}

std::string UsageText() {
  // At most 79 columns a line: the help reads whole in an 80-column terminal.
  return "Usage : ovlupdate [-silence] [--console] [--yes] [--dir DOSSIER] [--verbose]\n"
         "                 [--help] [--version]\n"
         "\n"
         "Gestionnaire de mise à jour d'Ondaleo. Lancé dans le dossier du logiciel, il\n"
         "demande aux serveurs de URLs_update.txt les versions disponibles, propose les\n"
         "mises à jour, télécharge les fichiers qui diffèrent, les installe, reconstruit\n"
         "haut.htm et relance le programme principal.\n"
         "\n"
         "Options :\n"
         "  -silence       mode discret : rien n'est affiché quand aucune mise à jour\n"
         "                 n'est disponible\n"
         "  --console      interface en mode texte même si un affichage graphique existe\n"
         "  --yes          sans surveillance : tout est coché, toutes les questions\n"
         "                 reçoivent « oui »\n"
         "  --dir DOSSIER  dossier du logiciel (par défaut le dossier courant)\n"
         "  --verbose      détaille sur la sortie d'erreur les requêtes, comparaisons et\n"
         "                 installations, en anglais : ce journal technique sert aux\n"
         "                 rapports d'incident\n"
         "  --help         affiche cette aide\n"
         "  --version      affiche la version\n"
         "\n"
         "Codes de sortie :\n"
         "  0  rien de nouveau, ou mise à jour terminée\n"
         "  1  la mise à jour a échoué\n"
         "  2  ligne de commande invalide\n"
         "  3  aucune liste de serveurs (URLs_update.txt)\n"
         "  4  aucun serveur n'a répondu\n"
         "  5  annulé par l'utilisateur\n"
         "  6  une autre copie est déjà en cours pour ce dossier\n";
}

}  // namespace ovl
