#include "app/command_line.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "ui/terminal_layout.h"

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

namespace {

struct HelpEntry {
  const char* name;
  const char* meaning;
};

constexpr const char* kUsageWords[] = {"[-silence]",  "[--console]", "[--yes]",    "[--dir DOSSIER]",
                                       "[--verbose]", "[--help]",    "[--version]"};

constexpr const char* kAbout =
    "Gestionnaire de mise à jour d'Ondaleo. Lancé dans le dossier du logiciel, il demande aux serveurs de "
    "URLs_update.txt les versions disponibles, propose les mises à jour, télécharge les fichiers qui "
    "diffèrent, les installe, reconstruit haut.htm et relance le programme principal.";

constexpr HelpEntry kOptions[] = {
    {"-silence", "mode discret : rien n'est affiché quand aucune mise à jour n'est disponible"},
    {"--console", "interface en mode texte même si un affichage graphique existe"},
    {"--yes", "sans surveillance : tout est coché, toutes les questions reçoivent « oui »"},
    {"--dir DOSSIER", "dossier du logiciel (par défaut le dossier courant)"},
    {"--verbose",
     "détaille sur la sortie d'erreur les requêtes, comparaisons et installations, en anglais : ce journal "
     "technique sert aux rapports d'incident"},
    {"--help", "affiche cette aide"},
    {"--version", "affiche la version"},
};

constexpr HelpEntry kExitCodes[] = {
    {"0", "rien de nouveau, ou mise à jour terminée"},
    {"1", "la mise à jour a échoué"},
    {"2", "ligne de commande invalide"},
    {"3", "aucune liste de serveurs (URLs_update.txt)"},
    {"4", "aucun serveur n'a répondu"},
    {"5", "annulé par l'utilisateur"},
    {"6", "une autre copie est déjà en cours pour ce dossier"},
};

// A meaning is worth setting beside its name only with this much room left for it.
constexpr std::size_t kMeaningRoom = 24;

void AddLines(std::string& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out += line + "\n";
}

// Each entry's name, its meaning wrapped in a column beside it, or under it when the line is too narrow.
void AddTable(std::string& out, const std::vector<HelpEntry>& entries, std::size_t column,
              std::size_t width) {
  const bool beside = column + kMeaningRoom <= width;
  for (const HelpEntry& entry : entries) {
    const std::string name = "  " + std::string(entry.name);
    if (beside) {
      AddLines(out, WrapWords(entry.meaning, width, name + std::string(column - name.size(), ' '),
                              std::string(column, ' '), Utf8Columns));
    } else {
      // Indented under its name, less so on the narrowest lines, where the longest words need all the room.
      const std::string indent(width >= 30 ? 6 : 2, ' ');
      out += name + "\n";
      AddLines(out, WrapWords(entry.meaning, width, indent, indent, Utf8Columns));
    }
  }
}

}  // namespace

std::string UsageText(int columns) {
  // One column short of the width: some terminals wrap as soon as the last column is written.
  const auto width = static_cast<std::size_t>(std::max(columns - 1, 1));
  std::string out = "Usage : ovlupdate";
  // The options in brackets stay whole, a line of them under another aligned when there is room.
  const std::size_t indent = width >= 60 ? out.size() : 2;
  std::size_t lineColumns = out.size();
  for (const char* word : kUsageWords) {
    const std::size_t size = std::string_view(word).size();
    if (lineColumns + 1 + size > width) {
      out += "\n" + std::string(indent - 1, ' ');
      lineColumns = indent - 1;
    }
    out += std::string(" ") + word;
    lineColumns += 1 + size;
  }
  out += "\n\n";
  AddLines(out, WrapWords(kAbout, width, {}, {}, Utf8Columns));
  out += "\nOptions :\n";
  AddTable(out, {std::begin(kOptions), std::end(kOptions)}, 17, width);
  out += "\nCodes de sortie :\n";
  AddTable(out, {std::begin(kExitCodes), std::end(kExitCodes)}, 5, width);
  return out;
}

}  // namespace ovl
