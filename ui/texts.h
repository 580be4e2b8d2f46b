// Every text the user reads, in one place for the dialogs and the terminal. Windows-1252 bytes: the dialogs
// convert them for Qt, the terminal to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/run_events.h"
#include "engine/update_check.h"
#include "records/manifest.h"

namespace ovl::texts {

// The update dialog.
inline constexpr const char* kUpdateCaption = "Mise \xE0 jour Ondaleo";
inline constexpr const char* kInstruction =
    "Les mises \xE0 jours suivantes sont disponibles.\nCochez celles que vous souhaitez effectuer :";
inline constexpr const char* kAvailable = "Les mises \xE0 jours suivantes sont disponibles.";
inline constexpr const char* kDescription = "Description";
inline constexpr const char* kFirstStatus =
    "Le t\xE9l\xE9"
    "chargement peut prendre quelques minutes.";
inline constexpr const char* kOneSelected =
    "mise \xE0 jour selectionn\xE9"
    "e.";
inline constexpr const char* kManySelected =
    "mises \xE0 jour selectionn\xE9"
    "es.";
inline constexpr const char* kDownloadButton =
    "T\xE9l\xE9"
    "charger >";
inline constexpr const char* kWaitButton = "Patientez...";
inline constexpr const char* kFinishButton = "Terminer";
inline constexpr const char* kCancelButton = "Annuler";
inline constexpr const char* kFinished = "Termin\xE9.";

// The question when the update dialog is closed during a run.
inline constexpr const char* kCancelQuestionCaption = "Attention !";
inline constexpr const char* kCancelQuestion =
    "Attention ! Vous \xEAtes actuellement en train de t\xE9l\xE9"
    "charger une mise \xE0 jour.\n"
    "En quittant maintenant vous risquez de rendre OVL inutilisable.\n\n"
    "Etes vous s\xFBr de vouloir quitter la mise \xE0 jour ?";

// The message boxes of a run.
inline constexpr const char* kErrorCaption = "Erreur";
inline constexpr const char* kRunFailed =
    "Impossible de t\xE9l\xE9"
    "charger la mise \xE0 jour.\nRecommencez ult\xE8rieurement.";
// Besides the "no server answered" notice, when servers answered but none with an update signed by a key
// the installation trusts (the log says, server by server, why).
inline constexpr const char* kNoSignedUpdate =
    "Aucun serveur n'a fourni de mise \xE0 jour sign\xE9"
    "e par une cl\xE9 de confiance. V\xE9rifiez la date et l'heure de l'ordinateur ; si le probl\xE8me "
    "persiste, r\xE9installez Ondaleo.";

// The line above it in the dialogs, in place of the "no server answered" notice: the network was fine.
inline constexpr const char* kNoSignedUpdateHeadline =
    "Mise \xE0 jour refus\xE9"
    "e : signature non reconnue.";

// When the installation's own signing state stops the update (the file names are the program's own).
const char* SigningFaultText(SigningFault fault);

// The about box.
inline constexpr const char* kAboutMenuEntry = "&A propos de OVLUpdate...";
inline constexpr const char* kAboutCaption = "A propos de OVL Update";
// The program's name and its version, the one --version prints.
std::string AboutTitle();
inline constexpr const char* kAboutEdition =
    "\xC9"
    "dition Linux";
inline constexpr const char* kAboutEditionWindows =
    "\xC9"
    "dition Windows";

// The terminal's own wording: what a dialog shows with its controls, the terminal says in words.
inline constexpr const char* kSelectionPrompt =
    "Num\xE9ros des mises \xE0 jour \xE0 effectuer (Entr\xE9"
    "e pour annuler) :";
inline constexpr const char* kNotUnderstood = "R\xE9ponse non comprise.";
inline constexpr const char* kYesNoChoices = "[o/n]";
inline constexpr const char* kYesNoHint = "Tapez o (oui) ou n (non) :";
inline constexpr const char* kCancelled = "Annul\xE9.";
// Under the notice that the server list is missing: the folder where it was looked for, then how to name
// another.
inline constexpr const char* kSearchedFolder = "Dossier examin\xE9 : ";
inline constexpr const char* kDirOptionHint = "(autre dossier : --dir DOSSIER)";
inline constexpr const char* kAnotherCopyRunning = "Une autre copie d'OVL Update est d\xE9j\xE0 en cours.";
// Which answers the selection takes, for a list of `itemCount` items.
std::string SelectionHint(std::size_t itemCount);

// Under a failure before the install step.
inline constexpr const char* kInstallationUnchanged =
    "L'installation n'a pas \xE9t\xE9 modifi\xE9"
    "e. Les fichiers d\xE9j\xE0 t\xE9l\xE9"
    "charg\xE9s sont conserv\xE9s pour la prochaine tentative.";
// Under "Impossible de lister le répertoire HTTP": what happened in plain words, and what to do.
inline constexpr const char* kListingFailedNextStep =
    "Le serveur n'a pas envoy\xE9 la liste des fichiers \xE0 t\xE9l\xE9"
    "charger. V\xE9rifiez votre connexion \xE0 Internet, puis recommencez.";
// Said just before the main program is closed for the install step.
inline constexpr const char* kClosingMainProgram =
    "Tout est t\xE9l\xE9"
    "charg\xE9 : Ondaleo va \xEAtre ferm\xE9 quelques secondes pour installer la mise \xE0 jour, puis "
    "relanc\xE9.";

const char* NoticeCaption(Notice notice);
const char* NoticeText(Notice notice);
const char* QuestionCaption(Question question);
const char* QuestionText(Question question);
std::string ErrorText(const RunError& error);
const char* StepText(RunStep step);
// "Téléchargement : Radios - 12ko (de 40ko)".
std::string ProgressText(const Progress& progress);
// The same in short, for a narrow terminal: the batch's name, and its amounts in the unit of the total, such
// as "33/214 Mo", "0,5/3,4 Mo" or "120/300 octets" (ko and Mo of 1,000 and 1,000,000 bytes, as the ko above).
const char* BatchLabel(Batch batch);
std::string ProgressAmounts(const Progress& progress);
// A size as people read it, in units of 1,000 like the status line's ko: "850 ko", "3,4 Mo", "210 Mo",
// "1,2 Go"; bytes below one ko as such ("500 octets").
std::string ReadableSize(std::int64_t bytes);
// A duration to come, rounded as people say it: "45 s", "2 min 40 s", "1 h 05 min".
std::string ReadableDuration(std::int64_t seconds);
// The whole update's progress, under the bar: "12,3 Mo sur 210 Mo", then the speed and the time left once
// known: "12,3 Mo sur 210 Mo · 1,2 Mo/s · encore 2 min 40 s".
std::string RunProgressLine(const Progress& progress);
// "Serveur : " and the server's address without its scheme.
std::string ServerLabel(const std::string& serverUrl);
// With "Terminé.", in the instruction's place: what the run installed, each item with its version
// ("Mise à jour installée : Ondaleo 2.2, Liste des radios 2025.03.").
std::string InstalledSummary(const std::string& itemTexts);
// What the installation holds, beside the notice that nothing is new: empty when the record names nothing.
std::string InstalledVersions(const Offer& offer);
// The tree line of an item: its name and version.
std::string ItemText(Item item, const VersionRecord& record);
std::string VersionLine(const VersionRecord& record);
// A comment as shown: its backslash-n pairs are its line breaks. The record itself is left as it is.
std::string DisplayComment(const std::string& comment);

// What a screen reader says of the update dialog's controls.
inline constexpr const char* kTreeName = "Mises \xE0 jour disponibles";
inline constexpr const char* kProgressName = "Progression de la mise \xE0 jour";
inline constexpr const char* kNotesName = "Notes de la version";
// An item of the tree: its line and whether it is ticked ("Ondaleo 2.2, cochée").
std::string ItemSpoken(const std::string& itemText, bool checked);
// The count and its words in the order they are read: "2 mises à jour selectionnées.".
std::string CountSpoken(long count);

// The small line under the dialog's progress bar: the file being fetched.
std::string FileLine(const std::string& fileName);

// While the servers are asked for an update: the window's text (with ServerLabel under it) and its button;
// the terminal says the same on one line.
inline constexpr const char* kLookingForUpdates = "Recherche des mises \xE0 jour...";
inline constexpr const char* kStopButton = "Arr\xEAter";
// When the choice cannot be typed (no terminal on input) and was not given with --yes: how to run unattended.
inline constexpr const char* kUnattendedHint =
    "Sans terminal pour choisir, --yes installe toutes les mises \xE0 jour sans surveillance.";
// When the dialogs module cannot be loaded and the terminal takes over.
std::string DialogsNotLoaded(const std::string& module);

}  // namespace ovl::texts
