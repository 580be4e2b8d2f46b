// The Qt tests share one application object on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "net/http_client.h"

int main(int argc, char** argv) {
  // Also for the listing of the tests, which runs without the tests' environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Test traffic goes straight to the servers the tests start.
  ::setenv("no_proxy", "127.0.0.1", 1);
  ::setenv("NO_PROXY", "127.0.0.1", 1);
  // Qt wants a private runtime folder and says so on every run without one.
  std::string runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    char folder[] = "/tmp/test_ui_qt-runtime.XXXXXX";
    if (::mkdtemp(folder) != nullptr) {
      runtime = folder;
      ::setenv("XDG_RUNTIME_DIR", folder, 1);
    }
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ovl::net::GlobalInit();
  const int status = RUN_ALL_TESTS();
  if (!runtime.empty()) std::filesystem::remove_all(runtime);
  return status;
}
