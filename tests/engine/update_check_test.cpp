/*
 * Checks how an update server is asked for its versions.txt, how the answer becomes an Offer, and
 * how ChooseServer goes through a list of servers until one gives an offer. Local HTTP servers,
 * each serving a temporary folder, stand for the mirrors; they can be told to delay, stall or
 * return an error, and they record the requests they receive. The first fixture works without
 * keys. The second trusts a fresh key, so that versions.txt must come with an index_signe.txt that
 * is signed, current and bound to its exact bytes. Request counts matter as much as results, since
 * they show which files were asked for and how often.
 */
#include "engine/update_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <thread>
#include <vector>

#include "records/dates.h"
#include "records/signed_index.h"
#include "tests/support/sample_manifest.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl {
namespace {

using test::Manifest;

class CheckServerTest : public ::testing::Test {
 protected:
  // Shortened timings, so that a server that does not answer costs a test little time. The 2000 ms
  // delay used further down must stay longer than one attempt allows.
  void SetUp() override {
    access.timing.second = std::chrono::milliseconds(100);
    access.timing.attemptExtra = std::chrono::milliseconds(300);
  }
  std::optional<Offer> Check() { return CheckServer(software.Path(), server.BaseUrl(), access); }
  void Serve(const std::string& manifest) { tree.Write("versions.txt", manifest); }

  // tree must be declared before server, which takes its path. Members are destroyed in reverse
  // order, so the server also goes before the folder it serves.
  test::TempDir software, tree;
  test::TestHttpServer server{tree.Path()};
  ServerAccess access;
};

TEST_F(CheckServerTest, ComparesDatesWithTheLocalVersionFile) {
  // The dates read day/month/year. The first offer has an equal software date and a radio list one
  // day older than the local one: neither counts as newer, yet an offer is still returned. The
  // second is one day later for both.
  software.Write("versions.txt", Manifest("24/03/10", "02/01/10"));
  Serve(Manifest("24/03/10", "01/01/10"));
  std::optional<Offer> offer = Check();
  ASSERT_TRUE(offer);
  EXPECT_FALSE(offer->softwareNewer);
  EXPECT_FALSE(offer->radioListNewer);
  EXPECT_EQ(offer->serverUrl, server.BaseUrl());

  Serve(Manifest("25/03/10", "03/01/10", "\n"));  // LF line ends read alike
  offer = Check();
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->softwareNewer);
  EXPECT_TRUE(offer->radioListNewer);
  // The doubled backslash means that the comment holds a backslash and an 'n' as two characters;
  // it is not turned into a line feed here.
  EXPECT_EQ(offer->software.comment, "Nouveaut\xE9s\\nCorrections");
}

TEST_F(CheckServerTest, EveryItemIsNewWithoutLocalVersionFile) {
  Serve(Manifest("01/01/10", "01/01/10"));
  const std::optional<Offer> offer = Check();
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->softwareNewer);
  EXPECT_TRUE(offer->radioListNewer);
}

TEST_F(CheckServerTest, RefusesAManifestWhoseDatesDoNotRead) {
  // A four-digit year, an empty date and letters: one unreadable date refuses the whole manifest,
  // although the other date is valid.
  for (const char* date : {"24/03/2010", "", "xx"}) {
    Serve(Manifest(date, "01/01/10"));
    EXPECT_FALSE(Check()) << date;
  }
}

// A check tells which server it asks, and a stop ends it within the fetch under way, long before that
// fetch's time limit (an hour here: only the stop can end this test), with no further server asked.
TEST_F(CheckServerTest, TheChoiceNamesEachServerAndAStopEndsItWithinAFetch) {
  Serve(Manifest("01/01/10", "01/01/10"));
  test::TempDir stalledTree;
  stalledTree.Write("versions.txt", Manifest("01/01/10", "01/01/10"));
  test::TestHttpServer stalled{stalledTree.Path()};
  stalled.SetBehaviour("/versions.txt", {.stall = true});
  test::TestHttpServer missing;  // answers 404: the next one is asked

  std::vector<std::string> asked;
  CheckHooks hooks;
  hooks.onAsking = [&asked](const std::string& url) { asked.push_back(url); };
  ServerChoice choice =
      ChooseServer({missing.BaseUrl(), server.BaseUrl()}, software.Path(), access, {}, hooks);
  ASSERT_TRUE(choice.offer);
  EXPECT_FALSE(choice.stopped);
  EXPECT_EQ(asked, (std::vector<std::string>{missing.BaseUrl(), server.BaseUrl()}));

  asked.clear();
  // Raised for the second choice only, after the first has run with short limits.
  access.timing.attemptExtra = std::chrono::hours(1);
  hooks.stop = std::make_shared<CheckStop>();
  std::thread check([&] {
    choice = ChooseServer({stalled.BaseUrl(), server.BaseUrl()}, software.Path(), access, {}, hooks);
  });
  // Waits until the request has reached the stalled server, so that the stop falls within a fetch
  // and not before it, which is the separate case at the end.
  while (stalled.CountRequests("/versions.txt") == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  hooks.stop->Stop();
  // The thread writes choice and asked, so they may be read only after the join.
  check.join();
  EXPECT_TRUE(choice.stopped);
  EXPECT_FALSE(choice.offer);
  EXPECT_EQ(asked, std::vector<std::string>{stalled.BaseUrl()});
  EXPECT_EQ(stalled.CountRequests("/versions.txt"), 1) << "no second attempt after a stop";
  EXPECT_EQ(server.CountRequests("/versions.txt"), 1) << "only the first choice asked it";

  // Stopped before it starts, a check asks nobody.
  choice = ChooseServer({server.BaseUrl()}, software.Path(), access, {}, hooks);
  // hooks still holds the CheckStop used above: once stopped it stays stopped, and a new check
  // needs a new one.
  EXPECT_TRUE(choice.stopped);
  EXPECT_EQ(server.CountRequests("/versions.txt"), 1);
}

TEST_F(CheckServerTest, ErrorStatusAndStalledServerFail) {
  Serve(Manifest("01/01/10", "01/01/10"));
  server.SetBehaviour("/versions.txt", {.status = 404});
  EXPECT_FALSE(Check());

  server.SetBehaviour("/versions.txt", {.delay = std::chrono::milliseconds(2000)});
  // Forgets the request answered with 404, so that the count below covers only the delayed
  // attempts.
  server.ClearRequests();
  EXPECT_FALSE(Check());
  EXPECT_EQ(server.CountRequests("/versions.txt"), 2) << "one second attempt after the time-out";
}

// Signed updates: the installation trusts a key, and each server's manifest must come with an index signed
// by one, binding its exact bytes.

SecretKey NewSecret() {
  // EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value; the
  // failure is recorded and the test goes on with a default key.
  const std::optional<SecretKey> secret = GenerateSecretKey();
  EXPECT_TRUE(secret);
  return secret.value_or(SecretKey{});
}

PublicKey PublicOf(const SecretKey& secret) {
  return PublicKeyOf(secret).value_or(PublicKey{});
}

// The defaults give an index without an expiry date. With designated initialisers a case names
// only what differs, as in {.publication = 999}.
struct IndexContent {
  std::uint64_t publication = 1000;
  std::optional<std::int64_t> expires;
};

// The index of a tree whose versions.txt is `manifest`, signed by `signers`.
std::string IndexFor(const std::string& manifest, const std::vector<SecretKey>& signers,
                     IndexContent content = {}) {
  // Size and hash are taken from the very string that is served, so one changed byte in
  // versions.txt, even a line end, breaks the binding. The single file entry has size 3 because
  // its content is the three letters "exe".
  SignedIndex index;
  index.publication = content.publication;
  index.expires = content.expires;
  index.versionsSize = manifest.size();
  index.versionsSha256 = Sha256Of(manifest).value();
  index.files.push_back({"soft/", "Ondaleo.exe", 3, Sha256Of("exe").value()});
  const IndexWriting writing = WriteSignedIndex(index, signers);
  EXPECT_EQ(writing.problem, "");
  return writing.text;
}

// `text` with the character at `at` replaced by another of the base64 alphabet (a digit by another digit).
std::string Altered(std::string text, std::size_t at) {
  // The length and the kind of character stay the same, so that the text still looks well formed
  // and the change itself must be noticed: '3' gives '4', '7' gives '3', 'A' gives 'B', 'k' gives
  // 'A'. The cast is needed because isdigit is undefined for negative char values. A position past
  // the end throws.
  text.at(at) = text[at] == '3'                                      ? '4'
                : text[at] == 'A'                                    ? 'B'
                : std::isdigit(static_cast<unsigned char>(text[at])) ? '3'
                                                                     : 'A';
  return text;
}

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class SignedCheckTest : public ::testing::Test {
 protected:
  // publisher is declared after trust, so the key is put into trust here, when all members exist,
  // and not in trust's own initialiser. The local dates make the software of the served manifest
  // (25/03/10) newer and its radio list (01/01/10) equal.
  SignedCheckTest() {
    access.timing.second = std::chrono::milliseconds(100);
    access.timing.attemptExtra = std::chrono::milliseconds(300);
    trust.keys = {PublicOf(publisher)};
    software.Write("versions.txt", Manifest("01/01/10", "01/01/10"));
  }
  // A mirror serving `manifest` and, unless empty, `index`.
  static void Publish(const test::TempDir& tree, const std::string& manifest, const std::string& index) {
    // An empty index writes nothing and does not remove one left by an earlier call, so a case
    // without an index needs a fresh folder.
    tree.Write("versions.txt", manifest);
    if (!index.empty()) tree.Write("index_signe.txt", index);
  }

  ServerAccess access;
  IndexTrust trust;
  const SecretKey publisher = NewSecret();
  // LF line ends, as a publisher on Linux writes them: the index binds these bytes, not the CR LF text the
  // manifest reader sees.
  const std::string manifest = Manifest("25/03/10", "01/01/10", "\n");
  // Same order rule as in the first fixture: the folder comes before the server that serves it.
  test::TempDir software, goodTree;
  test::TestHttpServer good{goodTree.Path()};
};

TEST_F(SignedCheckTest, ASignedManifestIsAcceptedAndItsIndexTravelsInTheOffer) {
  // Expires one hour from now, in seconds, so the acceptance also covers an index that carries an
  // expiry date not yet reached.
  Publish(goodTree, manifest,
          IndexFor(manifest, {publisher}, {.publication = 1234, .expires = Now() + 3600}));
  const std::optional<Offer> offer = CheckServer(software.Path(), good.BaseUrl(), access, trust);
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->softwareNewer);
  EXPECT_FALSE(offer->radioListNewer);
  EXPECT_EQ(offer->software.comment, "Nouveaut\xE9s\\nCorrections");
  ASSERT_TRUE(offer->index);
  EXPECT_EQ(offer->index->publication, 1234u);
  EXPECT_NE(offer->index->Find("soft/", "Ondaleo.exe"), nullptr);
  // One request for each file: the index is fetched once and handed on in the offer.
  EXPECT_EQ(good.CountRequests("/versions.txt"), 1);
  EXPECT_EQ(good.CountRequests("/index_signe.txt"), 1);
}

TEST_F(SignedCheckTest, AMirrorWhoseIndexIsNotAcceptedIsSkippedForTheNextGoodOne) {
  const SecretKey stranger = NewSecret();
  const std::string signedIndex = IndexFor(manifest, {publisher});
  struct Case {
    const char* what;
    std::string manifest;
    std::string index;
  };
  // Each case spoils one thing and keeps the rest valid. Cutting at the first "signature " leaves
  // the signed lines without any signature. The malformed text puts two extra lines before a valid
  // index. The two altered ones change a character inside the last word of the text and the first
  // character after "fichier ".
  const std::vector<Case> cases = {
      {"signed by another key", manifest, IndexFor(manifest, {stranger})},
      {"no index", manifest, ""},
      {"expired", manifest, IndexFor(manifest, {publisher}, {.expires = Now() - 60})},
      {"versions.txt not the one bound (CR LF instead of LF)", Manifest("25/03/10", "01/01/10"), signedIndex},
      {"versions.txt changed after signing", Manifest("26/03/10", "01/01/10", "\n"), signedIndex},
      {"without signature", manifest, signedIndex.substr(0, signedIndex.find("signature "))},
      {"malformed", manifest, "format 1\npublication 1000\n" + signedIndex},
      {"its signature altered", manifest, Altered(signedIndex, signedIndex.rfind(' ') + 10)},
      {"a signed line altered", manifest, Altered(signedIndex, signedIndex.find("fichier ") + 8)},
      {"older than the last accepted", manifest, IndexFor(manifest, {publisher}, {.publication = 999})},
  };
  // The good mirror stands exactly at the last accepted publication, 1000, which is still allowed;
  // the last case, at 999, is one below it.
  Publish(goodTree, manifest, IndexFor(manifest, {publisher}, {.publication = 1000}));
  trust.lastPublication = 1000;
  for (const Case& c : cases) {
    test::TempDir badTree;
    test::TestHttpServer bad{badTree.Path()};
    Publish(badTree, c.manifest, c.index);
    // The good server serves all the cases, so its count must start again for each; the bad one is
    // new every time.
    good.ClearRequests();
    const ServerChoice choice = ChooseServer({bad.BaseUrl(), good.BaseUrl()}, software.Path(), access, trust);
    ASSERT_TRUE(choice.offer) << c.what;
    EXPECT_EQ(choice.offer->serverUrl, good.BaseUrl()) << c.what;
    EXPECT_EQ(choice.indexRefusals, 1) << c.what;
    EXPECT_EQ(bad.CountRequests("/versions.txt"), 1) << c.what;
    // Exactly one request: a refused index is final for that server, while one that times out is
    // asked for a second time.
    EXPECT_EQ(bad.CountRequests("/index_signe.txt"), 1) << c.what;
    EXPECT_EQ(good.CountRequests("/index_signe.txt"), 1) << c.what;

    // Alone, it gives no offer: the installation reports that no server answered.
    const ServerChoice alone = ChooseServer({bad.BaseUrl()}, software.Path(), access, trust);
    EXPECT_FALSE(alone.offer) << c.what;
    EXPECT_EQ(alone.indexRefusals, 1) << c.what;
  }
}

TEST_F(SignedCheckTest, AnOlderPublicationIsRefusedTheSameOrANewerOneAccepted) {
  trust.lastPublication = 5000;
  for (const std::uint64_t publication : {1u, 4999u, 5000u, 5001u}) {
    Publish(goodTree, manifest, IndexFor(manifest, {publisher}, {.publication = publication}));
    const std::optional<Offer> offer = CheckServer(software.Path(), good.BaseUrl(), access, trust);
    // The bound is inclusive: 4999 is refused and 5000 accepted, so an installation can check the
    // same publication again.
    EXPECT_EQ(offer.has_value(), publication >= 5000) << publication;
  }
}

TEST_F(SignedCheckTest, OneSignatureByAnyTrustedKeySuffices) {
  // Follows a change of key: the publisher signs with both keys for a while, so that installations
  // knowing either one accept the index.
  const SecretKey retired = publisher;
  const SecretKey next = NewSecret();
  const SecretKey stranger = NewSecret();
  struct Case {
    std::vector<SecretKey> signers;
    std::vector<PublicKey> trusted;
    bool accepted;
  };
  // What counts is that one signature comes from a trusted key, wherever it stands among the
  // others. In the last case two signatures are present and neither key is trusted, so the index
  // is refused.
  const std::vector<Case> cases = {
      {{retired, next}, {PublicOf(retired)}, true},  // an installation that has not had the new key yet
      {{retired, next}, {PublicOf(next)}, true},     // one that has only the new key
      {{next}, {PublicOf(retired), PublicOf(next)}, true},
      {{next}, {PublicOf(retired)}, false},  // the old key alone once the publisher stopped signing with it
      {{stranger, retired}, {PublicOf(next)}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Publish(goodTree, manifest, IndexFor(manifest, cases[i].signers));
    trust.keys = cases[i].trusted;
    EXPECT_EQ(CheckServer(software.Path(), good.BaseUrl(), access, trust).has_value(), cases[i].accepted)
        << "case " << i;
  }
}

TEST_F(SignedCheckTest, WithoutAKeyNoIndexIsAskedForAndNoneIsNeeded) {
  // The index is there but signed by a key nobody trusts, so it would be refused if it were looked
  // at.
  Publish(goodTree, manifest, IndexFor(manifest, {NewSecret()}));
  const std::optional<Offer> offer = CheckServer(software.Path(), good.BaseUrl(), access, IndexTrust{});
  ASSERT_TRUE(offer);
  EXPECT_FALSE(offer->index);
  const auto requests = good.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/versions.txt");
}

TEST_F(SignedCheckTest, AnIndexThatDoesNotComeInTimeIsNoAnswer) {
  Publish(goodTree, manifest, IndexFor(manifest, {publisher}));
  // Only the index stalls; the manifest arrives normally, so the missing offer is due to the index
  // alone.
  good.SetBehaviour("/index_signe.txt", {.stall = true});
  const ServerChoice choice = ChooseServer({good.BaseUrl()}, software.Path(), access, trust);
  EXPECT_FALSE(choice.offer);
  EXPECT_EQ(choice.indexRefusals, 0) << "a server that does not answer is not a signing problem";
  EXPECT_EQ(good.CountRequests("/index_signe.txt"), 2) << "the manifest's rule: one second attempt";

  // A manifest that is missing is not followed by a request for the index.
  good.SetBehaviour("/versions.txt", {.status = 404});
  // Drops the two index requests counted above, so that zero means none was made after the 404.
  good.ClearRequests();
  EXPECT_FALSE(CheckServer(software.Path(), good.BaseUrl(), access, trust));
  EXPECT_EQ(good.CountRequests("/index_signe.txt"), 0);
}

}  // namespace
}  // namespace ovl
