// Requests go through the proxy the system is set up with: the user's connection settings on Windows, the
// usual environment variables elsewhere.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "tests/support/test_http_server.h"

namespace ovl::net {
namespace {

using test::Behaviour;
using test::TestHttpServer;

// Sets the system's proxy for this test and puts back what was there.
class SystemProxy {
 public:
  explicit SystemProxy(const std::string& hostAndPort) {
#ifdef _WIN32
    // The connection settings as the system's own settings page writes them: version, counter, flags (a named
    // proxy), then the proxy, the exceptions and the configuration script, each after its length.
    RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
    DWORD size = 0;
    if (RegQueryValueExW(key_, kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
      saved_.resize(size);
      RegQueryValueExW(key_, kValue, nullptr, nullptr, saved_.data(), &size);
      hadValue_ = true;
    }
    std::vector<BYTE> settings;
    const auto add = [&settings](DWORD value) {
      settings.insert(settings.end(), reinterpret_cast<BYTE*>(&value), reinterpret_cast<BYTE*>(&value) + 4);
    };
    add(0x46);
    add(1);
    add(0x01 | 0x02);
    add(static_cast<DWORD>(hostAndPort.size()));
    settings.insert(settings.end(), hostAndPort.begin(), hostAndPort.end());
    add(0);
    add(0);
    settings.resize(settings.size() + 32, 0);
    RegSetValueExW(key_, kValue, 0, REG_BINARY, settings.data(), static_cast<DWORD>(settings.size()));
#else
    if (const char* old = std::getenv("http_proxy")) {
      saved_ = old;
      hadValue_ = true;
    }
    ::setenv("http_proxy", ("http://" + hostAndPort).c_str(), 1);
#endif
  }
  ~SystemProxy() {
#ifdef _WIN32
    if (hadValue_) {
      RegSetValueExW(key_, kValue, 0, REG_BINARY, saved_.data(), static_cast<DWORD>(saved_.size()));
    } else {
      RegDeleteValueW(key_, kValue);
    }
    RegCloseKey(key_);
#else
    if (hadValue_) {
      ::setenv("http_proxy", saved_.c_str(), 1);
    } else {
      ::unsetenv("http_proxy");
    }
#endif
  }
  SystemProxy(const SystemProxy&) = delete;
  SystemProxy& operator=(const SystemProxy&) = delete;

 private:
  bool hadValue_ = false;
#ifdef _WIN32
  static constexpr const wchar_t* kKey =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
  static constexpr const wchar_t* kValue = L"DefaultConnectionSettings";
  HKEY key_ = nullptr;
  std::vector<BYTE> saved_;
#else
  std::string saved_;
#endif
};

// The proxy is a test server on 127.0.0.1: it sees the whole address in the request. The name ends in
// ".invalid", which no resolver answers: only a request that went through the proxy can succeed.
TEST(SystemProxy, CarriesRequestsToOtherHosts) {
  TestHttpServer proxy;
  // Clients write the address in their request to a proxy with or without its port.
  const std::vector<std::string> spellings = {"http://updates.invalid/versions.txt",
                                              "http://updates.invalid:80/versions.txt"};
  for (const std::string& spelling : spellings)
    proxy.SetBehaviour(spelling, Behaviour{.body = "[Version Soft]"});
  const SystemProxy settings("127.0.0.1:" + std::to_string(proxy.Port()));
  const CancelFlag cancel{false};
  EXPECT_EQ(FetchText(spellings[0], "OVLUpdate/2.1 (test)", cancel), "[Version Soft]\r\n");
  EXPECT_EQ(proxy.CountRequests(spellings[0]) + proxy.CountRequests(spellings[1]), 1);
}

}  // namespace
}  // namespace ovl::net
