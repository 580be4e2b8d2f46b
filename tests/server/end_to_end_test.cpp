// A whole update by the update manager from a tree made ready by publish and served by a plain static
// HTTP server, which serves "listfiles.php" as it is.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "server/publish.h"
#include "tests/server/background_server.h"
#include "tests/server/sample_tree.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace ovl::test {
namespace {

// python's http.server cannot serve names that are not UTF-8: this tree keeps to ASCII names.
void WriteTree(const TempDir& tree) {
  tree.Write("root/versions.txt", kSampleManifest);
  tree.Write("root/liste_radio/radio1.htm", "<html>\r\n<font name=\"titre\">Radio Un</font>\r\n</html>\r\n");
  tree.Write("root/liste_radio/radio2.htm", "<html>\r\n<font name=\"titre\">Deux FM</font>\r\n</html>\r\n");
  // The length 16 is given because the data holds zero bytes; a plain literal would end at the
  // first one.
  tree.Write("root/liste_radio/logo/radio2.gif", std::string("GIF89a\x01\0\x01\0\x80\0\0\xFF\xFF\xFF", 16));
  tree.Write("root/soft/OVLUpdate.exe", "#!/bin/sh\necho nouveau programme de mise a jour\n");
  tree.Write("root/soft/Lisez moi.txt", "Version 2.2\r\n");
}

// An installation older than the published tree in both records, so the software and the radio
// list are both due. Its server list names only the test's own port.
void WriteSoftwareFolder(const TempDir& folder, int port) {
  folder.Write("app/versions.txt",
               "[Version Soft]\r\nVersion=2.1\r\nDate=01/01/24\r\nComment=\r\n"
               "[Version Liste Radio]\r\nVersion=2023.12\r\nDate=01/12/23\r\nComment=\r\n");
  folder.Write("app/Ondaleo.ini", "[Ondaleo]\r\nDerniere Update=01/01/24\r\n");
  folder.Write("app/URLs_update.txt",
               "[Liste des URLs d'update]\r\nURL0=http://127.0.0.1:" + std::to_string(port) + "\r\n");
  // Radio Un is already installed and Deux FM is not, so only the second is a new station for the
  // menu page.
  folder.Write("app/html/radio1.htm", "<font name=\"titre\">Radio Un</font>\r\n");
  // The user took Radio Un out of the personal list.
  folder.Write("app/html/haut.htm", "<select>\r\n<!--<option value=\"radio1.htm\">Radio Un</option>-->\r\n");
}

TEST(EndToEnd, ClientUpdatesFromAPublishedTreeOnAStaticServer) {
  TempDir tree;
  WriteTree(tree);
  std::ostringstream published;
  std::ostringstream errors;
  // Must come before the server is asked for anything: publishing puts into the tree the file list
  // that a static server cannot compute.
  ASSERT_EQ(server::Publish(tree.Path() + "root", {}, published, errors), 0) << errors.str();

  const int port = FreePort();
  // Declared after tree, so it is stopped before the folder it serves is removed.
  BackgroundServer python(
      "python3",
      {"-m", "http.server", "--bind", "127.0.0.1", std::to_string(port), "--directory", tree.Path() + "root"},
      port);
  // Skipped and not failed, since a machine without python3 says nothing about the update itself.
  if (!python.Started()) GTEST_SKIP() << "python3 -m http.server could not be started";
  TempDir software;
  WriteSoftwareFolder(software, port);

  // Runs the built program as a process of its own, so the test judges only its exit status and
  // the files it leaves.
  const ProgramResult run =
      RunProgram(BuiltProgram("ovlupdate"), {"--console", "--yes", "--dir", software.Path() + "app"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  EXPECT_EQ(software.Read("app/html/radio2.htm"), tree.Read("root/liste_radio/radio2.htm"));
  EXPECT_EQ(software.Read("app/html/logo/radio2.gif"), tree.Read("root/liste_radio/logo/radio2.gif"));
  EXPECT_EQ(software.Read("app/Lisez moi.txt"), "Version 2.2\r\n");
  // The new OVLUpdate.exe is expected under this temporary name, unlike "Lisez moi.txt", which
  // goes straight to the software folder under its own.
  EXPECT_EQ(software.Read("app/html/fichier_tmp.tmp"), tree.Read("root/soft/OVLUpdate.exe"));
  // The local version file must now carry the server's versions and dates, or the next check would
  // offer the same update again.
  const std::string versions = software.Read("app/versions.txt");
  EXPECT_NE(versions.find("Version=2.2\r\nDate=15/03/24"), std::string::npos) << versions;
  EXPECT_NE(versions.find("Version=2024.03\r\nDate=16/03/24"), std::string::npos) << versions;
  const std::string page = software.Read("app/html/haut.htm");
  // The new station is added as a visible option, while the one the user had commented out stays
  // that way.
  EXPECT_NE(page.find("<option value=\"radio2.htm\">Deux FM</option>\r\n"), std::string::npos) << page;
  EXPECT_NE(page.find("<!--<option value=\"radio1.htm\">Radio Un</option>-->"), std::string::npos) << page;
}

}  // namespace
}  // namespace ovl::test
