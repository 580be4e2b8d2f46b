// The update manager as a user runs it from a terminal or a script: the real program, a real HTTP server,
// and the main program's stand-in under Xvfb.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/exit_status.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"
#include "tests/support/xvfb.h"

namespace ovl {
namespace {

class TerminalRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Write("versions.txt",
               "[Version Soft]\nVersion=2.2\nDate=25/03/10\nComment=Nouveaut\xE9s\\nCorrections\n"
               "[Version Liste Radio]\nVersion=45\nDate=01/02/10\nComment=Radios\n");
    tree.Write("liste_radio/fip.htm", "<font name=\"titre\">Fip</font>\n");
    tree.Write("liste_radio/logo/fip.gif", std::string(2000, 'g'));
    tree.Write("soft/lisezmoi.txt", "nouvelle version\n");
    software.Write("URLs_update.txt", "[Liste des URLs d'update]\r\nURL0=" + server.BaseUrl() + "\r\n");
    software.Write("versions.txt", "[Version Soft]\r\nVersion=2.1\r\nDate=01/01/10\r\n");
    // The main program's stand-in logs each start's arguments, one line per start.
    const std::string stub =
        software.Write("Ondaleo.exe", "#!/bin/sh\necho \"[$*]\" >> \"$(dirname \"$0\")/calls.log\"\n");
    chmod(stub.c_str(), 0755);
  }

  test::ProgramResult Run(const std::vector<std::string>& extra, const std::string& input = {}) {
    std::vector<std::string> args{"--console", "--dir", software.Path()};
    args.insert(args.end(), extra.begin(), extra.end());
    return test::RunProgram(test::BuiltProgram("ovlupdate"), args, input);
  }

  // The stand-in's calls, once the three starts had time to finish.
  std::vector<std::string> Calls(std::size_t expected) {
    for (int i = 0; i < 100 && Lines(software.Read("calls.log")).size() < expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Lines(software.Read("calls.log"));
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
      lines.push_back(text.substr(from, end - from));
    }
    return lines;
  }

  test::TempDir software, tree;
  test::TestHttpServer server{tree.Path()};
};

TEST_F(TerminalRunTest, UnattendedRunStopsRestartsAndSignalsTheMainProgram) {
  test::XvfbDisplay display;
  if (!test::XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(display.Ready());
  test::TestWindow mainWindow("Ondaleo", "OVLClass");
  ASSERT_TRUE(mainWindow.Open());

  const auto result = Run({"--yes", "--verbose"});
  EXPECT_EQ(result.status, kExitOk) << result.out << result.err;
  EXPECT_NE(result.out.find("Terminé."), std::string::npos);
  EXPECT_EQ(software.Read("lisezmoi.txt"), "nouvelle version\r\n");

  // Started in this order (the program's own log), each start seen by the stand-in.
  const std::string& log = result.err;
  const std::size_t stop = log.find("Ondaleo.exe\" with \"-stop\"");
  const std::size_t restart = log.find("Ondaleo.exe\" without parameter");
  const std::size_t selfUpdate = log.find("Ondaleo.exe\" with \"-self_update\"");
  ASSERT_NE(stop, std::string::npos) << log;
  ASSERT_NE(restart, std::string::npos) << log;
  ASSERT_NE(selfUpdate, std::string::npos) << log;
  EXPECT_LT(stop, restart);
  EXPECT_LT(restart, selfUpdate);
  std::vector<std::string> calls = Calls(3);
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"[-self_update]", "[-stop]", "[]"}));
}

TEST_F(TerminalRunTest, WithoutTheMainWindowTheMainProgramIsNeverStarted) {
  test::XvfbDisplay display;
  if (!test::XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  const auto result = Run({"--yes", "--verbose"});
  EXPECT_EQ(result.status, kExitOk) << result.out;
  // Every start is logged before the program is gone, so the log tells for certain that none was made.
  EXPECT_NE(result.err.find("run complete"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("started "), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("could not start "), std::string::npos) << result.err;
}

TEST_F(TerminalRunTest, TheUserChoosesFromTheListAndAnswersTheQuestion) {
  software.Write("html/haut.htm", "<!--<option value=\"old.htm\">Old</option>-->\r\n");
  const auto result = Run({}, "0\n2\nn\n");
  EXPECT_EQ(result.status, kExitOk) << result.out;
  EXPECT_NE(result.out.find("1. Ondaleo 2.2"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("     Nouveautés\n     Corrections\n"), std::string::npos) << "comment lines";
  EXPECT_NE(result.out.find("Erreur : Aucune mise à jour sélectionnée."), std::string::npos)
      << "0 is no item";
  EXPECT_NE(result.out.find("Mise à jour : Vous avez utilisé la gestion de la liste perso"),
            std::string::npos);
  // Only the radio list: one line per file with its name, the page built with the new station left out.
  EXPECT_NE(result.out.find("Téléchargement : Radios - 0ko (de 0ko) fip.htm\n"), std::string::npos)
      << result.out;
  EXPECT_NE(software.Read("html/haut.htm").find("<!--<option value=\"fip.htm\">Fip</option>-->"),
            std::string::npos);
  EXPECT_FALSE(software.Exists("lisezmoi.txt"));
}

TEST_F(TerminalRunTest, AFailedRunEndsWithStatusOne) {
  server.SetBehaviour("/soft/lisezmoi.txt", {.status = 404});
  const auto result = Run({"--yes"});
  EXPECT_EQ(result.status, kExitRunFailed);
  EXPECT_NE(result.out.find(
                "Erreur : Impossible de télécharger le fichier lisezmoi.txt\nRecommencez ultèrieurement."),
            std::string::npos)
      << result.out;
  EXPECT_NE(
      result.out.find("Erreur : Impossible de télécharger la mise à jour.\nRecommencez ultèrieurement."),
      std::string::npos);
  EXPECT_EQ(server.CountRequests("/soft/lisezmoi.txt"), 6);
}

}  // namespace
}  // namespace ovl
