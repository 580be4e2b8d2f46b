// Start-up with signed updates: trees published by `ovlupdate-server publish --sign`, served on 127.0.0.1,
// and an installation that trusts the publisher's key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/exit_status.h"
#include "app/startup.h"
#include "engine/update_run.h"
#include "records/publication_record.h"
#include "records/server_list.h"
#include "records/signed_index.h"
#include "tests/support/server_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl {
namespace {

namespace fs = std::filesystem;

// No test here writes a versions.txt into the installation, so both entries count as new and an
// accepted server leads to the update dialog.
const std::string kManifest =
    "[Version Soft]\r\nVersion=2.2\r\nDate=25/03/10\r\nComment=Logiciel\r\n"
    "[Version Liste Radio]\r\nVersion=45\r\nDate=01/02/10\r\nComment=Radios\r\n";

// An update tree in `dir`, published (and signed when `secret` is given); its root folder.
std::string PublishTree(const test::TempDir& dir, const std::string& secret) {
  // The same files are written at each call, so publishing twice into one folder gives a newer
  // publication of unchanged content. The publisher runs as a program of its own, and its failure
  // is reported with EXPECT because a function that returns a value cannot use ASSERT.
  dir.Write("versions.txt", kManifest);
  dir.Write("soft/Ondaleo.exe", "programme");
  dir.Write("liste_radio/radio1.htm", "<font name=\"titre\">Radio Un</font>\r\n");
  dir.Write("liste_radio/logo/radio1.gif", "GIF89a");
  std::vector<std::string> args = {"publish", dir.Path()};
  // An empty secret publishes without a signature, which is how the tests get a mirror with no
  // acceptable index.
  if (!secret.empty()) args.insert(args.end(), {"--sign", secret, "--expires", "30"});
  const test::ProgramResult run = test::RunServerProgram(args);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  return dir.Path();
}

// An index that does not read fails the test here. The 0 returned then only keeps the caller from
// reading an absent index.
std::uint64_t PublicationOf(const test::TempDir& tree) {
  const IndexReading reading = ReadSignedIndex(tree.Read("index_signe.txt"));
  EXPECT_TRUE(reading.index) << reading.problem;
  return reading.index ? reading.index->publication : 0;
}

// Stands in for the user. It keeps what start-up reports, and answers the dialog with Cancelled so
// that a run ends once a server has been accepted, before any file of the update is fetched.
class RecordingFrontEnd : public FrontEnd {
 public:
  void ShowNotice(Notice notice) override { notices.push_back(notice); }
  void ShowNoServerAccepted(NoServerCause cause) override {
    causes.push_back(cause);
    // The cause comes in addition to the ordinary notice, so a refusal shows in both lists and the
    // tests can compare each of them whole.
    ShowNotice(Notice::Unreachable);
  }
  void ShowSigningFault(SigningFault fault) override { faults.push_back(fault); }
  DialogEnd RunUpdateDialog(const RunInputs& inputs) override {
    dialogServer = inputs.offer.serverUrl;
    // Without a signed index the number stays 0, which the unsigned tests take as proof that none
    // reached the run.
    if (inputs.offer.index) dialogPublication = inputs.offer.index->publication;
    return DialogEnd::Cancelled;
  }
  std::vector<Notice> notices;
  std::vector<NoServerCause> causes;
  std::vector<SigningFault> faults;
  std::string dialogServer;
  std::uint64_t dialogPublication = 0;
};

// One installation, one signed tree with its server, and the key that signed it. A test writes the
// server list and keys with ListServers, calls Run, then looks at the exit status, the front end,
// the requests received and the publication record.
class SignedStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    // The options set here name no folder, so the current directory is what leads RunStartup to
    // this installation.
    fs::current_path(software.Path());
    unsetenv("DISPLAY");
    // Shorter timings keep the waits for servers brief.
    options.timing.second = std::chrono::milliseconds(100);
    options.timing.attemptExtra = std::chrono::milliseconds(300);
    // Keygen writes the secret key to this path and returns the public half. The path then goes to
    // the publisher, the returned text into the installation's key list.
    publicKey = test::Keygen(keys.Path() + "cle.pem");
    PublishTree(goodTree, keys.Path() + "cle.pem");
  }
  void TearDown() override { fs::current_path(previous_); }

  // Writes the list, then tries seeds from 0 until the shuffled list comes back in the order
  // given: three addresses have six possible orders. The addresses must be distinct and written
  // just as LoadServerList returns them, since the search ends only on an exact match.
  void ListServers(const std::vector<std::string>& urls, const std::string& keyLines) {
    std::string file = "[Liste des URLs d'update]\r\n";
    for (std::size_t i = 0; i < urls.size(); ++i) file += "URL" + std::to_string(i) + "=" + urls[i] + "\r\n";
    software.Write("URLs_update.txt", file + keyLines);
    // The servers are asked in the file's order.
    for (std::uint32_t seed = 0;; ++seed) {
      if (LoadServerList(software.Path(), seed) == urls) {
        options.shuffleSeed = seed;
        break;
      }
    }
  }
  int Run() {
    // A fresh front end for each run, so its lists hold that run alone. The server's requests are
    // not reset here: a test that runs more than once clears them itself when it counts them.
    frontEnd = RecordingFrontEnd();
    return RunStartup(options, frontEnd);
  }
  std::vector<std::string> PathsAsked(const test::TestHttpServer& server) {
    std::vector<std::string> paths;
    for (const test::RecordedRequest& request : server.Requests()) paths.push_back(request.path);
    return paths;
  }

  // The order matters: good is built from goodTree's path, and members are destroyed in reverse,
  // so the server goes before the folder it serves.
  test::TempDir software, keys, goodTree;
  test::TestHttpServer good{goodTree.Path()};
  std::string publicKey;
  StartupOptions options;
  RecordingFrontEnd frontEnd;
  fs::path previous_;
};

TEST_F(SignedStartupTest, MirrorsWithoutAnAcceptableIndexAreSkippedAndTheSignedTreeIsUsed) {
  test::TempDir unsignedTree, otherKeyTree;
  PublishTree(unsignedTree, "");
  test::Keygen(keys.Path() + "autre.pem");
  PublishTree(otherKeyTree, keys.Path() + "autre.pem");
  test::TestHttpServer unsignedMirror{unsignedTree.Path()}, otherKeyMirror{otherKeyTree.Path()};
  // The good server comes last, so it can be reached only after both others have been asked and
  // refused.
  ListServers({unsignedMirror.BaseUrl(), otherKeyMirror.BaseUrl(), good.BaseUrl()},
              "[Cles publiques]\r\nCle0=" + publicKey + "\r\n");

  EXPECT_EQ(Run(), kExitCancelled);
  EXPECT_EQ(frontEnd.dialogServer, good.BaseUrl());
  EXPECT_EQ(frontEnd.dialogPublication, PublicationOf(goodTree)) << "the accepted index travels to the run";
  // One request for the manifest, then one for the index. A refused mirror is asked for nothing
  // more, and neither is the accepted one, as the dialog is cancelled.
  const std::vector<std::string> checkOnly = {"/versions.txt", "/index_signe.txt"};
  EXPECT_EQ(PathsAsked(unsignedMirror), checkOnly);
  EXPECT_EQ(PathsAsked(otherKeyMirror), checkOnly);
  EXPECT_EQ(PathsAsked(good), checkOnly);
  EXPECT_EQ(ReadLastPublication(software.Path()).number, PublicationOf(goodTree))
      << "kept as soon as accepted";
}

TEST_F(SignedStartupTest, AReplayedOlderIndexIsRefusedAndTheSameOneAcceptedAgain) {
  // The index from SetUp, kept before the tree is published again. It bears a valid signature by
  // the trusted key, so its lower publication number is what gives it away.
  const std::string older = goodTree.Read("index_signe.txt");
  PublishTree(goodTree, keys.Path() + "cle.pem");  // a newer publication of the same versions.txt
  const std::string newer = goodTree.Read("index_signe.txt");
  const std::uint64_t newest = PublicationOf(goodTree);
  // Cle3 stands alone: the key entries need not start at 0.
  ListServers({good.BaseUrl()}, "[Cles publiques]\r\nCle3=" + publicKey + "\r\n");
  // ASSERT, as the rest means nothing unless this run has left the newest number in the record.
  ASSERT_EQ(Run(), kExitCancelled);
  ASSERT_EQ(ReadLastPublication(software.Path()).number, newest);

  goodTree.Write("index_signe.txt", older);
  EXPECT_EQ(Run(), kExitUnreachable);
  EXPECT_EQ(frontEnd.notices, std::vector<Notice>{Notice::Unreachable});
  EXPECT_EQ(frontEnd.causes, std::vector<NoServerCause>{NoServerCause::NoSignedUpdate});
  // A refused index must not lower the record, or a second replay would pass.
  EXPECT_EQ(ReadLastPublication(software.Path()).number, newest);

  goodTree.Write("index_signe.txt", newer);  // the same index, say from another mirror
  // An equal number is accepted; only a lower one is refused.
  EXPECT_EQ(Run(), kExitCancelled);
  EXPECT_EQ(frontEnd.dialogServer, good.BaseUrl());
}

TEST_F(SignedStartupTest, WithoutAKeyNothingOfSigningIsAskedReadOrWritten) {
  // No section, an empty section and an empty value all count as no key, as long as there is no
  // record. The passes share one folder, so the last check also ensures that the next pass starts
  // without a record.
  for (const std::string& keyLines :
       std::vector<std::string>{"", "[Cles publiques]\r\n", "[Cles publiques]\r\nCle0=\r\n"}) {
    good.ClearRequests();
    ListServers({good.BaseUrl()}, keyLines);
    EXPECT_EQ(Run(), kExitCancelled) << keyLines;
    EXPECT_EQ(frontEnd.dialogPublication, 0u);
    EXPECT_EQ(PathsAsked(good), std::vector<std::string>{"/versions.txt"}) << keyLines;
    EXPECT_FALSE(software.Exists(kPublicationRecordFile));
  }
}

// Once the installation has been running signed (a record, or key entries), a key list that does not read
// stops the update before any server is asked: never a quiet fall back to the unsigned check.
TEST_F(SignedStartupTest, ASignedInstallationWithoutAReadableKeyStopsBeforeAskingAnything) {
  const std::string record = "[Index signe]\r\nPublication=5\r\n";
  struct Case {
    std::string keyLines;
    bool withRecord;
  };
  // A public key of 32 bytes takes 44 Base64 characters, the last being one =. Cutting at 43 loses
  // just that sign, and 30 is not a multiple of four. Entries with unreadable text are enough to
  // stop the update; an empty or absent section stops it only because a record exists.
  const std::vector<Case> cases = {
      {"[Cles publiques]\r\nCle0=" + publicKey.substr(0, 43) + "\r\n", false},  // padding dropped
      {"[Cles publiques]\r\nCle0=" + publicKey.substr(0, 30) + "\r\n", true},   // cut short
      {"[Cles publiques]\r\nCle0=pas une cle\r\nCle1=\r\n", false},
      {"[Cles publiques]\r\n", true},  // an empty section
      {"", true},                      // no section at all
  };
  for (const Case& c : cases) {
    good.ClearRequests();
    software.Write(kPublicationRecordFile, record);
    // The passes share the folder, so a case without a record must not inherit one from the case
    // before.
    if (!c.withRecord) fs::remove(software.Path() + kPublicationRecordFile);
    ListServers({good.BaseUrl()}, c.keyLines);
    EXPECT_EQ(Run(), kExitRunFailed) << c.keyLines;
    EXPECT_EQ(frontEnd.faults, std::vector<SigningFault>{SigningFault::kNoReadableKey}) << c.keyLines;
    EXPECT_TRUE(PathsAsked(good).empty()) << c.keyLines;
  }
}

// The record is the only defence against an older publication: one that is there but does not read stops
// the update until it is repaired, and so does one that cannot take the newer number.
TEST_F(SignedStartupTest, ARecordThatDoesNotReadOrCannotBeWrittenStopsTheUpdate) {
  ListServers({good.BaseUrl()}, "[Cles publiques]\r\nCle0=" + publicKey + "\r\n");
  const std::string path = software.Path() + kPublicationRecordFile;
  // An empty file is not the same as a missing one: it is damage too. The length 3 is given for
  // the last text so that its bytes are taken as they stand.
  for (const std::string& damaged : {std::string(), std::string("[Index signe]\r\nPublication=-1\r\n"),
                                     std::string("[Index signe]\r\nPubli"), std::string("\x01\x02\xFF", 3)}) {
    good.ClearRequests();
    software.Write(kPublicationRecordFile, damaged);
    EXPECT_EQ(Run(), kExitRunFailed) << damaged;
    EXPECT_EQ(frontEnd.faults, std::vector<SigningFault>{SigningFault::kRecordUnreadable});
    EXPECT_TRUE(PathsAsked(good).empty());
    EXPECT_EQ(software.Read(kPublicationRecordFile), damaged) << "left for the user to repair";
  }
  fs::remove(path);
  // Reading through this link would give an empty file, but the link itself is what has to be
  // refused. The remove that follows takes away the link, not its target.
  fs::create_symlink("/dev/null", path);
  EXPECT_EQ(Run(), kExitRunFailed);
  EXPECT_EQ(frontEnd.faults, std::vector<SigningFault>{SigningFault::kRecordUnreadable}) << "a link";
  fs::remove(path);
  fs::create_directory(path);
  EXPECT_EQ(Run(), kExitRunFailed);
  EXPECT_EQ(frontEnd.faults, std::vector<SigningFault>{SigningFault::kRecordUnreadable}) << "a folder";
  fs::remove(path);

  // An older number the user made read-only: the newer publication is accepted but cannot be kept.
  software.Write(kPublicationRecordFile, "[Index signe]\r\nPublication=5\r\n");
  // The record now reads well, so the run gets past the reading check and fails only when it has
  // to store the newer number.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Run(), kExitRunFailed);
  EXPECT_EQ(frontEnd.faults, std::vector<SigningFault>{SigningFault::kRecordUnwritable});
  EXPECT_TRUE(frontEnd.dialogServer.empty()) << "nothing offered";
  // The old number survives the failed write.
  EXPECT_EQ(ReadLastPublication(software.Path()).number, 5u);
}

// The program as a user starts it: every server refused for its signature is "no server answered", with the
// reason the user can act on.
TEST_F(SignedStartupTest, TheTerminalSaysWhyNoServerWasAccepted) {
  test::TempDir otherKeyTree;
  test::Keygen(keys.Path() + "autre.pem");
  PublishTree(otherKeyTree, keys.Path() + "autre.pem");
  test::TestHttpServer otherKeyMirror{otherKeyTree.Path()};
  ListServers({otherKeyMirror.BaseUrl()}, "[Cles publiques]\r\nCle0=" + publicKey + "\r\n");
  // The built program runs here in place of RunStartup with the recording front end, so this test
  // covers the wording the user sees. The only server listed is validly signed, but by a key the
  // installation does not have.
  const test::ProgramResult run =
      test::RunProgram(test::BuiltProgram("ovlupdate"), {"--console", "--verbose", "--dir", software.Path()});
  EXPECT_EQ(run.status, kExitUnreachable);
  EXPECT_NE(run.err.find("Impossible de se connecter au site internet"), std::string::npos) << run.err;
  EXPECT_NE(
      run.err.find("ovlupdate : Aucun serveur n'a fourni de mise à jour signée par une clé de confiance."),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("aucune signature valide par une clé de confiance"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace ovl
