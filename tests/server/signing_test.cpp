// The publisher's signing: keygen, publish --sign, verify, and serve handing out the signed index.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/sha256.h"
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

  // Published again at once, and after a clock set back: the number still grows. Without --expires the index
  // expires all the same, after the default days.
  ASSERT_EQ(RunServerProgram({"publish", tree.root, "--sign", tree.secret}).status, 0);
  const IndexReading second = ReadSignedIndex(tree.dir.Read("root/index_signe.txt"));
  ASSERT_TRUE(second.index);
  EXPECT_GT(second.index->publication, first.index->publication);
  ASSERT_TRUE(second.index->expires);
  EXPECT_NEAR(static_cast<double>(*second.index->expires - Now()), server::kDefaultExpiryDays * 86400.0, 120);
  server::IndexSigning pastClock{{*server::ReadSecretKeyFile(tree.secret).key}, std::nullopt, 1'000'000'000};
  std::ostringstream out, err;
  ASSERT_EQ(server::Publish(tree.root, {}, &pastClock, out, err), 0) << err.str();
  const IndexReading third = ReadSignedIndex(tree.dir.Read("root/index_signe.txt"));
  ASSERT_TRUE(third.index);
  EXPECT_EQ(third.index->publication, second.index->publication + 1);
  EXPECT_FALSE(third.index->expires);

  // Never expiring is asked for explicitly.
  ASSERT_EQ(RunServerProgram({"publish", tree.root, "--sign", tree.secret, "--no-expiry"}).status, 0);
  const IndexReading fourth = ReadSignedIndex(tree.dir.Read("root/index_signe.txt"));
  ASSERT_TRUE(fourth.index);
  EXPECT_FALSE(fourth.index->expires);
}

// Only an index the signing keys verify gives the previous number: anything else planted in the tree (a huge
// number to make the next one wrap, another key's index, a damaged one) is said and the clock decides.
TEST(Signing, OnlyAnIndexOfTheSigningKeysGivesThePreviousNumber) {
  SignedTree tree;
  PublishSigned(tree);
  const SecretKey key = *server::ReadSecretKeyFile(tree.secret).key;
  const SecretKey other = *GenerateSecretKey();
  const auto indexNumbered = [&](std::uint64_t number, const SecretKey& by) {
    SignedIndex content = *ReadSignedIndex(tree.dir.Read("root/index_signe.txt")).index;
    content.publication = number;
    return WriteSignedIndex(content, {by}).text;
  };
  const std::string unsignedHuge =
      "format 1\npublication 18446744073709551614\nversions 3 " + Sha256Hex(*Sha256Of("abc")) + "\n";
  const struct {
    const char* what;
    std::string planted;
    const char* said;
  } cases[] = {
      {"unsigned, near the largest number", unsignedHuge, "signé par aucune des clés de --sign"},
      {"signed by another key", indexNumbered(18446744073709551614u, other), "signé par aucune des clés"},
      {"damaged", "format 1\npublication 9x\n", "illisible (ligne 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tree.dir.Write("root/index_signe.txt", c.planted);
    const ProgramResult run = RunServerProgram({"publish", tree.root, "--sign", tree.secret});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("attention : index_signe.txt précédent " + std::string(c.said)), std::string::npos)
        << run.err;
    const IndexReading now = ReadSignedIndex(tree.dir.Read("root/index_signe.txt"));
    ASSERT_TRUE(now.index);
    EXPECT_NEAR(static_cast<double>(now.index->publication), static_cast<double>(Now()), 120);
  }

  // Our own index at the largest number: nothing can follow it, and nothing is written.
  const std::string largest = indexNumbered(18446744073709551615u, key);
  tree.dir.Write("root/index_signe.txt", largest);
  const ProgramResult refused = RunServerProgram({"publish", tree.root, "--sign", tree.secret});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("est le plus grand possible"), std::string::npos) << refused.err;
  EXPECT_EQ(tree.dir.Read("root/index_signe.txt"), largest);
}

// Files are installed by name without regard to case: two such names in one folder would overwrite each other
// at every run.
TEST(Signing, PublishRefusesNamesEqualButForCase) {
  for (const bool sign : {false, true}) {
    SCOPED_TRACE(sign ? "signed" : "unsigned");
    SignedTree tree;
    PublishSigned(tree);
    tree.dir.Write("root/soft/Twin.dat", "A");
    tree.dir.Write("root/soft/twin.dat", "B");
    const std::string before = tree.dir.Read("root/soft/listfiles.php");
    std::vector<std::string> args = {"publish", tree.root};
    if (sign) args.insert(args.end(), {"--sign", tree.secret});
    const ProgramResult run = RunServerProgram(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("soft/twin.dat : même nom que soft/Twin.dat à la casse près"), std::string::npos)
        << run.err;
    EXPECT_EQ(tree.dir.Read("root/soft/listfiles.php"), before);
  }
}

// An installation that takes the tree's soft/URLs_update.txt trusts only its keys from then on: publish and
// verify refuse a list that would leave it without a key that signs.
TEST(Signing, AShippedKeyListMustNameAKeyThatSigns) {
  SignedTree tree;
  PublishSigned(tree);
  const std::string other = Keygen(tree.dir.Path() + "autre.pem");
  const std::string head = "[Liste des URLs d'update]\r\nURL0=http://127.0.0.1:1\r\n[Cles publiques]\r\n";
  const struct {
    const char* what;
    std::string name;
    std::string list;
    bool accepted;
  } cases[] = {
      {"the signing key", "URLs_update.txt", head + "Cle0=" + tree.key + "\r\n", true},
      {"another key and the signing one", "urls_update.txt",
       head + "Cle0=" + other + "\r\nCle4=" + tree.key + "\r\n", true},
      {"no key section", "URLs_update.txt", head.substr(0, head.find("[Cles")), false},
      {"an empty section", "URLs_update.txt", head, false},
      {"padding dropped", "URLs_update.txt", head + "Cle0=" + tree.key.substr(0, 43) + "\r\n", false},
      {"another spelling, another key only", "urls_UPDATE.txt", head + "Cle0=" + other + "\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tree.dir.Write("root/soft/" + c.name, c.list);
    const ProgramResult publish = RunServerProgram({"publish", tree.root, "--sign", tree.secret});
    EXPECT_EQ(publish.status, c.accepted ? 0 : 1) << publish.err;
    if (!c.accepted) {
      EXPECT_NE(publish.err.find("soft/" + c.name + " : aucune"), std::string::npos) << publish.err;
      // Published by today's rule (signed by the key it does not list), the tree fails verification.
      tree.dir.Write("root/soft/" + c.name, head + "Cle0=" + tree.key + "\r\n");
      ASSERT_EQ(RunServerProgram({"publish", tree.root, "--sign", tree.secret}).status, 0);
      tree.dir.Write("root/soft/" + c.name, c.list);
      ASSERT_EQ(RunServerProgram({"publish", tree.root}).status, 0);  // the listings follow the change
    }
    const ProgramResult verify = RunServerProgram({"verify", tree.root, "--key", tree.key});
    EXPECT_EQ(verify.status, c.accepted ? 0 : 1) << verify.out << verify.err;
    if (!c.accepted) {
      EXPECT_NE(verify.err.find("soft/" + c.name + " : aucune"), std::string::npos) << verify.err;
    }
    fs::remove(tree.root + "/soft/" + c.name);
  }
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
      {"publish", root, "--no-expiry"},
      {"publish", root, "--sign", dir.Path() + "x.pem", "--expires", "30", "--no-expiry"},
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
