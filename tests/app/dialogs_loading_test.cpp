// Which runs of the real program load Qt: only those that show dialogs, through their module. The dynamic
// loader names every library it loads when LD_DEBUG=files, dlopen()ed ones included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl {
namespace {

// Sets (a value) or removes (no value) environment variables until destroyed, then puts them back.
class Environment {
 public:
  explicit Environment(const std::map<std::string, std::optional<std::string>>& changes) {
    for (const auto& [name, value] : changes) {
      const char* before = std::getenv(name.c_str());
      saved_[name] = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
      Apply(name, value);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) Apply(name, value);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// The libraries the loader opened, as its "file=NAME [" lines name them.
std::vector<std::string> LoadedFiles(const std::string& loaderLog) {
  std::vector<std::string> files;
  for (std::size_t at = loaderLog.find("file="); at != std::string::npos; at = loaderLog.find("file=", at)) {
    at += 5;
    files.push_back(loaderLog.substr(at, loaderLog.find_first_of(" \t\n", at) - at));
  }
  return files;
}

bool AnyContains(const std::vector<std::string>& files, const std::string& part) {
  for (const std::string& file : files) {
    if (file.find(part) != std::string::npos) return true;
  }
  return false;
}

// A software folder without URLs_update.txt: every run ends at once with its notice (exit status 3), shown
// by whichever front end was chosen.
class DialogsLoadingTest : public ::testing::Test {
 protected:
  // `displayVariables` tell where to draw otherwise than on Qt's offscreen platform.
  test::ProgramResult Run(const std::string& program, std::vector<std::string> args, bool display,
                          const std::map<std::string, std::optional<std::string>>& displayVariables = {}) {
    args.insert(args.end(), {"--dir", software.Path()});
    // Qt is told where to draw, as in a graphical session; without it and without DISPLAY there is none.
    std::map<std::string, std::optional<std::string>> variables = {
        {"LD_DEBUG", "files"},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"QT_QPA_PLATFORM", display ? std::optional<std::string>("offscreen") : std::nullopt}};
    for (const auto& [name, value] : displayVariables) variables[name] = value;
    const Environment environment(variables);
    return test::RunProgram(program, args);
  }

  test::TempDir software;
};

TEST_F(DialogsLoadingTest, OnlyTheDialogsLoadQt) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool display;
    bool dialogs;
    int status;
  } cases[] = {
      {"version", {"--version"}, true, false, kExitOk},
      {"help", {"--help"}, true, false, kExitOk},
      {"terminal asked for", {"--console", "--yes"}, true, false, kExitNoServerList},
      {"no display", {"--yes"}, false, false, kExitNoServerList},
      {"dialogs", {"--yes"}, true, true, kExitNoServerList},
  };
  for (const auto& c : cases) {
#ifndef OVL_WITH_DIALOGS_MODULE
    if (c.dialogs) continue;  // built without Qt: every run is a terminal one
#endif
    const test::ProgramResult result = Run(test::BuiltProgram("ovlupdate"), c.args, c.display);
    const std::vector<std::string> files = LoadedFiles(result.err);
    EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.err;
    EXPECT_FALSE(files.empty()) << c.what << ": the loader said nothing";
    EXPECT_EQ(AnyContains(files, "libQt6"), c.dialogs) << c.what;
    EXPECT_EQ(AnyContains(files, "ovlupdate-dialogs.so"), c.dialogs) << c.what;
  }
}

TEST_F(DialogsLoadingTest, WithoutItsModuleTheProgramCarriesOnInTheTerminal) {
#ifndef OVL_WITH_DIALOGS_MODULE
  GTEST_SKIP() << "built without the dialogs";
#endif
  // A copy of the program away from its module.
  const test::TempDir elsewhere;
  const std::string program = elsewhere.Path() + "ovlupdate";
  std::filesystem::copy_file(test::BuiltProgram("ovlupdate"), program);

  const test::ProgramResult result = Run(program, {"--yes", "--verbose"}, true);

  EXPECT_EQ(result.status, kExitNoServerList) << result.err;
  EXPECT_NE(
      result.err.find("ovlupdate : les fen\xC3\xAAtres de dialogue ne peuvent pas \xC3\xAAtre charg\xC3\xA9"
                      "es (ovlupdate-dialogs.so) ; la mise \xC3\xA0 jour se poursuit dans le terminal."),
      std::string::npos)
      << result.err;
  // The cause, on the log: where the module was looked for and why it could not be opened.
  EXPECT_NE(result.err.find(elsewhere.Path() + "ovlupdate-dialogs.so: cannot open shared object file"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(AnyContains(LoadedFiles(result.err), "libQt6"));
  // The terminal showed the notice.
  EXPECT_NE(result.err.find("URLs_update.txt"), std::string::npos) << result.err;
}

// A check in the background that finds nothing new shows nothing: it loads no dialogs and never opens the
// display Qt is told to use, even one that cannot be reached.
TEST_F(DialogsLoadingTest, ABackgroundCheckWithNothingNewLoadsNoDialogs) {
  const std::string versions =
      "[Version Soft]\r\nVersion=2.1\r\nDate=01/01/10\r\nComment=Logiciel\r\n"
      "[Version Liste Radio]\r\nVersion=45\r\nDate=01/02/10\r\nComment=Radios\r\n";
  const test::TempDir tree;
  tree.Write("versions.txt", versions);
  const test::TestHttpServer server(tree.Path());
  software.Write("URLs_update.txt", "[Liste des URLs d'update]\r\nURL0=" + server.BaseUrl() + "\r\n");
  software.Write("versions.txt", versions);
  const struct {
    const char* what;
    std::map<std::string, std::optional<std::string>> display;
  } cases[] = {
      {"a display", {{"QT_QPA_PLATFORM", "offscreen"}}},
      {"an X display that is not there", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":4093"}}},
  };
  for (const auto& c : cases) {
    const test::ProgramResult result = Run(test::BuiltProgram("ovlupdate"), {"-silence"}, true, c.display);
    EXPECT_EQ(result.status, kExitOk) << c.what << "\n" << result.err;
    EXPECT_FALSE(AnyContains(LoadedFiles(result.err), "libQt6")) << c.what;
    EXPECT_EQ(result.err.find("could not connect"), std::string::npos) << c.what << "\n" << result.err;
    EXPECT_EQ(result.out, "") << c.what;
  }
}

}  // namespace
}  // namespace ovl
