// publish checks versions.txt the way the update manager reads it and names the line that is wrong.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "server/manifest_check.h"
#include "server/publish.h"
#include "tests/server/sample_tree.h"
#include "tests/support/temp_dir.h"

namespace ovl::test {
namespace {

constexpr const char* kRadio = "[Version Liste Radio]\nVersion=2024.03\nDate=16/03/24\nComment=Radios\n";

struct Broken {
  std::string manifest;
  int line;          // 0: no line of its own
  std::string says;  // part of the message
};

TEST(ManifestCheck, BrokenManifestsAreReportedWithTheirLine) {
  const std::string soft = "[Version Soft]\nVersion=2.2\nDate=15/03/24\nComment=Logiciel\n";
  const std::vector<Broken> cases = {
      {soft, 0, "[Version Liste Radio] absente"},
      {kRadio + soft, 1, "doit venir après [Version Soft]"},
      {"[Version Soft]\nVersion=2.2\nComment=Logiciel\n" + std::string(kRadio), 3, "Date="},
      {"[Version Soft]\nVersion=2.2\nDate=31/13/24\nComment=x\n" + std::string(kRadio), 3, "31/13/24"},
      {"[Version Soft]\nVersion=2.2\nDate=15/03/2024\nComment=x\n" + std::string(kRadio), 3, "15/03/2024"},
      {"[Version Soft]\nVersion=2.2\n Date=15/03/24\nComment=x\n" + std::string(kRadio), 3, "Date="},
      {soft + "[Version Liste Radio]\nVersion=1\nDate=16/03/24\n", 8, "Comment="},
      {"; Version Soft du printemps\n" + soft + kRadio, 1, "[Version Soft] attendu seul"},
      {soft + "\n[version liste radio]\nVersion=1\nDate=16/03/24\nComment=x\n", 0, "absente"},
      {"[Version Soft]\nVersion=mise date=2\nDate=15/03/24\nComment=x\n" + std::string(kRadio), 3,
       "lirait la date"},
      {"[Version Soft]\nVersion=2.2\nDate=15/03/24\nComment=Nouveau \"beta\"\n" + std::string(kRadio), 4,
       "lirait le commentaire"},
  };
  for (const Broken& broken : cases) {
    SCOPED_TRACE(broken.manifest);
    const server::ManifestReport report = server::CheckManifest(broken.manifest);
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(report.problems[0].line, broken.line);
    EXPECT_NE(report.problems[0].message.find(broken.says), std::string::npos) << report.problems[0].message;
  }
}

TEST(ManifestCheck, WellFormedManifestsGiveTheClientsRecords) {
  for (const std::string& manifest : {std::string(kSampleManifest),
                                      "Notes d'abord\n[Version Soft]\nversion=2.2\nDATE=15/03/24 matin\n"
                                      "comment=\"Nouvelle version\"\nsuite ignor\xE9"
                                      "e\n" +
                                          std::string(kRadio)}) {
    SCOPED_TRACE(manifest);
    const server::ManifestReport report = server::CheckManifest(manifest);
    EXPECT_TRUE(report.problems.empty()) << report.problems[0].message;
    EXPECT_EQ(report.software.version, "2.2");
    EXPECT_EQ(report.software.comment, "Nouvelle version");
    EXPECT_EQ(report.radioList.version, "2024.03");
  }
}

TEST(ManifestCheck, PublishRefusesABrokenManifestWithItsLine) {
  TempDir tree;
  const std::string root = WriteSampleTree(tree);
  tree.Write("root/versions.txt",
             "[Version Soft]\r\nVersion=2.2\r\nDate=15/3/24\r\nComment=x\r\n"
             "[Version Liste Radio]\r\nVersion=1\r\nDate=32/03/24\r\nComment=y\r\n");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(server::Publish(root, {}, out, err), 1);
  EXPECT_NE(err.str().find("versions.txt, ligne 7 : date « 32/03/24 »"), std::string::npos) << err.str();
  EXPECT_FALSE(tree.Exists("root/soft/listfiles.php"));
}

}  // namespace
}  // namespace ovl::test
