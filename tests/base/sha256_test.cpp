/*
 * Checks SHA-256 digests of strings, of bodies fed in pieces and of files, and the reading and
 * writing of digests as hex text. The three routes are held to the same known answers: the million
 * "a" must give kMillionA both from Sha256 and from Sha256OfFile. Results come as optionals, so
 * they are asserted present before they are dereferenced.
 */
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

// FIPS 180-2's one million "a": a file of several read pieces, and a body fed in uneven pieces.
constexpr const char* kMillionA = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

TEST(Sha256Test, KnownDigests) {
  const struct {
    std::string content;
    std::string hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) {
    const std::optional<Sha256Digest> digest = Sha256Of(c.content);
    ASSERT_TRUE(digest) << c.content;
    EXPECT_EQ(Sha256Hex(*digest), c.hex) << c.content;
  }
}

TEST(Sha256Test, FedInPiecesAndStartingAfreshAfterFinal) {
  const std::string body(1'000'000, 'a');
  Sha256 hash;
  std::size_t done = 0;
  // Pieces run 1, 4, 13, 40 and so on up to 265720, which makes 398574 bytes; the next would be
  // 797161, so min cuts it to the 601426 left. None of these sizes is a multiple of the 64-byte
  // block, so partly filled blocks have to carry over between calls.
  for (std::size_t piece = 1; done < body.size(); piece = piece * 3 + 1) {
    const std::size_t size = std::min(piece, body.size() - done);
    hash.Update(body.data() + done, size);
    done += size;
  }
  const std::optional<Sha256Digest> whole = hash.Final();
  ASSERT_TRUE(whole);
  EXPECT_EQ(Sha256Hex(*whole), kMillionA);
  // The same object is used again: anything left over from the first body would change the digest
  // of "abc".
  hash.Update("abc");
  const std::optional<Sha256Digest> next = hash.Final();
  ASSERT_TRUE(next);
  EXPECT_EQ(Sha256Hex(*next), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256Test, FileReadInPieces) {
  test::TempDir folder;
  const std::string path = folder.Write("a.bin", std::string(1'000'000, 'a'));
  const std::optional<FileSha256> file = Sha256OfFile(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size, 1'000'000u);
  EXPECT_EQ(Sha256Hex(file->digest), kMillionA);
  EXPECT_FALSE(Sha256OfFile(folder.Path() + "missing.bin"));
  EXPECT_FALSE(Sha256OfFile(folder.Path()));  // a folder cannot be read to its end
}

TEST(Sha256Test, HexTextRoundTripAndStrictReading) {
  const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::optional<Sha256Digest> digest = ParseSha256Hex(hex);
  ASSERT_TRUE(digest);
  EXPECT_EQ(Sha256Hex(*digest), hex);
  // The last three keep the right length of 64, so it is the check of the characters that has to
  // refuse them.
  const std::string refused[] = {
      "", hex.substr(1), hex + "0", "BA" + hex.substr(2), "g" + hex.substr(1), " " + hex.substr(1)};
  for (const std::string& text : refused) EXPECT_FALSE(ParseSha256Hex(text)) << text;
}

}  // namespace
}  // namespace ovl
