// Start-up chooses its front end only once it has something to show.
#include "app/front_end_on_demand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/startup.h"
#include "engine/update_run.h"
#include "records/settings.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl {
namespace {

// Stands for the dialogs: its skin cannot be loaded, and it records what it was asked in order.
class RecordingFrontEnd : public FrontEnd {
 public:
  explicit RecordingFrontEnd(std::vector<std::string>& calls) : calls_(calls) {}
  void PrepareSkin(Settings& settings) override {
    calls_.push_back(settings.skinEnabled ? "skin" : "no skin");
    settings.skinEnabled = false;
  }
  ServerChoice RunCheck(const UpdateCheck& check) override {
    calls_.push_back("check");
    return check({});
  }
  void ShowNotice(Notice notice) override {
    calls_.push_back(notice == Notice::NothingNew ? "nothing new" : "other notice");
  }
  DialogEnd RunUpdateDialog(const RunInputs& inputs) override {
    calls_.push_back(inputs.settings.skinEnabled ? "dialog, skinned" : "dialog, plain");
    return DialogEnd::Cancelled;
  }

 private:
  std::vector<std::string>& calls_;
};

// Version 2.1 of the software, or a later one of a later date.
std::string Versions(const std::string& software) {
  const std::string date = software == "2.1" ? "01/01/10" : "25/03/10";
  return "[Version Soft]\r\nVersion=" + software + "\r\nDate=" + date + "\r\nComment=Logiciel\r\n" +
         "[Version Liste Radio]\r\nVersion=45\r\nDate=01/02/10\r\nComment=Radios\r\n";
}

class FrontEndOnDemandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(software.Path());
    software.Write("URLs_update.txt", "[Liste des URLs d'update]\r\nURL0=" + server.BaseUrl() + "\r\n");
    software.Write("Ondaleo.ini", "[Ondaleo]\r\nSkin=true\r\n");
    software.Write("versions.txt", Versions("2.1"));
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  int Run(bool silent, const std::string& serverVersion) {
    tree.Write("versions.txt", Versions(serverVersion));
    StartupOptions options;
    options.silent = silent;
    FrontEndOnDemand frontEnd([&] {
      calls.push_back("chosen");
      return std::make_unique<RecordingFrontEnd>(calls);
    });
    return RunStartup(options, frontEnd);
  }

  test::TempDir software, tree;
  test::TestHttpServer server{tree.Path()};
  std::vector<std::string> calls;
  std::filesystem::path previous_;
};

TEST_F(FrontEndOnDemandTest, ABackgroundCheckWithNothingNewChoosesNone) {
  EXPECT_EQ(Run(true, "2.1"), kExitOk);
  EXPECT_EQ(calls, std::vector<std::string>{});
  EXPECT_EQ(server.CountRequests("/versions.txt"), 1) << "the check itself was made";
}

// The front end is chosen once, at the first thing shown, and dresses itself by the settings first: what it
// clears there is what the update dialog gets.
TEST_F(FrontEndOnDemandTest, TheFirstThingShownChoosesOneThatPreparesItsSkinFirst) {
  const struct {
    bool silent;
    std::string serverVersion;
    int status;
    std::vector<std::string> calls;
  } cases[] = {
      {false, "2.1", kExitOk, {"chosen", "skin", "check", "nothing new"}},
      {true, "2.2", kExitCancelled, {"chosen", "skin", "dialog, plain"}},
  };
  for (const auto& c : cases) {
    calls.clear();
    EXPECT_EQ(Run(c.silent, c.serverVersion), c.status) << c.serverVersion;
    EXPECT_EQ(calls, c.calls) << c.serverVersion;
  }
}

}  // namespace
}  // namespace ovl
