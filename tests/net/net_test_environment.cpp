// Test traffic goes straight to the servers the tests start, whatever proxy the machine is set up with.
#include <gtest/gtest.h>

#include <cstdlib>

#include "net/http_client.h"

namespace {

class NetEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
#ifndef _WIN32  // the Windows client sends no loopback request through a proxy
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
#endif
    ovl::net::GlobalInit();
  }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new NetEnvironment);

}  // namespace
