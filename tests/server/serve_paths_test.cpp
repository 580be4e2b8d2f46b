// serve answers from inside its root only, and serves the names the update manager asks for.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "net/url_escape.h"
#include "tests/server/background_server.h"
#include "tests/server/sample_tree.h"
#include "tests/support/temp_dir.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSecret = "mot de passe";

struct Answer {
  int status = 0;
  std::string body;
};

Answer Get(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_url_encode(false);  // the paths go on the wire exactly as written
  const auto answer = client.Get(path.c_str());
  return answer ? Answer{answer->status, answer->body} : Answer{};
}

TEST(ServePaths, NothingOutsideTheRootIsServed) {
  TempDir tree;
  const std::string root = WriteSampleTree(tree);
  tree.Write("secret.txt", kSecret);
  tree.Write("dehors/listed.txt", kSecret);
  fs::create_symlink(tree.Path() + "secret.txt", root + "/soft/lien.txt");
  fs::create_directory_symlink(tree.Path() + "dehors", root + "/soft/dossier");
  InProcessTreeServer serve(root);

  const std::vector<std::string> paths = {"/../secret.txt",
                                          "/soft/../../secret.txt",
                                          "/%2e%2e/secret.txt",
                                          "/soft/%2E%2E/%2e%2e/secret.txt",
                                          "/soft/..%2f..%2fsecret.txt",
                                          "/soft/lien.txt",
                                          "/soft/dossier/listed.txt",
                                          "/soft/dossier/listfiles.php",
                                          "/../dehors/listfiles.php"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const Answer answer = Get(serve.Port(), path);
    EXPECT_TRUE(answer.status == 403 || answer.status == 404) << answer.status;
    EXPECT_EQ(answer.body.find(kSecret), std::string::npos);
    EXPECT_EQ(answer.body.find("listed.txt"), std::string::npos);
  }
  // The link that leads out is left out of its folder's listing as well.
  EXPECT_EQ(Get(serve.Port(), "/soft/listfiles.php").body.find("lien.txt"), std::string::npos);
  EXPECT_EQ(Get(serve.Port(), "/nothing.txt").status, 404);
  EXPECT_NE(serve.StopAndLog().find("GET /../secret.txt 403"), std::string::npos);
}

TEST(ServePaths, NamesAreServedAsTheClientEscapesThem) {
  TempDir tree;
  const std::string root = WriteSampleTree(tree);
  fs::create_symlink("radio1.htm", root + "/liste_radio/lien interne.htm");
  InProcessTreeServer serve(root);
  for (const std::string name : {"Radio Fran\xE7"
                                 "aise.htm",
                                 "radio1.htm", "lien interne.htm"}) {
    SCOPED_TRACE(name);
    const Answer answer = Get(serve.Port(), "/liste_radio/" + net::EscapePathSegment(name));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, tree.Read("root/liste_radio/" + name));
  }
  const Answer binary = Get(serve.Port(), "/liste_radio/logo/radio1.gif");
  EXPECT_EQ(binary.body, tree.Read("root/liste_radio/logo/radio1.gif"));
}

}  // namespace
}  // namespace ovl::test
