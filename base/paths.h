// The names the updater owns or looks for, in one place: the folder separator, the files of the software
// folder that are its own, its own program, and the main program it stops and starts again.
#pragma once

#include "base/update_tree.h"

namespace ovl {

inline constexpr char kSeparator = '/';

// Files of the software folder that the updater keeps for itself.
inline constexpr const char* kVersionsFile = kManifestName;  // the installed versions, in the manifest's form
inline constexpr const char* kSettingsFile = "Ondaleo.ini";
inline constexpr const char* kTempDownload = "temp.tmp";
inline constexpr const char* kSelfUpdateFile = "fichier_tmp.tmp";
inline constexpr const char* kRadioPage = "haut.htm";
// The folder where a run keeps what it downloaded until it installs it all at once.
inline constexpr const char* kStagingName = "telechargement.tmp";
inline constexpr const char* kStagingFolder = "telechargement.tmp/";
// The publication number of the last signed index accepted (records/publication_record.h).
inline constexpr const char* kPublicationRecordFile = "derniere_publication.txt";
// Refused from any listing as well.
inline constexpr const char* kRetiredManifestName = "version.txt";
// Every one of them: a server has no say over any (compared without regard to letter case).
inline constexpr const char* kOwnedFileNames[] = {kVersionsFile,          kSettingsFile,       kTempDownload,
                                                  kSelfUpdateFile,        kRadioPage,          kStagingName,
                                                  kPublicationRecordFile, kRetiredManifestName};

// The updater's own program as the software brings a new one: set aside, never installed over itself.
inline constexpr const char* kSelfName = "ovlupdate.exe";
// The caption of the updater's windows that a second copy gives way to.
inline constexpr const char* kRunningCopyTitle = "OVL Update";

// The main program: its file, and its window as the updater finds it.
inline constexpr const char* kMainProgram = "Ondaleo.exe";
inline constexpr const char* kMainWindowTitle = "Ondaleo";
inline constexpr const char* kMainWindowClass = "OVLClass";

// Other fixed names of the software folder.
inline constexpr const char* kServerListFile = "URLs_update.txt";
inline constexpr const char* kLogoSubfolder = "logo/";

}  // namespace ovl
