/*
 * Checks that a signed index survives a round trip, and that an altered, unsigned, expired,
 * malformed or oversized one is refused with the right fault. The helpers build one sample index,
 * sign it through WriteSignedIndex and cut the text into its body and its signature lines, so a
 * test can change one piece and put the text together again. CheckSignedIndex judges the result
 * against a list of public keys and a time, both passed in, so no outcome depends on the clock.
 * ReadSignedIndex is called directly where the line number of a format error matters. Signing keys
 * are generated in the test that uses them.
 */
#include "records/signed_index.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace ovl {
namespace {

constexpr std::int64_t kNow = 1'800'000'000;  // 2027-01-15T08:00:00Z
// The index records the size and SHA-256 of exactly these bytes, line ends included, so a changed
// CR LF counts as another file.
const std::string kVersions = "[Version Soft]\r\nVersion=2.2\r\nDate=15/03/24\r\n";

// ASSERT_ macros need a function that returns void, so a failed generation is recorded with
// EXPECT_TRUE and a default-made key lets the test run on to its end.
SecretKey Key() {
  const std::optional<SecretKey> key = GenerateSecretKey();
  EXPECT_TRUE(key);
  return key.value_or(SecretKey{});
}

PublicKey Public(const SecretKey& key) {
  const std::optional<PublicKey> publicKey = PublicKeyOf(key);
  EXPECT_TRUE(publicKey);
  return publicKey.value_or(PublicKey{});
}

// Size and digest both come from the content, so an entry cannot contradict itself; the content is
// not kept. value() throws if hashing failed, which ends the test there.
IndexedFile File(const std::string& folder, const std::string& name, const std::string& content) {
  return {folder, name, content.size(), Sha256Of(content).value()};
}

// Names that test the line format: spaces inside and at both ends, an accented Windows-1252 byte, and
// words of the format itself.
SignedIndex Content() {
  SignedIndex content;
  content.publication = 42;
  // One hour after kNow, which must come out as 09:00:00Z in the expire line.
  content.expires = kNow + 3600;
  content.versionsSize = kVersions.size();
  content.versionsSha256 = Sha256Of(kVersions).value();
  // The length 5 given for the GIF keeps its zero byte; a plain literal would stop after "GIF".
  // The last but one file is empty, so a size of 0 is covered too.
  content.files = {File("liste_radio/", "fip.htm", "<html>"),
                   File("liste_radio/", " Fr\xE9quence \xC9toile .htm ", "<html>\r\n"),
                   File("liste_radio/logo/", "fip.gif", std::string("GIF\0\1", 5)),
                   File("soft/", "signature fichier 1 2", ""), File("soft/", "Ondaleo.exe", "MZ")};
  return content;
}

// The index before its first signature line (a file name may hold the word "signature").
std::string BodyOf(const std::string& text) {
  // The search starts with a line feed, so "soft/signature fichier 1 2" does not match: there the
  // word follows a slash. The + 1 keeps that line feed in the body, because it belongs to the
  // signed bytes. Without a signature line, npos + 1 wraps to 0 and the result is empty.
  return text.substr(0, text.find("\nsignature ") + 1);
}

// A signature line over any bytes, made with libcrypto directly: the index writer refuses what the reader
// would, so the tests of the reader's limits sign their text here.
std::string SignatureLineFor(const std::string& body, const SecretKey& key) {
  // Ed25519 takes the raw 32-byte seed as its private key, so no key file format is involved.
  EVP_PKEY* pkey = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.seed.data(), key.seed.size());
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  unsigned char signature[64];
  std::size_t length = sizeof signature;
  // The && chain stops at the first failure, so no later call sees a null key or context. The
  // digest argument is null because Ed25519 does its own hashing, and libcrypto signs with it only
  // in one call over the whole message.
  const bool ok = pkey != nullptr && context != nullptr &&
                  EVP_DigestSignInit(context, nullptr, nullptr, nullptr, pkey) == 1 &&
                  EVP_DigestSign(context, signature, &length,
                                 reinterpret_cast<const unsigned char*>(body.data()), body.size()) == 1;
  // Both free functions accept null, so they can run before the outcome is reported, whichever
  // step failed.
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(pkey);
  EXPECT_TRUE(ok);
  // 64 bytes make 22 base64 groups of 4 characters, 88 in all, and EVP_EncodeBlock adds a zero
  // byte: 89.
  unsigned char text[89] = {};
  EVP_EncodeBlock(text, signature, 64);
  return "signature " + FormatPublicKey(Public(key)) + " " + reinterpret_cast<const char*>(text) + "\n";
}

// A refused write is reported here with the writer's own reason, not later as a check failure that
// is hard to trace.
std::string Signed(const SignedIndex& content, const std::vector<SecretKey>& keys) {
  const IndexWriting writing = WriteSignedIndex(content, keys);
  EXPECT_EQ(writing.problem, "");
  return writing.text;
}

TEST(SignedIndex, WrittenSignedReadAndAccepted) {
  const SecretKey key = Key();
  const SignedIndex content = Content();
  const std::string text = Signed(content, {key});
  EXPECT_TRUE(text.starts_with("format 1\npublication 42\nexpire 2027-01-15T09:00:00Z\nversions ")) << text;
  // "<html>" and its CR LF are 8 bytes. The name follows the folder with nothing between them, so
  // the blank after "liste_radio/" is the first character of the name, and the one before the line
  // feed is its last.
  EXPECT_NE(text.find("\nfichier 8 " + Sha256Hex(*Sha256Of("<html>\r\n")) +
                      " liste_radio/ Fr\xE9quence \xC9toile .htm \n"),
            std::string::npos)
      << text;

  const IndexCheck check = CheckSignedIndex(text, {Public(key)}, kNow);
  // An assertion, because the next line dereferences check.index, which holds nothing usable when
  // the index is refused.
  ASSERT_EQ(check.fault, IndexFault::kNone) << check.detail;
  const SignedIndex& index = *check.index;
  EXPECT_EQ(index.publication, 42u);
  EXPECT_EQ(index.expires, content.expires);
  ASSERT_EQ(index.files.size(), content.files.size());
  // Files are looked up by folder and name, not by position, so the test does not fix the order in
  // which the index lists them.
  for (const IndexedFile& file : content.files) {
    const IndexedFile* found = index.Find(file.folder, file.name);
    ASSERT_NE(found, nullptr) << file.name;
    EXPECT_EQ(found->size, file.size);
    EXPECT_EQ(found->sha256, file.sha256);
  }
  EXPECT_EQ(index.Find("liste_radio/", "FIP.htm"), nullptr);  // a server's names are compared exactly
  EXPECT_EQ(index.Find("soft/", "fip.htm"), nullptr);
  // The signed bytes run from the first line through the line feed before the first signature
  // line; a signature covers no other signature.
  EXPECT_EQ(index.signedBytes, BodyOf(text));
  ASSERT_EQ(index.signatures.size(), 1u);
  EXPECT_EQ(index.signatures[0].key, Public(key));
}

TEST(SignedIndex, BindsTheExactBytesOfVersions) {
  const SecretKey key = Key();
  // Held by value: the IndexCheck it comes from is a temporary that is gone at the end of this
  // statement.
  const SignedIndex index = *CheckSignedIndex(Signed(Content(), {key}), {Public(key)}, kNow).index;
  EXPECT_TRUE(index.BindsVersions(kVersions));
  std::string changed = kVersions;
  changed[changed.find("2.2")] = '3';
  // The first variant reads 3.2 in place of 2.2 and has the same length, so only the digest can
  // tell it apart. The others also differ in size: two bytes more, one byte less, and none at all.
  const std::string differing[] = {changed, kVersions + "\r\n", kVersions.substr(1), ""};
  for (const std::string& bytes : differing) EXPECT_FALSE(index.BindsVersions(bytes)) << bytes;
}

TEST(SignedIndex, OnlyAValidSignatureByATrustedKeyIsAccepted) {
  const SecretKey oldKey = Key();
  const SecretKey newKey = Key();
  const SecretKey otherKey = Key();
  const std::string both = Signed(Content(), {oldKey, newKey});
  // Key rotation: installations trusting either key accept the index signed by both.
  EXPECT_EQ(CheckSignedIndex(both, {Public(oldKey)}, kNow).fault, IndexFault::kNone);
  // One trusted key among the signers is enough, wherever it stands in the list; a trusted key
  // that did not sign does no harm.
  EXPECT_EQ(CheckSignedIndex(both, {Public(otherKey), Public(newKey)}, kNow).fault, IndexFault::kNone);
  EXPECT_EQ(CheckSignedIndex(both, {Public(otherKey)}, kNow).fault, IndexFault::kNoTrustedSignature);
  // An empty list of trusted keys accepts nothing; it does not switch the check off.
  EXPECT_EQ(CheckSignedIndex(both, {}, kNow).fault, IndexFault::kNoTrustedSignature);

  const std::string text = Signed(Content(), {oldKey});
  const std::string body = BodyOf(text);
  const std::string signatureLine = text.substr(body.size());
  // A body with no signature line at all gets the same fault as one signed by a stranger, not
  // kMalformed.
  EXPECT_EQ(CheckSignedIndex(body, {Public(oldKey)}, kNow).fault, IndexFault::kNoTrustedSignature);

  // The other key's signature of the same body, but with the trusted key's name on it.
  const std::string otherLine = Signed(Content(), {otherKey}).substr(body.size());
  // Both texts have the same body, so body.size() also cuts the second at its signature line. The
  // search for a blank starts at 10, just past "signature ", and so finds the one after the other
  // key; what follows it is the other key's signature, now placed behind the trusted key's name.
  const std::string forged = body + "signature " + FormatPublicKey(Public(oldKey)) +
                             otherLine.substr(otherLine.find(' ', std::string("signature ").size()));
  EXPECT_EQ(CheckSignedIndex(forged, {Public(oldKey)}, kNow).fault, IndexFault::kNoTrustedSignature);
}

TEST(SignedIndex, AnyChangeToTheSignedBytesBreaksTheSignature) {
  const SecretKey key = Key();
  const std::string text = Signed(Content(), {key});
  // The untouched text must pass first; otherwise the refusals below would prove nothing about the
  // changes.
  ASSERT_EQ(CheckSignedIndex(text, {Public(key)}, kNow).fault, IndexFault::kNone);
  // Each change keeps the text well formed, so only the signature can catch it.
  const std::string fipSum = Sha256Hex(*Sha256Of("<html>"));
  // The digest of other content has the right length and alphabet, so the line still reads well.
  const std::string otherSum = Sha256Hex(*Sha256Of("<html> "));
  const std::pair<std::string, std::string> changes[] = {
      {"publication 42", "publication 43"},
      {"expire 2027-01-15T09:00:00Z", "expire 2099-01-15T09:00:00Z"},
      {"fichier 6 " + fipSum, "fichier 7 " + fipSum},
      {"fichier 6 " + fipSum, "fichier 6 " + otherSum},
      {"liste_radio/fip.htm", "liste_radio/fip.html"},
  };
  for (const auto& [from, to] : changes) {
    SCOPED_TRACE(to);
    std::string tampered = text;
    const std::size_t at = tampered.find(from);
    // Without this assertion a text that no longer holds the pattern would make replace() throw,
    // instead of naming the case that went stale.
    ASSERT_NE(at, std::string::npos);
    tampered.replace(at, from.size(), to);
    const IndexCheck check = CheckSignedIndex(tampered, {Public(key)}, kNow);
    EXPECT_EQ(check.fault, IndexFault::kNoTrustedSignature) << check.detail;
  }
}

TEST(SignedIndex, ExpiresAtItsMomentAndNotBefore) {
  const SecretKey key = Key();
  SignedIndex content = Content();
  content.expires = kNow;
  const std::string text = Signed(content, {key});
  // The expiry moment itself is already too late: with expires at kNow, the index passes at kNow -
  // 1 and fails at kNow.
  EXPECT_EQ(CheckSignedIndex(text, {Public(key)}, kNow - 1).fault, IndexFault::kNone);
  const IndexCheck expired = CheckSignedIndex(text, {Public(key)}, kNow);
  EXPECT_EQ(expired.fault, IndexFault::kExpired);
  EXPECT_NE(expired.detail.find("2027-01-15T08:00:00Z"), std::string::npos) << expired.detail;

  // Without an expiry the index never runs out: it is still accepted at 253402300799, the last
  // second of the year 9999.
  content.expires.reset();
  EXPECT_EQ(CheckSignedIndex(Signed(content, {key}), {Public(key)}, 253402300799).fault, IndexFault::kNone);
}

TEST(SignedIndex, MalformedIndexesAreRefusedWithTheirLine) {
  const SecretKey key = Key();
  // No expiry is set, so there is no expire line and the numbering is fixed: format 1, publication
  // 2, versions 3, the file 4, the signature 5. The expected line numbers below count on this.
  SignedIndex small;
  small.publication = 7;
  small.versionsSize = 3;
  small.versionsSha256 = *Sha256Of("abc");
  small.files = {File("soft/", "a.exe", "MZ")};
  const std::string good = Signed(small, {key});
  const std::string sum = Sha256Hex(*Sha256Of("abc"));
  const std::string aSum = Sha256Hex(*Sha256Of("MZ"));
  const std::string signature = good.substr(BodyOf(good).size());
  const std::string head = "format 1\npublication 7\nversions 3 " + sum + "\n";
  // Pins the exact text, since the cases cut it at fixed offsets and would otherwise damage the
  // wrong place.
  ASSERT_EQ(good, head + "fichier 2 " + aSum + " soft/a.exe\n" + signature);

  const struct {
    std::string text;
    std::string line;  // the line named in the problem
  } cases[] = {
      {"", "ligne 1"},
      {"format 2\n" + good.substr(9), "ligne 1"},
      {good.substr(0, good.size() - 1), "ligne 5"},                 // no final line feed
      {"format 1\r\n" + good.substr(9), "ligne 1"},                 // CR LF
      {"format 1\npublication 0\n" + good.substr(23), "ligne 2"},   // zero
      {"format 1\npublication 07\n" + good.substr(23), "ligne 2"},  // leading zero
      {"format 1\npublication 7\nexpire 2027-02-30T00:00:00Z\n" + good.substr(23), "ligne 3"},
      {"format 1\npublication 7\nexpire 2027-01-30 00:00:00Z\n" + good.substr(23), "ligne 3"},
      {"format 1\npublication 7\n" + good.substr(good.find("fichier")), "ligne 3"},  // no versions line
      {head + "versions 3 " + sum + "\n" + signature, "ligne 4"},
      {head + "fichier 2 " + aSum + " autre/a.exe\n" + signature, "ligne 4"},
      {head + "fichier 2 " + aSum + " a.exe\n" + signature, "ligne 4"},
      {head + "fichier 2 " + aSum + " soft/\n" + signature, "ligne 4"},
      {head + "fichier 2 " + aSum + " soft/..\n" + signature, "ligne 4"},
      {head + "fichier 2 " + aSum + " soft/a\x01.exe\n" + signature, "ligne 4"},
      {head + "fichier 2 " + aSum + " liste_radio/logo/../a.exe\n" + signature, "ligne 4"},
      {head + "fichier 2 " + aSum + "  soft/a.exe\n" + signature, "ligne 4"},  // two spaces
      {head + "fichier -2 " + aSum + " soft/a.exe\n" + signature, "ligne 4"},
      {head + "fichier 2 " + sum.substr(1) + " soft/a.exe\n" + signature, "ligne 4"},
      {head + "fichier 2 A" + aSum.substr(1) + " soft/a.exe\n" + signature, "ligne 4"},
      {head + "fichier 2 " + aSum + " soft/a.exe\nfichier 2 " + aSum + " soft/a.exe\n" + signature,
       "ligne 5"},
      {head + "fichier 2 " + aSum + " soft/a.exe\nfichier 2 " + aSum + " soft/A.exe\n" + signature,
       "ligne 5"},  // installed by name without regard to case: one would overwrite the other
      {head + "fichier 2 " + aSum + " soft/\xC9t\xE9.exe\nfichier 2 " + aSum + " soft/\xE9t\xE9.exe\n" +
           signature,
       "ligne 5"},
      {head + "fichier 2 " + aSum + " soft/a.exe\nremarque\n" + signature, "ligne 5"},
      {good + "fichier 2 " + aSum + " soft/b.exe\n", "ligne 6"},  // after the signatures
      {good + "signature " + FormatPublicKey(Public(key)) + " AAAA\n", "ligne 6"},
      {good + "signature " + FormatPublicKey(Public(key)) + "\n", "ligne 6"},
      {"format 1\npublication 7\n", "ligne 3"},  // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const IndexReading reading = ReadSignedIndex(c.text);
    EXPECT_FALSE(reading.index);
    EXPECT_TRUE(reading.problem.starts_with(c.line + " :")) << reading.problem;
    // Refused whole: as malformed, or, when the change broke the signature, before it is even read.
    EXPECT_NE(CheckSignedIndex(c.text, {Public(key)}, kNow).fault, IndexFault::kNone);
  }
}

// The signature is checked before the files are read: an index no trusted key signed is refused as such
// however its lines read, and one past the size limit is refused even when signed.
TEST(SignedIndex, TheSignatureIsCheckedFirstAndTheSizeIsCapped) {
  const SecretKey key = Key();
  const SecretKey other = Key();
  const std::string good = Signed(Content(), {other});
  // The bad line goes in at the end of the body, before the signature line, so the signature lines
  // keep their place at the end of the text.
  const std::string garbled = BodyOf(good) + "fichier pas une ligne\n" + good.substr(BodyOf(good).size());
  const IndexCheck untrusted = CheckSignedIndex(garbled, {Public(key)}, kNow);
  EXPECT_EQ(untrusted.fault, IndexFault::kNoTrustedSignature) << untrusted.detail;
  EXPECT_EQ(CheckSignedIndex(garbled, {Public(other)}, kNow).fault, IndexFault::kNoTrustedSignature)
      << "the signature no longer covers the bytes";

  // A well-formed index one byte past the limit, validly signed.
  const std::string line = "fichier 1 " + Sha256Hex(*Sha256Of("x")) + " soft/";
  // The counter added to this name makes each file name different, as a repeated name would be
  // refused for that and not for the size. The long name keeps the number of lines down.
  const std::string name(100, 'n');
  std::string body = "format 1\npublication 42\nversions " + std::to_string(kVersions.size()) + " " +
                     Sha256Hex(*Sha256Of(kVersions)) + "\n";
  // Stands in for the real signature line, which can only be made once the body is complete. 86
  // characters and "==" make the 88 of a 64-byte signature, so the loop can count the final length
  // beforehand.
  const std::string signatureLine =
      "signature " + FormatPublicKey(Public(key)) + " " + std::string(86, 'A') + "==\n";
  // Stops at the first body that takes the whole text over the limit. The excess is at most one
  // added line, that is 181 bytes and the digits of n.
  for (int n = 0; body.size() + signatureLine.size() <= kMaxSignedIndexBytes; ++n) {
    body += line + name + std::to_string(n) + "\n";
  }
  const std::string text = body + SignatureLineFor(body, key);
  ASSERT_GT(text.size(), kMaxSignedIndexBytes);
  const IndexCheck check = CheckSignedIndex(text, {Public(key)}, kNow);
  EXPECT_EQ(check.fault, IndexFault::kMalformed);
  // kMalformed alone could also come from a badly written line; the wording shows that the size
  // was the reason.
  EXPECT_NE(check.detail.find("trop grand"), std::string::npos) << check.detail;
  // The same signing accepted below the limit, so that the refusal above is the size's.
  const std::string small = BodyOf(good);
  EXPECT_EQ(CheckSignedIndex(small + SignatureLineFor(small, key), {Public(key)}, kNow).fault,
            IndexFault::kNone);
}

TEST(SignedIndex, WritingRefusesWhatTheFormatCannotCarry) {
  const SecretKey key = Key();
  // In turn: a folder the format does not know, a folder without its slash, a slash inside a name,
  // a line feed that would smuggle in a second fichier line, an empty name, and the same name
  // twice with different content.
  const std::vector<IndexedFile> refused[] = {
      {File("autre/", "a.exe", "")},  {File("soft", "a.exe", "")},
      {File("soft/", "a/b.exe", "")}, {File("soft/", "a\nfichier 0 x soft/b", "")},
      {File("soft/", "", "")},        {File("soft/", "a.exe", ""), File("soft/", "a.exe", "MZ")},
  };
  for (const std::vector<IndexedFile>& files : refused) {
    SignedIndex content = Content();
    content.files = files;
    const IndexWriting writing = WriteSignedIndex(content, {key});
    // A refusal gives a reason and no text, so a caller cannot store half an index by mistake.
    EXPECT_EQ(writing.text, "") << files[0].name;
    EXPECT_NE(writing.problem, "") << files[0].name;
  }
  SignedIndex content = Content();
  // An index nobody signs could not be accepted by any reader, so an empty key list is refused at
  // writing.
  EXPECT_NE(WriteSignedIndex(content, {}).problem, "");
  // Publication 0 is refused here just as the reader refuses "publication 0", so the numbers start
  // at 1.
  content.publication = 0;
  EXPECT_NE(WriteSignedIndex(content, {key}).problem, "");
}

TEST(SignedIndex, PublicKeysInStrictStandardBase64) {
  const std::string text = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
  const std::optional<PublicKey> key = ParsePublicKey(text);
  ASSERT_TRUE(key);
  // Byte i of this key has the value i, so a lost, shifted or swapped byte shows at once.
  for (std::size_t i = 0; i < key->size(); ++i) EXPECT_EQ((*key)[i], i);
  EXPECT_EQ(FormatPublicKey(*key), text);
  // 32 bytes take 43 base64 characters and one "=". The last character carries 4 bits of the key
  // and 2 spare ones, which must be zero: "8" is 111100 and "9" is 111101, so "9" would give the
  // same key a second spelling.
  const std::string refused[] = {
      "",
      text.substr(0, 43),                                  // padding missing
      " " + text.substr(1),                                // a blank
      text.substr(0, 42) + "9=",                           // the same bytes, bits set past the end
      text.substr(0, 42) + "_=",                           // URL-safe alphabet
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8fHw==",  // 34 bytes
  };
  for (const std::string& bad : refused) EXPECT_FALSE(ParsePublicKey(bad)) << bad;
}

TEST(SignedIndex, IndexTimesAreUtc) {
  EXPECT_EQ(FormatIndexTime(kNow), "2027-01-15T08:00:00Z");
  EXPECT_EQ(FormatIndexTime(0), "1970-01-01T00:00:00Z");
  // The largest time whose year still has four digits, which the fixed layout needs.
  EXPECT_EQ(FormatIndexTime(253402300799), "9999-12-31T23:59:59Z");
}

}  // namespace
}  // namespace ovl
