/*
 * Checks that LoadServerList reads numbered URL keys up to the first gap and returns them in an
 * order drawn from the seed, and that CrtRandom repeats a known number sequence.
 */
#include "records/server_list.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

std::vector<std::string> Load(const std::string& file, std::uint32_t seed) {
  test::TempDir dir;
  dir.Write("URLs_update.txt", file);
  return LoadServerList(dir.Path(), seed);
}

std::string Keys(std::initializer_list<int> indexes) {
  std::string file = "[Liste des URLs d'update]\r\n";
  for (int i : indexes) file += "URL" + std::to_string(i) + "=http://s" + std::to_string(i) + "\r\n";
  return file;
}

// Seed 1 gives these well-known first values in Microsoft's C runtime rand.
TEST(CrtRandom, MatchesTheCRunTimeSequence) {
  CrtRandom random(1);
  EXPECT_EQ(random.Next(), 41);
  EXPECT_EQ(random.Next(), 18467);
  EXPECT_EQ(random.Next(), 6334);
}

TEST(ServerList, TheFirstMissingKeyEndsTheList) {
  struct Case {
    std::string file;
    int count;
  };
  // Keys 0, 1 and 3 give two servers because 2 is missing; without key 0 there are none. Eleven
  // keys give ten, the upper limit, and an empty URL9 counts as missing.
  const std::vector<Case> cases = {
      {Keys({0, 1}), 2},
      {Keys({0, 1, 3}), 2},
      {Keys({1, 2, 3, 4, 5, 6, 7, 8, 9}), 0},
      {Keys({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 10},
      {Keys({0, 1, 2, 3, 4, 5, 6, 7, 8}) + "URL9=\r\n", 9},
      {"", 0},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> servers = Load(c.file, 7);
    ASSERT_EQ(static_cast<int>(servers.size()), c.count) << c.file;
    // A set drops duplicates, so equal sizes prove that the shuffle repeated no server.
    const std::set<std::string> urls(servers.begin(), servers.end());
    EXPECT_EQ(static_cast<int>(urls.size()), c.count) << "a permutation without empty slots";
    EXPECT_EQ(urls.count(""), 0u);
  }
}

TEST(ServerList, TheShuffleGivesEveryOrderOverManySeeds) {
  std::set<std::string> firsts;
  // With two servers, fifty seeds must put each of them first at least once.
  for (std::uint32_t seed = 0; seed < 50; ++seed) firsts.insert(Load(Keys({0, 1}), seed).at(0));
  EXPECT_EQ(firsts, (std::set<std::string>{"http://s0", "http://s1"}));
  EXPECT_EQ(Load(Keys({0}), 12345).at(0), "http://s0");
}

}  // namespace
}  // namespace ovl
