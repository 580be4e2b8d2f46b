// An update server on 127.0.0.1 with both items newer than those of a software folder "app/" (with "html/"):
// it serves a station page, a logo and a software file, for the dialogs' tests to run real updates against.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/sample_inputs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl::test {

// The logo the server holds: a GIF's first bytes, a NUL among them.
inline constexpr const char* kLogoBytes = "GIF89a\x01\x00\x01\x00\x80\x00";
inline constexpr std::size_t kLogoSize = 12;

class UpdateSite {
 public:
  UpdateSite() : server_(remote_.Path()) {
    remote_.Write(
        "versions.txt",
        "[Version Soft]\r\nVersion=2.2\r\nDate=14/03/25\r\nComment=Nouveaut\xE9s\\nCorrections\r\n\r\n"
        "[Version Liste Radio]\r\nVersion=2025.03\r\nDate=16/03/25\r\nComment=Liste \xE9tendue\r\n");
    remote_.Write("liste_radio/radio_une.htm", "<html><font name=\"titre\">Radio Une</font></html>\n");
    remote_.Write("liste_radio/logo/radio_une.gif", std::string_view(kLogoBytes, kLogoSize));
    remote_.Write("soft/notes.txt", "ligne 1\nligne 2\n");
    local_.Write("app/versions.txt",
                 "[Version Soft]\r\nVersion=2.1\r\nDate=01/01/24\r\nComment=\r\n"
                 "[Version Liste Radio]\r\nVersion=2024.01\r\nDate=01/01/24\r\nComment=\r\n");
    local_.Write("app/URLs_update.txt", "[Liste des URLs d'update]\r\nURL0=" + server_.BaseUrl() + "\r\n");
    std::filesystem::create_directories(SoftwareDir() + "html");
  }

  // Both items newer, the server in use, short time limits.
  RunInputs Inputs() const { return SampleInputs(SoftwareDir(), server_.BaseUrl()); }
  TestHttpServer& Server() { return server_; }
  std::string SoftwareDir() const { return local_.Path() + "app/"; }
  const TempDir& Local() const { return local_; }

  // What a completed run of both items leaves in the software folder.
  bool Installed() const {
    return local_.Exists("app/html/radio_une.htm") &&
           local_.Read("app/notes.txt") == "ligne 1\r\nligne 2\r\n" &&
           local_.Read("app/versions.txt").find("Version=2.2") != std::string::npos;
  }

 private:
  TempDir local_;
  TempDir remote_;
  TestHttpServer server_;
};

}  // namespace ovl::test
