// The publisher's signing: keygen, publish --sign, verify, and serve handing out the signed index.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "records/signed_index.h"
#include "server/publish.h"
#include "server/secret_key_file.h"
#include "server/tree_verify.h"
#include "tests/server/background_server.h"
#include "tests/server/sample_tree.h"
#include "tests/support/server_program.h"
#include "tests/support/temp_dir.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct SignedTree {
  TempDir dir;
  std::string root;
  std::string key;  // the public key, base64
  std::string secret;
};

void PublishSigned(SignedTree& tree) {
  tree.root = WriteSampleTree(tree.dir);
  tree.secret = tree.dir.Path() + "cle.pem";
  tree.key = Keygen(tree.secret);
  const ProgramResult run =
      RunServerProgram({"publish", tree.root, "--sign", tree.secret, "--expires", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("index_signe.txt : publication "), std::string::npos) << run.out;
}

TEST(Signing, KeygenWritesAPrivateFileAndNeverReplacesOne) {
  TempDir dir;
  const std::string path = dir.Path() + "cle.pem";
  const std::string printed = Keygen(path);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const server::SecretKeyReading reading = server::ReadSecretKeyFile(path);
  ASSERT_TRUE(reading.key) << reading.problem;
  EXPECT_EQ(FormatPublicKey(*PublicKeyOf(*reading.key)), printed);
  EXPECT_TRUE(dir.Read("cle.pem").starts_with("-----BEGIN PRIVATE KEY-----\n"));

  const std::string before = dir.Read("cle.pem");
  const ProgramResult again = RunServerProgram({"keygen", path});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_NE(again.err.find("existe déjà"), std::string::npos) << again.err;
  EXPECT_EQ(dir.Read("cle.pem"), before);

  // Not through a link either, even one that leads nowhere yet.
  fs::create_symlink(dir.Path() + "ailleurs.pem", dir.Path() + "lien.pem");
  EXPECT_EQ(RunServerProgram({"keygen", dir.Path() + "lien.pem"}).status, 1);
  EXPECT_FALSE(dir.Exists("ailleurs.pem"));
}

TEST(Signing, PublishedTreeVerifiesAndItsPublicationNumberGrows) {
  SignedTree tree;
  PublishSigned(tree);
  const ProgramResult verify = RunServerProgram({"verify", tree.root, "--key", tree.key});
  EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
  EXPECT_NE(verify.out.find("Arborescence conforme"), std::string::npos) << verify.out;

  const IndexReading first = ReadSignedIndex(tree.dir.Read("root/index_signe.txt"));
  ASSERT_TRUE(first.index) << first.problem;
  EXPECT_EQ(first.index->files.size(), 9u);  // hidden files and sub-folders are not served, so not bound
  EXPECT_NE(first.index->Find("liste_radio/",
                              "Radio Fran\xE7"
                              "aise.htm"),
            nullptr);
  EXPECT_GE(first.index->publication, static_cast<std::uint64_t>(Now() - 60));
  ASSERT_TRUE(first.index->expires);
  EXPECT_NEAR(static_cast<double>(*first.index->expires - Now()), 30.0 * 86400, 120);

  // Published again at once, and after a clock set back: the number still grows.
  ASSERT_EQ(RunServerProgram({"publish", tree.root, "--sign", tree.secret}).status, 0);
  const IndexReading second = ReadSignedIndex(tree.dir.Read("root/index_signe.txt"));
  ASSERT_TRUE(second.index);
  EXPECT_GT(second.index->publication, first.index->publication);
  EXPECT_FALSE(second.index->expires);
  server::IndexSigning pastClock{{*server::ReadSecretKeyFile(tree.secret).key}, std::nullopt, 1'000'000'000};
  std::ostringstream out, err;
  ASSERT_EQ(server::Publish(tree.root, {}, &pastClock, out, err), 0) << err.str();
  const IndexReading third = ReadSignedIndex(tree.dir.Read("root/index_signe.txt"));
  ASSERT_TRUE(third.index);
  EXPECT_EQ(third.index->publication, second.index->publication + 1);

  // A previous index whose number cannot be read stops the publication: guessing could go backwards.
  const std::string damaged = "format 1\npublication 9x\n";
  tree.dir.Write("root/index_signe.txt", damaged);
  const ProgramResult refused = RunServerProgram({"publish", tree.root, "--sign", tree.secret});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("index_signe.txt précédent illisible (ligne 2"), std::string::npos)
      << refused.err;
  EXPECT_EQ(tree.dir.Read("root/index_signe.txt"), damaged);
}

TEST(Signing, VerifyFailsOnEveryDifferenceFromTheSignedIndex) {
  const struct {
    const char* what;
    void (*change)(const SignedTree&);
    const char* reported;
  } cases[] = {
      {"a file changed, same size", [](const SignedTree& t) { t.dir.Write("root/soft/c.dat", "d"); },
       "soft/c.dat : SHA-256 différent"},
      {"a file grown", [](const SignedTree& t) { t.dir.Write("root/soft/c.dat", "cc"); },
       "soft/c.dat : 2 octets, l'index en annonce 1"},
      {"versions.txt changed",
       [](const SignedTree& t) { t.dir.Write("root/versions.txt", std::string(kSampleManifest) + "\r\n"); },
       "versions.txt : contenu différent"},
      {"a file added", [](const SignedTree& t) { t.dir.Write("root/liste_radio/logo/pirate.gif", "GIF"); },
       "liste_radio/logo/pirate.gif : fichier servi mais absent de l'index"},
      {"a file removed", [](const SignedTree& t) { fs::remove(t.root + "/soft/OVLUpdate.exe"); },
       "soft/OVLUpdate.exe : dans l'index mais absent"},
      {"the index removed", [](const SignedTree& t) { fs::remove(t.root + "/index_signe.txt"); },
       "index_signe.txt absent"},
      {"the index malformed",
       [](const SignedTree& t) {
         t.dir.Write("root/index_signe.txt", t.dir.Read("root/index_signe.txt") + "x\n");
       },
       "index_signe.txt : index illisible, ligne"},
      {"the index re-signed by another key",
       [](const SignedTree& t) {
         const std::string other = t.dir.Path() + "autre.pem";
         ASSERT_EQ(RunServerProgram({"keygen", other}).status, 0);
         ASSERT_EQ(RunServerProgram({"publish", t.root, "--sign", other}).status, 0);
       },
       "aucune signature valide par une clé de confiance"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SignedTree tree;
    PublishSigned(tree);
    c.change(tree);
    const ProgramResult verify = RunServerProgram({"verify", tree.root, "--key", tree.key});
    EXPECT_EQ(verify.status, 1) << verify.out;
    EXPECT_NE(verify.err.find(c.reported), std::string::npos) << verify.err;
    EXPECT_NE(verify.err.find("Arborescence non conforme"), std::string::npos) << verify.err;
  }
}

TEST(Signing, VerifyRefusesAnExpiredIndex) {
  TempDir dir;
  const std::string root = WriteSampleTree(dir);
  const SecretKey key = *GenerateSecretKey();
  // Signed three days ago for one day.
  server::IndexSigning signing{{key}, 1, Now() - 3 * 86'400};
  std::ostringstream out, err;
  ASSERT_EQ(server::Publish(root, {}, &signing, out, err), 0) << err.str();
  std::ostringstream report, problems;
  EXPECT_EQ(server::VerifyTree(root, {*PublicKeyOf(key)}, Now(), report, problems), 1);
  EXPECT_NE(problems.str().find("index expiré le "), std::string::npos) << problems.str();
  EXPECT_EQ(server::VerifyTree(root, {*PublicKeyOf(key)}, Now() - 3 * 86'400 + 60, report, problems), 0)
      << problems.str();
}

TEST(Signing, TwoSignaturesOneTrustedKeySuffices) {
  TempDir dir;
  const std::string root = WriteSampleTree(dir);
  const std::string oldKey = Keygen(dir.Path() + "ancienne.pem");
  const std::string newKey = Keygen(dir.Path() + "nouvelle.pem");
  const std::string otherKey = Keygen(dir.Path() + "autre.pem");
  ASSERT_EQ(RunServerProgram({"publish", root, "--sign", dir.Path() + "ancienne.pem", "--sign",
                              dir.Path() + "nouvelle.pem"})
                .status,
            0);
  const IndexReading reading = ReadSignedIndex(dir.Read("root/index_signe.txt"));
  ASSERT_TRUE(reading.index) << reading.problem;
  EXPECT_EQ(reading.index->signatures.size(), 2u);
  EXPECT_EQ(RunServerProgram({"verify", root, "--key", oldKey}).status, 0);
  EXPECT_EQ(RunServerProgram({"verify", root, "--key", newKey}).status, 0);
  EXPECT_EQ(RunServerProgram({"verify", root, "--key", otherKey, "--key", newKey}).status, 0);
  EXPECT_EQ(RunServerProgram({"verify", root, "--key", otherKey}).status, 1);
}

TEST(Signing, CommandLineMistakesAreUsageErrors) {
  TempDir dir;
  const std::string root = WriteSampleTree(dir);
  const std::vector<std::string> mistakes[] = {
      {"verify", root},
      {"verify", root, "--key", "pas-une-cle"},
      {"publish", root, "--expires", "30"},
      {"publish", root, "--sign", dir.Path() + "x.pem", "--expires", "0"},
      {"keygen"},
  };
  for (const std::vector<std::string>& args : mistakes) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(RunServerProgram(args).status, 2);
  }
  // A secret key file that is not one: nothing is published.
  dir.Write("faux.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  const ProgramResult run = RunServerProgram({"publish", root, "--sign", dir.Path() + "faux.pem"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("pas une clé secrète Ed25519"), std::string::npos) << run.err;
  EXPECT_FALSE(dir.Exists("root/index_signe.txt"));
  EXPECT_FALSE(dir.Exists("root/soft/listfiles.php"));
}

TEST(Signing, ServeHandsOutTheIndexAsAStaticFile) {
  SignedTree tree;
  PublishSigned(tree);
  InProcessTreeServer serve(tree.root);
  httplib::Client client("127.0.0.1", serve.Port());
  const auto answer = client.Get("/index_signe.txt");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, tree.dir.Read("root/index_signe.txt"));
}

}  // namespace
}  // namespace ovl::test
