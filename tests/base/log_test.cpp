#include "base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovl::log {
namespace {

// Names from a server reach the log: no byte of theirs may reach a terminal as a control.
TEST(Log, ControlBytesReachTheSinkEscaped) {
  const struct {
    std::string text;
    std::string logged;
  } cases[] = {
      {"Fr\xC3\xA9quence \xE2\x82\xAC", "Fr\xC3\xA9quence \xE2\x82\xAC"},  // UTF-8 text stays
      {"\x1B]0;titre\x07", "\\x1b]0;titre\\x07"},
      {"a\x1B[2Jb", "a\\x1b[2Jb"},
      {"ligne\r\nfausse", "ligne\\x0d\\x0afausse"},
      {"tab\there", "tab\\x09here"},
      {"del\x7F", "del\\x7f"},
      {"csi \xC2\x9B"
       "31m",
       "csi \\x9b31m"},  // U+009B, the one-character CSI
      {"nbsp \xC2\xA0", "nbsp \xC2\xA0"},
      {std::string("nul\0x", 5), "nul\\x00x"},
  };
  std::vector<std::string> lines;
  SetEnabled(true);
  SetSink([&lines](const std::string& line) { lines.push_back(line); });
  for (const auto& c : cases) {
    lines.clear();
    OVL_LOG(c.text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.logged);
  }
  SetSink({});
  SetEnabled(false);
}

}  // namespace
}  // namespace ovl::log
