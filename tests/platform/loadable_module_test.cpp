#include "platform/loadable_module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace ovl::platform {
namespace {

TEST(LoadableModuleTest, ProgramFolderIsWhereThisTestProgramIs) {
  // The test programs are built in tests/ of the build folder.
  EXPECT_EQ(ProgramFolder(), std::string(OVL_BINARY_DIR) + "/tests/");
}

TEST(LoadableModuleTest, SymbolsFoundOrTheCauseSaid) {
  const struct {
    std::string path;
    const char* symbol;
    bool found;
    std::string cause;  // part of the error when not found
  } cases[] = {
      {"libc.so.6", "getpid", true, ""},
      {"libc.so.6", "ovl_no_such_entry", false, "ovl_no_such_entry"},
      {"/nonexistent/module.so", "getpid", false, "/nonexistent/module.so: cannot open shared object file"},
      {OVL_TEST_DATA_DIR "/../CMakeLists.txt", "getpid", false, "CMakeLists.txt"},  // not a shared object
  };
  for (const auto& c : cases) {
    std::string error;
    void* address = LoadModuleSymbol(c.path, c.symbol, error);
    EXPECT_EQ(address != nullptr, c.found) << c.path << " " << c.symbol;
    if (c.found) {
      EXPECT_EQ(reinterpret_cast<pid_t (*)()>(address)(), getpid());
    } else {
      EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace ovl::platform
