// The update manager as a user runs it from a terminal or a script: the real program, a real HTTP server,
// and the main program's stand-in under Xvfb.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sstream>

#include "app/exit_status.h"
#include "engine/update_run.h"
#include "records/settings.h"
#include "tests/support/main_program_stand_in.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"
#include "tests/support/xvfb.h"
#include "ui/terminal_front_end.h"

namespace ovl {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// Columns a UTF-8 line takes: one a character (the program's texts have no wide characters).
std::size_t Columns(const std::string& line) {
  return static_cast<std::size_t>(std::count_if(
      line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The words of a text, whatever its line breaks: a wrapped text has the same words, none cut.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The terminal's answer to the question about new stations.
bool AnswerOf(TerminalFrontEnd& terminal) {
  std::optional<bool> answer;
  terminal.Ask(Question::AddNewStationsToPersonalList, [&answer](bool yes) { answer = yes; });
  EXPECT_TRUE(answer.has_value()) << "the terminal answers as it reads";
  return answer.value_or(false);
}

// The front end on strings: what the user types, what it prints on each stream.
class TerminalFrontEndTest : public ::testing::Test {
 protected:
  TerminalFrontEnd& Make(const std::string& input, bool interactive = true, bool inputIsTerminal = true) {
    in_.clear();
    in_.str(input);
    frontEnd_.emplace(in_, out, err,
                      TerminalOptions{.interactive = interactive,
                                      .inputIsTerminal = inputIsTerminal,
                                      .columns = [this] { return columns; }});
    return *frontEnd_;
  }

  // Both items offered: the choice is read and checked, and an empty line cancels before any run starts.
  static RunInputs TwoItems() {
    RunInputs inputs;
    inputs.offer.software = {"2.2", "25/03/10", "Logiciel"};
    inputs.offer.radioList = {"45", "01/02/10", "Radios"};
    inputs.offer.softwareNewer = inputs.offer.radioListNewer = true;
    return inputs;
  }

  int columns = 80;
  std::istringstream in_;
  std::ostringstream out, err;
  std::optional<TerminalFrontEnd> frontEnd_;
};

// At any width from 20 columns a download's line keeps its bar and the amounts with their total; a name the
// line has room for is whole, a longer one loses its middle.
TEST_F(TerminalFrontEndTest, RedrawnProgressLinesFitTheWidthAndShortenNamesInTheMiddle) {
  const std::string longName = "une-radio-au-nom-vraiment-tres-long-pour-une-ligne-de-terminal.htm";
  const std::string fairName = "france-culture-matin.htm";
  using Kind = Progress::Kind;
  for (const int width : {80, 60, 40, 20}) {
    SCOPED_TRACE(width);
    columns = width;
    out.str("");
    TerminalFrontEnd& terminal = Make({});
    terminal.OnProgress({Batch::Radios, 0, 3, 0, 12345, fairName, Kind::FileStarted, 0, 12'345'000});
    terminal.OnProgress({Batch::Radios, 1, 3, 40, 12345, longName, Kind::FileStarted, 40'000, 12'345'000});
    terminal.OnProgress({Batch::Radios, 1, 3, 9000, 12345, longName, Kind::Receiving, 9'000'000, 12'345'000});
    terminal.OnProgress({Batch::Radios, 3, 3, 12345, 12345, "", Progress::Kind::BatchDone});
    terminal.OnStep(RunStep::BuildingRadioPage);
    terminal.OnPhase(RunPhase::Finished);

    std::string drawn = out.str();
    std::vector<std::string> redraws;
    for (std::size_t from = 0, end; from < drawn.size(); from = end + 1) {
      end = std::min(drawn.find_first_of("\r\n", from), drawn.size());
      std::string line = drawn.substr(from, end - from);
      if (line.rfind("\x1b[K", 0) == 0) line.erase(0, 3);
      if (!line.empty()) redraws.push_back(line);
    }
    ASSERT_EQ(redraws.size(), 6u) << drawn;
    for (const std::string& line : redraws) EXPECT_LT(Columns(line), static_cast<std::size_t>(width)) << line;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(redraws[i].front(), '[') << redraws[i];
      EXPECT_NE(redraws[i].find("/12 Mo"), std::string::npos) << redraws[i];
    }
    EXPECT_NE(redraws[2].find("9/12 Mo"), std::string::npos) << redraws[2];
    if (width >= 60) {
      EXPECT_NE(redraws[0].find(fairName), std::string::npos) << "a name with room is whole: " << redraws[0];
      // The long name keeps its two ends around the "…".
      EXPECT_NE(redraws[2].find("une-"), std::string::npos) << redraws[2];
      EXPECT_NE(redraws[2].find("…"), std::string::npos) << redraws[2];
      EXPECT_NE(redraws[2].find(".htm"), std::string::npos) << redraws[2];
    }
  }
}

TEST_F(TerminalFrontEndTest, TheBarFollowsTheBytesAndFillsOnlyWhenTheBatchIsDone) {
  TerminalFrontEnd& terminal = Make({});
  using Kind = Progress::Kind;
  const struct {
    Progress event;
    std::size_t filled;  // of the 15 columns of the bar at 80 columns
  } cases[] = {
      {{Batch::Software, 0, 2, 0, 11000, "petit.txt", Kind::FileStarted, 0, 11'000'000}, 0},
      {{Batch::Software, 1, 2, 5500, 11000, "gros.exe", Kind::Receiving, 5'500'000, 11'000'000}, 7},
      {{Batch::Software, 1, 2, 11000, 11000, "gros.exe", Kind::Receiving, 11'000'000, 11'000'000}, 14},
      {{Batch::Software, 2, 2, 11000, 11000, "", Kind::BatchDone, 11'000'000, 11'000'000}, 15},
  };
  for (const auto& c : cases) {
    out.str("");
    terminal.OnProgress(c.event);
    const std::string line = out.str();
    const std::size_t open = line.find("\x1b[K[") + 3, close = line.find("] ");
    ASSERT_NE(close, std::string::npos) << line;
    const std::string bar = line.substr(open + 1, close - open - 1);
    EXPECT_EQ(bar.size(), 15u) << line;
    EXPECT_EQ(static_cast<std::size_t>(std::count(bar.begin(), bar.end(), '#')), c.filled) << line;
  }
}

// An output another thread can wait on: it counts the flushes, each of which ends something drawn.
class WatchedOutput : public std::stringbuf {
 public:
  void WaitForFlushes(int count) {
    std::unique_lock lock(mutex_);
    flushed_.wait(lock, [&] { return flushes_ >= count; });
  }

 protected:
  int sync() override {
    {
      const std::lock_guard lock(mutex_);
      ++flushes_;
    }
    flushed_.notify_all();
    return std::stringbuf::sync();
  }

 private:
  std::mutex mutex_;
  std::condition_variable flushed_;
  int flushes_ = 0;
};

// A check past its delay names each server asked on standard output; one that ends before says nothing.
TEST_F(TerminalFrontEndTest, ASlowCheckNamesTheServerAskedOnOneLine) {
  const std::string longUrl = "https://" + std::string(100, 'm') + ".example/ovl";
  for (const bool interactive : {false, true}) {
    SCOPED_TRACE(interactive);
    WatchedOutput shown;
    std::ostream watched(&shown);
    TerminalFrontEnd terminal(in_, watched, err,
                              {.interactive = interactive,
                               .columns = [] { return 80; },
                               .checkShownAfter = std::chrono::milliseconds(0)});
    // Each server is asked once the line of the one before has been drawn.
    const ServerChoice choice = terminal.RunCheck([&](const CheckHooks& hooks) {
      hooks.onAsking("http://maj.ondaleo.example/ovl");
      shown.WaitForFlushes(1);
      hooks.onAsking(longUrl);
      shown.WaitForFlushes(2);
      return ServerChoice{};
    });
    EXPECT_FALSE(choice.offer);
    const std::string said = shown.str();
    EXPECT_NE(said.find("Recherche des mises à jour... Serveur : maj.ondaleo.example/ovl"), std::string::npos)
        << said;
    if (interactive) {
      // Redrawn in place, never wider than the terminal, and gone once the check is over.
      for (std::size_t from = 0, end; from < said.size(); from = end + 1) {
        end = std::min(said.find('\r', from), said.size());
        std::string line = said.substr(from, end - from);
        if (line.rfind("\x1b[K", 0) == 0) line.erase(0, 3);
        EXPECT_LT(Columns(line), 80u) << line;
      }
      EXPECT_EQ(said.find('\n'), std::string::npos) << said;
      EXPECT_EQ(said.substr(said.size() - 4), "\r\x1b[K");
    } else {
      // Away from a terminal the address is whole, for a log to find.
      const std::vector<std::string> lines = Lines(said);
      ASSERT_EQ(lines.size(), 2u) << said;
      EXPECT_EQ(lines[1], "Recherche des mises à jour... Serveur : " + longUrl.substr(8));
    }
    EXPECT_EQ(err.str(), "");
  }
  Make({});
  EXPECT_FALSE(frontEnd_->RunCheck([](const CheckHooks&) { return ServerChoice{}; }).stopped);
  EXPECT_EQ(out.str(), "") << "a quick check passes unseen";
}

TEST_F(TerminalFrontEndTest, StartupProblemsGoToStandardError) {
  TerminalFrontEnd& terminal = Make({});
  terminal.ShowNoServerAccepted(NoServerCause::NoSignedUpdate);
  terminal.ShowAnotherCopyRunning(false);
  const std::string said = err.str();
  EXPECT_EQ(
      said.rfind("ovlupdate : Aucun serveur n'a fourni de mise à jour signée par une clé de confiance.", 0),
      0u)
      << said;
  EXPECT_NE(said.find("\nProblème : Impossible de se connecter"), std::string::npos) << said;
  EXPECT_NE(said.find("ovlupdate : Une autre copie d'OVL Update est déjà en cours.\n"), std::string::npos);
  EXPECT_EQ(out.str(), "");
}

// The warning that the main program is about to close stays whole on the screen: the install step's status,
// redrawn next, does not take its place.
TEST_F(TerminalFrontEndTest, TheClosingWarningStaysOnTheScreen) {
  TerminalFrontEnd& terminal = Make({});
  terminal.OnStep(RunStep::ClosingMainProgram);
  terminal.OnStep(RunStep::BuildingRadioPage);
  const std::string printed = out.str();
  const std::size_t redrawn = printed.rfind('\r');
  ASSERT_NE(redrawn, std::string::npos) << printed;
  EXPECT_EQ(Words(printed.substr(0, redrawn)),
            Words("Tout est téléchargé : Ondaleo va être fermé quelques secondes pour installer la mise à "
                  "jour, puis relancé."))
      << printed;
  for (const std::string& line : Lines(printed.substr(0, redrawn))) EXPECT_LT(Columns(line), 80u) << line;
  EXPECT_NE(printed.find("Génération du fichier haut.htm...", redrawn), std::string::npos) << printed;
}

TEST_F(TerminalFrontEndTest, AwayFromATerminalEachFileIsOneLine) {
  TerminalFrontEnd& terminal = Make({}, /*interactive=*/false);
  // A file's count may move several times while it arrives: it still reads as one line.
  terminal.OnProgress({Batch::Radios, 0, 2, 0, 30, "a.htm"});
  terminal.OnProgress({Batch::Radios, 0, 2, 10, 30, "a.htm", Progress::Kind::Receiving});
  terminal.OnProgress({Batch::Radios, 1, 2, 20, 30, "b.htm"});
  terminal.OnProgress({Batch::Radios, 1, 2, 25, 30, "b.htm", Progress::Kind::Receiving});
  terminal.OnProgress({Batch::Radios, 2, 2, 30, 30, "", Progress::Kind::BatchDone});
  terminal.OnProgress({Batch::Logos, 0, 1, 0, 5, "a.htm"});
  EXPECT_EQ(out.str(),
            "Téléchargement : Radios - 0ko (de 30ko) a.htm\n"
            "Téléchargement : Radios - 20ko (de 30ko) b.htm\n"
            "Téléchargement : Radios - 30ko (de 30ko)\n"
            "Téléchargement : Logos - 0ko (de 5ko) a.htm\n");
}

TEST_F(TerminalFrontEndTest, QuestionsWrapAtWordsAndUnknownAnswersAreAskedAgain) {
  struct Case {
    std::string input;
    bool yes;
    int askedAgain;
  };
  const Case cases[] = {
      {"o\n", true, 0},
      {"OUI\n", true, 0},
      {" yes \n", true, 0},
      {"n\n", false, 0},
      {"Non\n", false, 0},
      {"", false, 0},
      {"peut-etre\n\ny\n", true, 2},
      {"x\n", false, 1},  // the end of input after an unknown answer is "non"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    out.str("");
    // Read from a file, so that the output holds every line break.
    EXPECT_EQ(AnswerOf(Make(c.input, true, /*inputIsTerminal=*/false)), c.yes);
    const std::string printed = out.str();
    std::size_t again = 0;
    for (std::size_t at = 0;
         (at = printed.find("Réponse non comprise. Tapez o (oui) ou n (non) :", at)) != std::string::npos;
         ++at) {
      ++again;
    }
    EXPECT_EQ(again, static_cast<std::size_t>(c.askedAgain)) << printed;
    for (const std::string& line : Lines(printed)) EXPECT_LT(Columns(line), 80u) << line;
    EXPECT_EQ(Words(printed.substr(0, printed.find("[o/n]") + 5)),
              Words("Mise à jour : Vous avez utilisé la gestion de la liste perso dans OVL. Souhaitez vous "
                    "ajouter les nouvelles radios de cette mise à jour dans votre liste perso ? (Sinon, "
                    "celles-ci seront disponibles dans la liste complete.) [o/n]"))
        << "no word cut: " << printed;
  }
}

TEST_F(TerminalFrontEndTest, ASelectionNotUnderstoodIsAskedAgainWithWhatIsValid) {
  struct Case {
    std::string line;
    bool nothingSelected;  // no valid item named: the "nothing selected" error is shown as well
  };
  const Case cases[] = {{"9", true},   {"0", true},    {"abc", true},
                        {"1-2", true}, {"1,1", false}, {"1 x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    out.str("");
    err.str("");
    // Read from a file, so that the output holds every line break; then Enter alone cancels.
    EXPECT_EQ(Make(c.line + "\n\n", true, /*inputIsTerminal=*/false).RunUpdateDialog(TwoItems()),
              DialogEnd::Cancelled);
    std::string unwrapped = out.str();
    std::replace(unwrapped.begin(), unwrapped.end(), '\n', ' ');
    EXPECT_NE(
        unwrapped.find("Réponse non comprise. Tapez un ou plusieurs numéros de 1 à 2, chacun une fois, "
                       "séparés par des espaces ou des virgules, puis Entrée ; Entrée seule pour annuler."),
        std::string::npos)
        << out.str();
    EXPECT_EQ(err.str().find("Erreur : Aucune mise à jour sélectionnée.") != std::string::npos,
              c.nothingSelected)
        << err.str();
    EXPECT_EQ(out.str().find("Aucune mise à jour"), std::string::npos) << "errors go to standard error";
    EXPECT_NE(out.str().find("\nAnnulé.\n"), std::string::npos) << out.str();
    for (const std::string& line : Lines(out.str())) EXPECT_LT(Columns(line), 80u) << line;
  }
}

TEST_F(TerminalFrontEndTest, CancellingSaysSoAndPromptsEndTheirLineWhenInputIsNotTyped) {
  // The end of input at a terminal (Ctrl-D): the prompt's line is ended, then "Annulé.".
  EXPECT_EQ(Make("").RunUpdateDialog(TwoItems()), DialogEnd::Cancelled);
  EXPECT_NE(out.str().find("(Entrée pour annuler) : \nAnnulé.\n"), std::string::npos) << out.str();

  // Read from a file, nothing echoes the answer: the prompt ends its own line, once.
  out.str("");
  EXPECT_EQ(Make("\n", true, /*inputIsTerminal=*/false).RunUpdateDialog(TwoItems()), DialogEnd::Cancelled);
  EXPECT_NE(out.str().find("(Entrée pour annuler) : \nAnnulé.\n"), std::string::npos) << out.str();
  out.str("");
  AnswerOf(Make("n\n", true, false));
  EXPECT_EQ(out.str().substr(out.str().size() - 7), "[o/n] \n");
}

// A failure before the install step says that the installation is as it was and that the downloads are
// kept; one during it does not. Too little room says how much is needed.
TEST_F(TerminalFrontEndTest, AFailureSaysWhatItLeft) {
  const std::string unchanged =
      "L'installation n'a pas été modifiée. Les fichiers déjà téléchargés sont conservés pour la prochaine "
      "tentative.";
  const struct {
    RunError error;
    std::string said;
    bool unchangedSaid;
  } cases[] = {
      {{RunErrorKind::FileFailed, "sons.pak", true}, "Impossible de télécharger le fichier sons.pak", true},
      {{RunErrorKind::NotEnoughRoom, {}, true, 1500000001, 20000000},
       "Espace disque insuffisant : la mise à jour a besoin de 1501 Mo libres sur le disque du dossier du "
       "logiciel (20 Mo disponibles).",
       true},
      {{RunErrorKind::InstallFailed, "fip.htm", false}, "Impossible d'installer le fichier fip.htm", false},
      // No file to name: the sentence does not stop at "le fichier".
      {{RunErrorKind::InstallFailed, {}, true}, "Erreur : Impossible d'installer la mise à jour. ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    err.str("");
    Make({}).OnError(c.error, [] {});
    std::string said = err.str();
    std::replace(said.begin(), said.end(), '\n', ' ');
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(said.find(unchanged) != std::string::npos, c.unchangedSaid) << said;
  }
}

// On a terminal a message is wrapped at words to its width; written to a pipe or a file it stays on one line,
// for a log or a script to find whole.
TEST_F(TerminalFrontEndTest, MessagesAreWrappedForATerminalOnly) {
  const std::string notice =
      "Problème : Impossible de trouver la liste des URL de mise à jour dans URLs_update.txt.";
  for (const int width : {40, 80}) {
    for (const bool terminal : {true, false}) {
      SCOPED_TRACE(std::to_string(width) + (terminal ? " columns" : " columns, through a pipe"));
      err.str("");
      out.str("");
      TerminalFrontEnd frontEnd(
          in_, out, err,
          {.interactive = terminal, .columns = [width] { return width; }, .errorIsTerminal = terminal});
      frontEnd.ShowNotice(Notice::NoServerList);
      frontEnd.ShowNotice(Notice::NothingNew);
      const std::vector<std::string> lines = Lines(err.str());
      ASSERT_FALSE(lines.empty());
      if (terminal) {
        for (const std::string& line : lines)
          EXPECT_LT(Columns(line), static_cast<std::size_t>(width)) << line;
        // Longer than the line at either width: wrapped, its words whole.
        const std::vector<std::string> words = Words(err.str()), expected = Words(notice);
        ASSERT_GE(words.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), words.begin())) << err.str();
        EXPECT_GT(lines.size(), 2u) << err.str();
      } else {
        EXPECT_EQ(lines[0], notice);
        EXPECT_EQ(out.str(), "Information : Aucune mise à jour disponible pour l'instant.\n");
      }
    }
  }
}

// Without a terminal to type a choice on and without --yes, the cancel says how to run unattended.
TEST_F(TerminalFrontEndTest, WithoutATerminalOnInputTheCancelPointsToYes) {
  for (const bool inputIsTerminal : {false, true}) {
    SCOPED_TRACE(inputIsTerminal);
    out.str("");
    err.str("");
    TerminalFrontEnd& terminal = Make("", /*interactive=*/false, inputIsTerminal);
    EXPECT_EQ(terminal.RunUpdateDialog(TwoItems()), DialogEnd::Cancelled);
    EXPECT_NE(out.str().find("Annulé.\n"), std::string::npos) << out.str();
    EXPECT_EQ(err.str().find("--yes") != std::string::npos, !inputIsTerminal) << err.str();
  }
}

TEST_F(TerminalFrontEndTest, ProblemsGoToStandardErrorAndTheServerListNamesItsFolder) {
  TerminalFrontEnd& terminal = Make({});
  terminal.ShowNotice(Notice::NothingNew);
  EXPECT_EQ(out.str(), "Information : Aucune mise à jour disponible pour l'instant.\n");
  EXPECT_EQ(err.str(), "");
  // Said by start-up, the notice says what is installed; a record that names nothing adds nothing.
  out.str("");
  Offer offer;
  offer.installedSoftware = "2.1";
  offer.installedRadioList = "45";
  terminal.ShowNothingNew(offer);
  offer.installedSoftware.clear();
  offer.installedRadioList.clear();
  terminal.ShowNothingNew(offer);
  EXPECT_EQ(out.str(),
            "Information : Aucune mise à jour disponible pour l'instant.\n"
            "Installé : Ondaleo 2.1, Liste des radios 45.\n"
            "Information : Aucune mise à jour disponible pour l'instant.\n");

  out.str("");
  terminal.ShowNotice(Notice::Unreachable);
  terminal.OnError({RunErrorKind::InstallFailed, "fip.htm"}, [] {});
  terminal.OnPhase(RunPhase::Failed);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str().rfind("Problème : Impossible de se connecter", 0), 0u) << err.str();
  EXPECT_NE(err.str().find("Erreur : Impossible d'installer le fichier fip.htm\n"), std::string::npos);
  EXPECT_NE(err.str().find("Erreur : Impossible de télécharger la mise à jour.\n"), std::string::npos);

  err.str("");
  Settings settings;
  settings.softwareDir = "/home/marie/Ondaleo/";
  terminal.PrepareSkin(settings);
  terminal.ShowNotice(Notice::NoServerList);
  EXPECT_EQ(err.str(),
            "Problème : Impossible de trouver la liste des URL de mise à jour dans\n"
            "URLs_update.txt.\n"
            "Dossier examiné : /home/marie/Ondaleo/ (autre dossier : --dir DOSSIER)\n");
  EXPECT_EQ(out.str(), "");
}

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
    test::WriteMainProgramStandIn(software);
  }

  test::ProgramResult Run(const std::vector<std::string>& extra, const std::string& input = {}) {
    std::vector<std::string> args{"--console", "--dir", software.Path()};
    args.insert(args.end(), extra.begin(), extra.end());
    return test::RunProgram(test::BuiltProgram("ovlupdate"), args, input);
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
  std::vector<std::string> calls = test::StandInCalls(software, 3);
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
  EXPECT_NE(result.err.find("Erreur : Aucune mise à jour sélectionnée."), std::string::npos)
      << "0 is no item";
  EXPECT_NE(result.out.find("Réponse non comprise. Tapez un ou plusieurs numéros de 1 à 2"),
            std::string::npos)
      << result.out;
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
  EXPECT_NE(result.err.find(
                "Erreur : Impossible de télécharger le fichier lisezmoi.txt\nRecommencez ultèrieurement."),
            std::string::npos)
      << result.err;
  EXPECT_NE(
      result.err.find("Erreur : Impossible de télécharger la mise à jour.\nRecommencez ultèrieurement."),
      std::string::npos);
  EXPECT_EQ(result.out.find("Erreur"), std::string::npos) << result.out;
  EXPECT_EQ(server.CountRequests("/soft/lisezmoi.txt"), 6);
}

}  // namespace
}  // namespace ovl
