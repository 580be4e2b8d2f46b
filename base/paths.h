// The folder separator and the fixed file names of the software folder.
#pragma once

namespace ovl {

inline constexpr char kSeparator = '/';
inline constexpr const char* kSettingsFile = "Ondaleo.ini";
inline constexpr const char* kServerListFile = "URLs_update.txt";
inline constexpr const char* kVersionsFile = "versions.txt";
inline constexpr const char* kMainProgram = "Ondaleo.exe";
inline constexpr const char* kTempDownload = "temp.tmp";
inline constexpr const char* kSelfUpdateFile = "fichier_tmp.tmp";
inline constexpr const char* kRadioPage = "haut.htm";
inline constexpr const char* kLogoSubfolder = "logo/";
// The folder of the software folder where a run keeps what it downloaded until it installs it all at once.
inline constexpr const char* kStagingName = "telechargement.tmp";
inline constexpr const char* kStagingFolder = "telechargement.tmp/";

}  // namespace ovl
