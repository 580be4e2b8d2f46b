// Signed updates installed by the program as a user runs it: trees published by `ovlupdate-server publish
// --sign`, served on 127.0.0.1, and an installation that trusts the publisher's key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "base/crc32.h"
#include "base/sha256.h"
#include "tests/support/server_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl {
namespace {

const std::string kManifest =
    "[Version Soft]\r\nVersion=2.2\r\nDate=25/03/10\r\nComment=Logiciel\r\n"
    "[Version Liste Radio]\r\nVersion=45\r\nDate=01/02/10\r\nComment=Radios\r\n";
const std::string kLocalVersions =
    "[Version Soft]\r\nVersion=2.1\r\nDate=01/01/10\r\nComment=old\r\n"
    "[Version Liste Radio]\r\nVersion=44\r\nDate=01/01/10\r\nComment=old\r\n";

class SignedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    tree.Write("versions.txt", kManifest);
    tree.Write("soft/Ondaleo.exe", "programme 2.2");
    tree.Write("soft/OVLUpdate.exe", "gestionnaire 2.2");
    tree.Write("liste_radio/radio1.htm", "<font name=\"titre\">Radio Un</font>\r\n");
    tree.Write("liste_radio/logo/radio1.gif", "GIF89a");
    software.Write("versions.txt", kLocalVersions);
    software.Write("Ondaleo.exe", "programme 2.1");
  }

  // Signs the tree with each of `secrets` (key files in `keys`).
  void Publish(const std::vector<std::string>& secrets) {
    std::vector<std::string> args = {"publish", tree.Path()};
    for (const std::string& secret : secrets) args.insert(args.end(), {"--sign", keys.Path() + secret});
    const test::ProgramResult run = test::RunServerProgram(args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }
  void TrustKey(const std::string& keyLine) {
    software.Write("URLs_update.txt", "[Liste des URLs d'update]\r\nURL0=" + server.BaseUrl() +
                                          "\r\n[Cles publiques]\r\n" + keyLine + "\r\n");
  }
  test::ProgramResult RunUnattended() {
    return test::RunProgram(test::BuiltProgram("ovlupdate"),
                            {"--console", "--yes", "--verbose", "--dir", software.Path()});
  }
  std::vector<std::string> FilesAsked() const {
    std::vector<std::string> paths;
    for (const test::RecordedRequest& request : server.Requests()) {
      if (!request.path.ends_with("/listfiles.php")) paths.push_back(request.path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  test::TempDir software, tree, keys;
  test::TestHttpServer server{tree.Path()};
};

TEST_F(SignedRunTest, ASignedUpdateInstallsAndWhatTheIndexDoesNotNameIsNeverRequested) {
  TrustKey("Cle0=" + test::Keygen(keys.Path() + "cle.pem"));
  Publish({"cle.pem"});
  // Served after the publication: in the listings, not in the index.
  tree.Write("soft/ajout.exe", "non sign\xE9");
  tree.Write("liste_radio/logo/pirate.gif", "GIF89a pirate");
  // A listed name made to drive the terminal: the log escapes it.
  const std::string crafted = "\x1B]0;pirate\x07\x1B[2J.htm";
  server.SetBehaviour(
      "/liste_radio/listfiles.php",
      test::Behaviour{.body = "<li>radio1.htm | 35 || 0</li>\n<li>" + crafted + " | 3 || 0</li>\n"});

  const test::ProgramResult run = RunUnattended();
  ASSERT_EQ(run.status, kExitOk) << run.out << run.err;
  EXPECT_EQ(FilesAsked(), (std::vector<std::string>{"/index_signe.txt", "/liste_radio/logo/radio1.gif",
                                                    "/liste_radio/radio1.htm", "/soft/OVLUpdate.exe",
                                                    "/soft/Ondaleo.exe", "/versions.txt"}));
  EXPECT_NE(run.err.find("Skipped ajout.exe: not in the signed index"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << "no escape byte reaches the terminal";
  EXPECT_NE(run.err.find("\\x1b]0;pirate\\x07\\x1b[2J.htm"), std::string::npos) << run.err;
  EXPECT_EQ(software.Read("Ondaleo.exe"), "programme 2.2");
  EXPECT_EQ(software.Read("html/fichier_tmp.tmp"), "gestionnaire 2.2");
  EXPECT_EQ(software.Read("html/logo/radio1.gif"), "GIF89a");
  EXPECT_FALSE(software.Exists("ajout.exe"));
  EXPECT_FALSE(software.Exists("html/logo/pirate.gif"));
  EXPECT_NE(software.Read("versions.txt").find("Version=2.2"), std::string::npos);
}

// While a key is replaced, the index carries two signatures: an installation trusting either installs.
TEST_F(SignedRunTest, AnIndexSignedByTheOldAndTheNewKeyInstallsForEither) {
  const std::string oldKey = test::Keygen(keys.Path() + "ancienne.pem");
  const std::string newKey = test::Keygen(keys.Path() + "nouvelle.pem");
  Publish({"ancienne.pem", "nouvelle.pem"});
  for (const std::string& keyLine : {"Cle0=" + oldKey, "Cle1=" + newKey}) {
    SCOPED_TRACE(keyLine);
    software.Write("versions.txt", kLocalVersions);
    software.Write("Ondaleo.exe", "programme 2.1");
    TrustKey(keyLine);
    const test::ProgramResult run = RunUnattended();
    EXPECT_EQ(run.status, kExitOk) << run.out << run.err;
    EXPECT_EQ(software.Read("Ondaleo.exe"), "programme 2.2");
  }
}

// A mirror serves one file other than the signed one, its listing carrying that file's right checksum: it is
// fetched under the usual attempts, never installed, and the run fails saying so.
TEST_F(SignedRunTest, ATamperedFileIsNeverInstalledAndTheRunFails) {
  TrustKey("Cle0=" + test::Keygen(keys.Path() + "cle.pem"));
  Publish({"cle.pem"});
  tree.Write("soft/Ondaleo.exe", "programme 6.6");  // same size

  const test::ProgramResult run = RunUnattended();
  EXPECT_EQ(run.status, kExitRunFailed) << run.out << run.err;
  EXPECT_EQ(server.CountRequests("/soft/Ondaleo.exe"), 6);
  EXPECT_EQ(software.Read("Ondaleo.exe"), "programme 2.1");
  EXPECT_EQ(software.Read("versions.txt"), kLocalVersions);
  std::string err = run.err;
  std::replace(err.begin(), err.end(), '\n', ' ');  // messages are wrapped to the terminal's width
  EXPECT_NE(err.find("Le fichier Ondaleo.exe re\xC3\xA7u ne correspond pas \xC3\xA0 la mise \xC3\xA0 jour "
                     "sign\xC3\xA9"
                     "e"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("SHA-256 " + Sha256Hex(*Sha256Of("programme 6.6")) + " instead of the signed " +
                         Sha256Hex(*Sha256Of("programme 2.2"))),
            std::string::npos)
      << run.err;
}

// A mirror cannot hold a user on an old file by its listing: neither by giving the old file's checksum as the
// current one nor by leaving the signed file out. The local file is judged by the index: the signed file is
// installed, or the run fails; it never completes over the old file. Nor can a listing have a local file
// that is the signed one fetched again.
TEST_F(SignedRunTest, AListingCannotKeepTheOldFileInPlace) {
  TrustKey("Cle0=" + test::Keygen(keys.Path() + "cle.pem"));
  Publish({"cle.pem"});
  const auto entry = [](const std::string& name, const std::string& bytes) {
    return "<li>" + name + " | " + std::to_string(bytes.size()) + " || " +
           ChecksumText(Crc32(0, bytes.data(), bytes.size())) + "</li>\n";
  };
  const std::string manager = entry("OVLUpdate.exe", "gestionnaire 2.2");
  const struct {
    const char* what;
    std::string softwareListing;
    int status;
    int requests;  // of /soft/Ondaleo.exe
    std::string installed;
  } cases[] = {
      // The listing claims the old file current: the signed file is fetched all the same, and its SHA-256,
      // not the checksum the listing claims, decides.
      {"the old file's checksum listed", manager + entry("Ondaleo.exe", "programme 2.1"), kExitOk, 1,
       "programme 2.2"},
      {"the signed file left out of the listing", manager, kExitOk, 1, "programme 2.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    software.Write("versions.txt", kLocalVersions);
    software.Write("Ondaleo.exe", "programme 2.1");
    software.Write("html/logo/radio1.gif", "GIF89a");
    server.ClearRequests();
    server.SetBehaviour("/soft/listfiles.php", test::Behaviour{.body = c.softwareListing});
    server.SetBehaviour("/liste_radio/logo/listfiles.php",
                        test::Behaviour{.body = entry("radio1.gif", "GIF89b")});

    const test::ProgramResult run = RunUnattended();
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(server.CountRequests("/soft/Ondaleo.exe"), c.requests);
    EXPECT_EQ(software.Read("Ondaleo.exe"), c.installed);
    EXPECT_EQ(server.CountRequests("/liste_radio/logo/radio1.gif"), 0);
    const bool recorded = software.Read("versions.txt").find("Version=2.2") != std::string::npos;
    EXPECT_EQ(recorded, c.status == kExitOk);
  }
}

// An installation that has been running signed and whose key line was damaged, facing a mirror that strips
// the index and serves its own program: nothing is fetched or installed, and the user is told what to do.
TEST_F(SignedRunTest, ADamagedKeyListNeverFallsBackToTheUnsignedUpdate) {
  const std::string key = test::Keygen(keys.Path() + "cle.pem");
  Publish({"cle.pem"});
  ::unlink((tree.Path() + "index_signe.txt").c_str());
  tree.Write("soft/Ondaleo.exe", "programme pirate");
  ASSERT_EQ(test::RunServerProgram({"publish", tree.Path()}).status, 0);
  software.Write("derniere_publication.txt", "[Index signe]\r\nPublication=5\r\n");
  TrustKey("Cle0=" + key.substr(0, 43));  // its padding dropped

  const test::ProgramResult run = RunUnattended();
  EXPECT_EQ(run.status, kExitRunFailed) << run.out << run.err;
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(software.Read("Ondaleo.exe"), "programme 2.1");
  std::string err = run.err;
  std::replace(err.begin(), err.end(), '\n', ' ');
  EXPECT_NE(err.find("Aucune cl\xC3\xA9 de confiance de URLs_update.txt n'est lisible"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace ovl
