#include "ui/texts.h"

#include <algorithm>
#include <cstdint>

#include "base/text_utils.h"
#include "base/version.h"

namespace ovl::texts {

// The notices that break out of the switch share the caption after it. With no default case, a
// compiler that checks enum switches can point out an enumerator left out here.
const char* NoticeCaption(Notice notice) {
  switch (notice) {
    case Notice::NothingNew:
      return "Information";
    case Notice::NothingSelected:
      return kErrorCaption;
    case Notice::NoServerList:
    case Notice::Unreachable:
      break;
  }
  return "Probl\xE8me";
}

const char* NoticeText(Notice notice) {
  switch (notice) {
    case Notice::NoServerList:
      return "Impossible de trouver la liste des URL de mise \xE0 jour dans URLs_update.txt.";
    case Notice::NothingNew:
      return "Aucune mise \xE0 jour disponible pour l'instant.";
    case Notice::Unreachable:
      return "Impossible de se connecter au site internet pour\nv\xE9rifier les mises a jours.\n\n"
             "V\xE9rifiez que vous \xEAtes bien connect\xE9 \xE0 Internet.\n"
             "V\xE9rifiez qu'aucun firewall emp\xEA"
             "che votre connexion.\n\n"
             "Vous pouvez d\xE9sactiver cette fonction dans les options.";
    case Notice::NothingSelected:
      return "Aucune mise \xE0 jour s\xE9lectionn\xE9"
             "e.";
  }
  // Reached only by a value outside the cases above; an empty text, not null, can still be used as
  // a string.
  return "";
}

const char* SigningFaultText(SigningFault fault) {
  switch (fault) {
    case SigningFault::kRecordUnreadable:
      return "Le fichier derniere_publication.txt du dossier d'Ondaleo est illisible. Il emp\xEA"
             "che le retour \xE0 une version plus ancienne : la mise \xE0 jour est bloqu\xE9"
             "e tant qu'il n'est pas r\xE9par\xE9. Supprimez ce fichier, puis relancez la mise \xE0 jour.";
    case SigningFault::kRecordUnwritable:
      return "Le fichier derniere_publication.txt du dossier d'Ondaleo ne peut pas \xEAtre \xE9"
             "crit. Il emp\xEA"
             "che le retour \xE0 une version plus ancienne : la mise \xE0 jour est bloqu\xE9"
             "e tant qu'il ne peut pas l'\xEAtre. Rendez ce fichier modifiable (ou supprimez-le), puis "
             "relancez la mise \xE0 jour.";
    case SigningFault::kNoReadableKey:
      return "Aucune cl\xE9 de confiance de URLs_update.txt n'est lisible, alors que cette installation "
             "n'accepte que des mises \xE0 jour sign\xE9"
             "es : la mise \xE0 jour est bloqu\xE9"
             "e. R\xE9installez Ondaleo.";
  }
  return "";
}

const char* QuestionCaption(Question question) {
  switch (question) {
    case Question::AddNewStationsToPersonalList:
      break;
  }
  return "Mise \xE0 jour";
}

const char* QuestionText(Question question) {
  switch (question) {
    case Question::AddNewStationsToPersonalList:
      break;
  }
  return "Vous avez utilis\xE9 la gestion de la liste perso dans OVL.\n\nSouhaitez vous ajouter les "
         "nouvelles "
         "radios de cette mise \xE0 jour dans votre liste perso ?\n(Sinon, celles-ci seront disponibles dans "
         "la "
         "liste complete.)";
}

namespace {

// Megabytes of 1,000,000 bytes, rounded up: the room asked for is never understated.
std::string Megabytes(std::uint64_t bytes) {
  // Adding 999,999 before the division does the rounding: 12,000,001 bytes give 13 Mo, while
  // 12,000,000 stay at 12.
  return std::to_string((bytes + 999999) / 1000000) + " Mo";
}

std::string ErrorCause(const RunError& error) {
  switch (error.kind) {
    case RunErrorKind::ListingFailed:
      return "Impossible de lister le r\xE9pertoire HTTP";
    case RunErrorKind::FileFailed:
      return "Impossible de t\xE9l\xE9"
             "charger le fichier " +
             error.fileName + "\nRecommencez ult\xE8rieurement.";
    case RunErrorKind::InstallFailed:
      // A failure that is no one file's (the step's own writes, the flush before it) names none.
      if (error.fileName.empty()) return "Impossible d'installer la mise \xE0 jour.";
      return "Impossible d'installer le fichier " + error.fileName;
    case RunErrorKind::VersionsNotRecorded:
      return "Les fichiers sont install\xE9s mais la mise \xE0 jour n'a pas pu \xEA"
             "tre enregistr\xE9"
             "e (versions.txt, Ondaleo.ini).\nV\xE9rifiez que ces fichiers sont accessibles en \xE9"
             "criture, puis recommencez.";
    case RunErrorKind::FileNotAsSigned:
      return "Le fichier " + error.fileName +
             " re\xE7u ne correspond pas \xE0 la mise \xE0 jour sign\xE9"
             "e : il n'a pas \xE9t\xE9 install\xE9.\nLe serveur l'a peut-\xEAtre modifi\xE9. Recommencez "
             "ult\xE9rieurement.";
    case RunErrorKind::NotEnoughRoom:
      return "Espace disque insuffisant : la mise \xE0 jour a besoin de " + Megabytes(error.neededBytes) +
             " libres sur le disque du dossier du logiciel (" + Megabytes(error.availableBytes) +
             " disponibles).";
  }
  return kRunFailed;
}

}  // namespace

// Joins up to three paragraphs with blank lines: the cause, the next step for a failed listing,
// then the assurance that nothing was changed. The last depends on the flag alone, not on the
// kind, so the flag must be set only while the installation is untouched.
std::string ErrorText(const RunError& error) {
  std::string text = ErrorCause(error);
  if (error.kind == RunErrorKind::ListingFailed) text += std::string("\n\n") + kListingFailedNextStep;
  if (error.installationUnchanged) text += std::string("\n\n") + kInstallationUnchanged;
  return text;
}

const char* StepText(RunStep step) {
  switch (step) {
    case RunStep::ClosingMainProgram:
      return kClosingMainProgram;
    case RunStep::BuildingRadioPage:
      break;
  }
  return "G\xE9n\xE9ration du fichier haut.htm...";
}

std::string ProgressText(const Progress& progress) {
  return "T\xE9l\xE9"
         "chargement : " +
         std::string(BatchLabel(progress.batch)) + " - " + std::to_string(progress.doneKo) + "ko (de " +
         std::to_string(progress.totalKo) + "ko)";
}

namespace {

// `bytes` in units of `unit` bytes, with one decimal (a French comma) when `decimal`.
std::string InUnits(std::int64_t bytes, std::int64_t unit, bool decimal) {
  if (!decimal) return std::to_string(bytes / unit);
  // Tenths are counted in whole numbers and cut, not rounded: 3,390,000 bytes in units of
  // 1,000,000 give 33 tenths, shown as "3,3". `unit` must be at least 10, or the divisor becomes
  // zero.
  const std::int64_t tenths = bytes / (unit / 10);
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

}  // namespace

const char* BatchLabel(Batch batch) {
  switch (batch) {
    case Batch::Radios:
      return "Radios";
    case Batch::Logos:
      return "Logos";
    case Batch::Software:
      break;
  }
  return "Logiciel";
}

// The total alone picks the unit and the decimals, so both figures stay comparable as the download
// advances: 500,000 of 3,400,000 bytes reads "0,5/3,4 Mo", and from a total of 10,000,000 the
// decimals go. A total of zero reads "0/0 ko".
std::string ProgressAmounts(const Progress& progress) {
  const std::int64_t total = std::max<std::int64_t>(progress.totalBytes, 0);
  // The total is raised to zero first because std::clamp needs a lower bound that is not above the
  // upper one. A count past the total is shown as the total.
  const std::int64_t done = std::clamp<std::int64_t>(progress.doneBytes, 0, total);
  // Pages of a few hundred bytes would read "0/0 ko".
  if (total > 0 && total < 1000) return std::to_string(done) + "/" + std::to_string(total) + " octets";
  if (total < 1'000'000) return InUnits(done, 1000, false) + "/" + InUnits(total, 1000, false) + " ko";
  const bool decimal = total < 10'000'000;
  return InUnits(done, 1'000'000, decimal) + "/" + InUnits(total, 1'000'000, decimal) + " Mo";
}

std::string ServerLabel(const std::string& serverUrl) {
  const std::size_t scheme = serverUrl.find("://");
  const std::size_t from = scheme == std::string::npos ? 2 : scheme + 3;
  return "Serveur : " + (from < serverUrl.size() ? serverUrl.substr(from) : std::string());
}

std::string ItemText(Item item, const VersionRecord& record) {
  return (item == Item::Software ? "Ondaleo " : "Liste des radios ") + record.version;
}

// `itemTexts` must come already joined: only the label and the final full stop are added here.
std::string InstalledSummary(const std::string& itemTexts) {
  return "Mise \xE0 jour install\xE9"
         "e : " +
         itemTexts + ".";
}

// Either version may be missing: an empty one is skipped and the comma appears only between two
// items. ItemText reads nothing but the version, so the records passed to it leave their other
// fields empty.
std::string InstalledVersions(const Offer& offer) {
  std::string items;
  if (!offer.installedSoftware.empty()) items = ItemText(Item::Software, {offer.installedSoftware, {}, {}});
  if (!offer.installedRadioList.empty()) {
    items += (items.empty() ? "" : ", ") + ItemText(Item::RadioList, {offer.installedRadioList, {}, {}});
  }
  return items.empty() ? std::string() : "Install\xE9 : " + items + ".";
}

std::string VersionLine(const VersionRecord& record) {
  return "Version " + record.version + " - " + record.date;
}

std::string DisplayComment(const std::string& comment) {
  std::string shown = comment;
  // The pattern is two characters, a backslash and the letter n; the replacement is a single line
  // break.
  ReplaceAll(shown, "\\n", "\n");
  return shown;
}

// Figures are cut, not rounded: 999,999 gives "999 ko", 1,250,000 gives "1,2 Mo", and 2,000,000
// gives "2 Mo" because a zero tenth is left out. A negative size counts as zero, shown as "0 ko".
std::string ReadableSize(std::int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes > 0 && bytes < 1000) return std::to_string(bytes) + " octets";
  if (bytes < 1'000'000) return std::to_string(bytes / 1000) + " ko";
  const bool giga = bytes >= 1'000'000'000;
  const std::int64_t unit = giga ? 1'000'000'000 : 1'000'000;
  const char* name = giga ? " Go" : " Mo";
  // Tenths while they say something (below 100 units), the French decimal comma; whole units above.
  if (bytes >= 100 * unit) return std::to_string(bytes / unit) + name;
  const std::int64_t tenths = bytes / (unit / 10);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "," + std::to_string(tenths % 10);
  return text + name;
}

// Whatever is smaller than the last unit shown is dropped: 160 gives "2 min 40 s", 120 gives "2
// min", and from one hour on the seconds go, so 3,959 gives "1 h 05 min". A negative duration
// counts as zero.
std::string ReadableDuration(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds < 3600) {
    const std::int64_t rest = seconds % 60;
    return std::to_string(seconds / 60) + " min" + (rest != 0 ? " " + std::to_string(rest) + " s" : "");
  }
  const std::int64_t minutes = (seconds % 3600) / 60;
  return std::to_string(seconds / 3600) + " h " + (minutes < 10 ? "0" : "") + std::to_string(minutes) +
         " min";
}

std::string RunProgressLine(const Progress& progress) {
  std::string line = ReadableSize(progress.runDoneBytes) + " sur " + ReadableSize(progress.runTotalBytes);
  // Everything received: no speed nor time left is still to come.
  if (progress.runDoneBytes >= progress.runTotalBytes) return line;
  // Speed and time left are each optional and tested apart, so the line may hold the sizes alone
  // or either addition without the other.
  if (progress.bytesPerSecond) {
    line += " \xB7 " + ReadableSize(static_cast<std::int64_t>(*progress.bytesPerSecond)) + "/s";
  }
  if (progress.secondsLeft) line += " \xB7 encore " + ReadableDuration(*progress.secondsLeft);
  return line;
}

std::string ItemSpoken(const std::string& itemText, bool checked) {
  return itemText + (checked ? ", coch\xE9"
                               "e"
                             : ", non coch\xE9"
                               "e");
}

// French keeps the singular for zero as well as for one, hence the test for more than 1.
std::string CountSpoken(long count) {
  return std::to_string(count) + " " + (count > 1 ? kManySelected : kOneSelected);
}

std::string FileLine(const std::string& fileName) {
  return "Fichier en cours : " + fileName;
}

std::string AboutTitle() {
  return std::string("OVL Update version ") + kSoftwareVersion;
}

std::string DialogsNotLoaded(const std::string& module) {
  return "les fen\xEAtres de dialogue ne peuvent pas \xEAtre charg\xE9"
         "es (" +
         module + ") ; la mise \xE0 jour se poursuit dans le terminal.";
}

// A single item gets its own sentence, since a range from 1 to 1 and advice on separators would
// only confuse.
std::string SelectionHint(std::size_t itemCount) {
  if (itemCount == 1) {
    return "Tapez 1 puis Entr\xE9"
           "e pour effectuer cette mise \xE0 jour, ou Entr\xE9"
           "e seule pour annuler.";
  }
  return "Tapez un ou plusieurs num\xE9ros de 1 \xE0 " + std::to_string(itemCount) +
         ", chacun une fois, s\xE9par\xE9s par des espaces ou des virgules, puis Entr\xE9"
         "e ; Entr\xE9"
         "e seule pour annuler.";
}

}  // namespace ovl::texts
