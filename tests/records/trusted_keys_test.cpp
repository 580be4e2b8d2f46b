/*
 * Checks which public keys LoadTrustedKeys takes from the server list in the software folder and
 * from the built-in list, and how the build writes built-in keys into a header. The fixture writes
 * URLs_update.txt into a temporary folder and collects the log through a sink, so a test sees both
 * the keys returned and the lines reported as skipped. The tests after it do without the fixture:
 * one looks at the list compiled into this build, the other runs the CMake script on its own and
 * reads the header it leaves.
 */
#include "records/trusted_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "base/log.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

PublicKey NewKey() {
  const std::optional<SecretKey> secret = GenerateSecretKey();
  EXPECT_TRUE(secret);
  return PublicKeyOf(secret.value_or(SecretKey{})).value_or(PublicKey{});
}

class TrustedKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetEnabled(true);
    log::SetSink([this](const std::string& line) { logLines.push_back(line); });
  }
  void TearDown() override {
    // The sink captures this fixture, which is destroyed after each test. Left in place, it would
    // write the next log line into a vector that is gone.
    log::SetSink({});
    log::SetEnabled(false);
  }
  // The key section comes last in the file, so keyLines is simply appended and must bring its own
  // line ends.
  void WriteServerList(const std::string& keyLines) {
    software.Write("URLs_update.txt",
                   "[Liste des URLs d'update]\r\nURL0=http://127.0.0.1:1\r\n[Cles publiques]\r\n" + keyLines);
  }
  std::vector<PublicKey> Load(const std::vector<std::string>& builtIn = {}) {
    return LoadTrustedKeys(software.Path(), builtIn);
  }

  test::TempDir software;
  std::vector<std::string> logLines;
  // Must stay above text: members are initialised in the order of their declaration, and text is
  // made from this key.
  const PublicKey key = NewKey();
  const std::string text = FormatPublicKey(key);
};

TEST_F(TrustedKeysTest, OneLineOfTheSectionReadsOrIsSkippedWithALogLine) {
  const std::string b64 = text;
  struct Case {
    std::string line;
    bool trusted;
  };
  // The case with "B=" has the right length, but B stands for 000001 and so sets one of the two
  // spare bits. The case with a blank in the middle also has 44 characters, 20 + 1 + 23, so the
  // blank is what gets it refused and not the length.
  const std::vector<Case> cases = {
      {"Cle0=" + b64, true},
      {"cle0 = " + b64 + " ", true},                  // key names without regard to case, blanks trimmed
      {"Cle0=\"" + b64 + "\"", true},                 // one pair of quotes removed, as every profile value
      {"Cle9=" + b64, true},                          // the last one read
      {"Cle0=" + b64.substr(0, 43), false},           // padding missing
      {"Cle0=" + b64 + "=", false},                   // one character too many
      {"Cle0=" + b64.substr(1), false},               // too short
      {"Cle0=" + b64.substr(0, 42) + "B=", false},    // bits beyond the 32 bytes: not the text of any key
      {"Cle0=" + std::string(43, '-') + "=", false},  // the URL-safe alphabet is not standard base64
      {"Cle0=" + b64.substr(0, 20) + " " + b64.substr(20, 23), false},
      {"Cle0=ssh-ed25519 " + b64, false},
      {"Cle10=" + b64, false},  // Cle0 to Cle9 only
      {"; Cle0=" + b64, false},
  };
  for (const Case& c : cases) {
    // All cases share one fixture, so the log of the previous case has to go before the first line
    // is looked at.
    logLines.clear();
    WriteServerList(c.line + "\r\n");
    const std::vector<PublicKey> keys = Load();
    if (c.trusted) {
      EXPECT_EQ(keys, std::vector<PublicKey>{key}) << c.line;
    } else {
      EXPECT_TRUE(keys.empty()) << c.line;
    }
    const bool skipLogged = !logLines.empty() && logLines.front().find("skipped") != std::string::npos;
    const bool meantAsKey = c.line.starts_with("Cle0=") || c.line.starts_with("cle0");
    // A skipped line is reported only if its name is one that is read. "Cle10" and the commented
    // line are passed over in silence, while a bad value under "Cle0" must leave a trace for
    // whoever typed it.
    EXPECT_EQ(skipLogged, !c.trusted && meantAsKey) << c.line;
  }
}

TEST_F(TrustedKeysTest, EveryKeyOfTheSectionCountsOnceAndGapsDoNotEndTheList) {
  const PublicKey second = NewKey();
  const PublicKey builtIn = NewKey();
  WriteServerList("Cle0=\r\nCle2=" + text + "\r\nCle3=pas une cle\r\nCle7=" + FormatPublicKey(second) +
                  "\r\nCle8=" + text + "\r\n");
  // Cle0 is empty, Cle3 is no key and Cle8 repeats Cle2, which leaves Cle2 and Cle7 in the order
  // of their numbers.
  EXPECT_EQ(Load(), (std::vector<PublicKey>{key, second}));
  // Built-in keys follow those of the file under the same rules: the bad text is dropped, and so
  // is the key the file already gave.
  EXPECT_EQ(Load({FormatPublicKey(builtIn), "pas une cle", text}),
            (std::vector<PublicKey>{key, second, builtIn}));
}

TEST_F(TrustedKeysTest, OnlyTheSectionOfKeysIsRead) {
  // The same valid line under the section of URLs must count for nothing.
  software.Write("URLs_update.txt",
                 "[Liste des URLs d'update]\r\nCle0=" + text + "\r\nURL0=http://127.0.0.1:1\r\n");
  EXPECT_TRUE(Load().empty());
  test::TempDir empty;
  EXPECT_TRUE(LoadTrustedKeys(empty.Path(), {}).empty()) << "no server list at all";
  EXPECT_EQ(LoadTrustedKeys(empty.Path(), {text}), std::vector<PublicKey>{key}) << "built-in keys alone";
}

TEST(BuiltInKeys, ThisBuildHasNone) {
  // The tests are built without OVL_TRUSTED_KEYS: every other test of the suite runs unsigned unless it
  // writes a key itself.
  EXPECT_TRUE(BuiltInKeyTexts().empty());
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // With no PATH set, only /usr/bin is searched. An empty entry in PATH gives a bare file name and
  // so means the current folder.
  std::istringstream folders(path != nullptr ? path : "/usr/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  // Empty when no folder holds an executable of that name; the caller asserts on it.
  return {};
}

// The CMake option's generation, run as the script it also is.
TEST(BuiltInKeys, TheCMakeOptionWritesTheKeysIntoTheHeaderAndRefusesABadOne) {
  const std::string cmake = FindOnPath("cmake");
  ASSERT_FALSE(cmake.empty()) << "cmake is needed to build these tests, so it is on PATH";
  const std::string script = std::string(OVL_TEST_DATA_DIR) + "/../../cmake/trusted_keys.cmake";
  const std::string first = FormatPublicKey(NewKey());
  const std::string second = FormatPublicKey(NewKey());
  test::TempDir out;

  // The semicolon separates the items of a CMake list. The blank typed after it must not reach the
  // header, which is expected to hold the two keys with a bare semicolon between them.
  const test::ProgramResult good = test::RunProgram(
      cmake,
      {"-DOVL_TRUSTED_KEYS=" + first + "; " + second, "-DOVL_GENERATED_DIR=" + out.Path(), "-P", script});
  ASSERT_EQ(good.status, 0) << good.out << good.err;
  const std::string header = out.Read("records/built_in_keys.h");
  EXPECT_NE(header.find("kBuiltInTrustedKeys = \"" + first + ";" + second + "\";"), std::string::npos)
      << header;

  // An empty option is valid and overwrites the header of the run before. The refusals below rely
  // on this: they recognise an untouched header by its empty string.
  const test::ProgramResult none =
      test::RunProgram(cmake, {"-DOVL_TRUSTED_KEYS=", "-DOVL_GENERATED_DIR=" + out.Path(), "-P", script});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_NE(out.Read("records/built_in_keys.h").find("kBuiltInTrustedKeys = \"\";"), std::string::npos);

  // A good key stands before each bad one, so the header would show it if the script wrote keys
  // before checking the whole list.
  for (const std::string& bad : {first.substr(0, 43), first + "A", "ssh-ed25519 " + first}) {
    const test::ProgramResult refused = test::RunProgram(
        cmake,
        {"-DOVL_TRUSTED_KEYS=" + second + ";" + bad, "-DOVL_GENERATED_DIR=" + out.Path(), "-P", script});
    EXPECT_NE(refused.status, 0) << bad;
    // Eleven characters are just "ssh-ed25519", so the message is recognised even if it quotes
    // that entry only up to its blank.
    EXPECT_NE(refused.err.find("OVL_TRUSTED_KEYS: \"" + bad.substr(0, 11)), std::string::npos) << refused.err;
    EXPECT_NE(out.Read("records/built_in_keys.h").find("kBuiltInTrustedKeys = \"\";"), std::string::npos)
        << "a refused list leaves the header as it was";
  }
}

}  // namespace
}  // namespace ovl
