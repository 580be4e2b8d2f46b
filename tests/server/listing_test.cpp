// The listings of publish, serve and listfiles.php: the same bytes, read by the update manager as the files
// of the folder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "net/listing.h"
#include "server/folder_listing.h"
#include "server/listing_format.h"
#include "server/publish.h"
#include "tests/server/background_server.h"
#include "tests/server/sample_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kFolders = {"/liste_radio/", "/liste_radio/logo/", "/soft/"};

std::string Get(int port, const std::string& path, int* status = nullptr) {
  httplib::Client client("127.0.0.1", port);
  client.set_url_encode(false);
  const auto answer = client.Get(path.c_str());
  if (status) *status = answer ? answer->status : 0;
  return answer ? answer->body : std::string("(no answer)");
}

void ExpectSameEntries(const net::ServerListing& got, const net::ServerListing& expected) {
  EXPECT_EQ(got.names, expected.names);
  EXPECT_EQ(got.sizes, expected.sizes);
  EXPECT_EQ(got.checksums, expected.checksums);
}

int PublishTree(const std::string& root, std::string* errors = nullptr) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = server::Publish(root, {}, out, err);
  if (errors) *errors = err.str();
  return status;
}

TEST(Listing, AcceptedNamesReadBackAsThemselves) {
  const std::vector<std::string> names = {"a.txt",
                                          "a|b",
                                          "a |b",
                                          "a| b",
                                          "a |||",
                                          "fin ",
                                          " d\xE9"
                                          "but",
                                          "x<li",
                                          "li>",
                                          "<l i>",
                                          "Caf\xE9.htm"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(server::ListingNameProblem(name).has_value());
    const net::ServerListing parsed = net::ParseListing(server::ListingLine(name, 12, 0x06b9df6f));
    ASSERT_EQ(parsed.Count(), 1);
    EXPECT_EQ(parsed.names[0], name);
    EXPECT_EQ(parsed.sizes[0], "12");
    EXPECT_EQ(parsed.checksums[0], "6b9df6f");
  }
}

TEST(Listing, PublishAndServeGiveWhatTheClientReadsAsTheFolder) {
  TempDir tree;
  const std::string root = WriteSampleTree(tree);
  ASSERT_EQ(PublishTree(root), 0);
  InProcessTreeServer serve(root);
  for (const std::string& folder : kFolders) {
    SCOPED_TRACE(folder);
    const std::string published = tree.Read("root" + folder + "listfiles.php");
    int status = 0;
    EXPECT_EQ(Get(serve.Port(), folder + "listfiles.php", &status), published);
    EXPECT_EQ(status, 200);
    // An independent listing of the folder (zlib's CRC-32, printf's hexadecimal).
    ExpectSameEntries(net::ParseListing(published), net::ParseListing(MakeListing(root + folder)));
  }
  const net::ServerListing radios = net::ParseListing(tree.Read("root/liste_radio/listfiles.php"));
  // Byte order: capitals, small letters, then accented bytes.
  EXPECT_EQ(radios.names, (std::vector<std::string>{"Radio Fran\xE7"
                                                    "aise.htm",
                                                    "Zebre.htm", "radio1.htm", "\xC9toile.htm"}));
  const net::ServerListing soft = net::ParseListing(tree.Read("root/soft/listfiles.php"));
  ASSERT_EQ(soft.names[2], "c.dat");
  EXPECT_EQ(soft.checksums[2], "6b9df6f");  // no leading zero
  const net::ServerListing logos = net::ParseListing(tree.Read("root/liste_radio/logo/listfiles.php"));
  ASSERT_EQ(logos.names[1], "vide.png");
  EXPECT_EQ(logos.checksums[1], "0");  // empty
}

TEST(Listing, ServeListsTheFilesAsTheyAreNow) {
  TempDir tree;
  const std::string root = WriteSampleTree(tree);
  InProcessTreeServer serve(root);
  const std::string before = Get(serve.Port(), "/soft/listfiles.php");
  tree.Write("root/soft/c.dat", "123456789");
  tree.Write("root/soft/nouveau.bin", "0123456789");
  const net::ServerListing after = net::ParseListing(Get(serve.Port(), "/soft/listfiles.php"));
  EXPECT_NE(before.find("<li>c.dat | 1 || 6b9df6f</li>"), std::string::npos);
  ExpectSameEntries(after, net::ParseListing(MakeListing(root + "/soft/")));
  ASSERT_EQ(after.names[2], "c.dat");
  EXPECT_EQ(after.checksums[2], "cbf43926");
}

TEST(Listing, PhpScriptAnswersByteForByteAsServe) {
  TempDir tree;
  const std::string root = WriteSampleTree(tree);
  tree.Write("root/soft/a | b.txt", "left out by all three");
  tree.Write("root/soft/B.TXT", "capitals sort first");
  const fs::path script = fs::path(OVL_TEST_DATA_DIR) / "../../server/listfiles.php";
  for (const std::string& folder : kFolders) fs::copy_file(script, root + folder + "listfiles.php");

  const int port = FreePort();
  BackgroundServer php("php", {"-S", "127.0.0.1:" + std::to_string(port), "-t", root}, port);
  if (!php.Started()) GTEST_SKIP() << "php -S could not be started (php-cli missing?)";
  InProcessTreeServer serve(root);
  for (const std::string& folder : kFolders) {
    SCOPED_TRACE(folder);
    const std::string served = Get(serve.Port(), folder + "listfiles.php");
    EXPECT_EQ(Get(port, folder + "listfiles.php"), served);
    EXPECT_EQ(net::ParseListing(served).Count(),
              net::ParseListing(MakeListing(root + folder)).Count() - (folder == "/soft/" ? 1 : 0));
  }
}

TEST(Listing, TextFilesThatInstallDifferentlyAreFoundAndPublishWarnsOfThem) {
  TempDir folder;
  const std::string pastFirstPiece(300 * 1024, '\n');
  const struct {
    std::string name;
    std::string content;
    bool rewritten;
  } cases[] = {
      {"a.txt", "un\ndeux\n", true},
      {"B.HTM", "un\n", true},
      {"c.html.bak", "un\n", false},
      {"d.txt", "un\r\ndeux\r\n", false},
      {"e.txt", pastFirstPiece + "\r", false},
      {"f.txt", "sans fin de ligne", false},  // given CR LF, but there is none to give
      {"g.txt", "", false},
      {"h.dat", "un\ndeux\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server::RewrittenOnInstall(c.name, folder.Write(c.name, c.content)), c.rewritten) << c.name;
  }
  EXPECT_FALSE(server::RewrittenOnInstall("absent.txt", folder.Path() + "/absent.txt"));

  TempDir tree;
  const std::string root = WriteSampleTree(tree);
  tree.Write("root/soft/notes.txt", "une ligne\n");
  std::string warnings;
  EXPECT_EQ(PublishTree(root, &warnings), 0);
  EXPECT_NE(warnings.find("attention : soft/notes.txt : fichier texte sans CR LF"), std::string::npos)
      << warnings;
  EXPECT_EQ(warnings.find("Lisez-moi.txt"), std::string::npos) << warnings;
}

TEST(Listing, PublishRefusesNamesTheClientCannotReadAndWritesNothing) {
  const std::vector<std::string> names = {"a | b",  "a || b",      "x<LI>y",    "fin |",
                                          "fin ||", "anti\\slash", "tab\tname", "saut\nligne"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TempDir tree;
    const std::string root = WriteSampleTree(tree);
    tree.Write("root/soft/" + name, "0123456789");
    std::string errors;
    EXPECT_EQ(PublishTree(root, &errors), 1);
    EXPECT_NE(errors.find("soft/"), std::string::npos) << errors;
    for (const std::string& folder : kFolders) EXPECT_FALSE(tree.Exists("root" + folder + "listfiles.php"));

    InProcessTreeServer serve(root);  // serve leaves the name out of its answer
    const net::ServerListing served = net::ParseListing(Get(serve.Port(), "/soft/listfiles.php"));
    EXPECT_EQ(served.names, (std::vector<std::string>{"Lisez-moi.txt", "OVLUpdate.exe", "c.dat"}));
  }
}

}  // namespace
}  // namespace ovl::test
