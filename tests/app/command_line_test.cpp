#include "app/command_line.h"

#include <gtest/gtest.h>

namespace ovl {
namespace {

std::optional<CommandLine> Parse(std::vector<std::string> args) {
  std::string error;
  return ParseCommandLine(args, error);
}

TEST(CommandLine, SilenceCountsAnywhereInTheArguments) {
  EXPECT_TRUE(Parse({"-silence"})->silent);
  EXPECT_TRUE(Parse({"--console", "x-silencey"})->silent);
  EXPECT_FALSE(Parse({"--console"})->silent);
  EXPECT_FALSE(Parse({})->silent);
}

TEST(CommandLine, ReadsTheOptions) {
  const auto line = Parse({"--console", "--yes", "--verbose", "--dir", "/tmp/x"});
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->console);
  EXPECT_TRUE(line->yes);
  EXPECT_TRUE(line->verbose);
  EXPECT_EQ(line->dir, "/tmp/x");
  EXPECT_EQ(Parse({"--dir=/a b"})->dir, "/a b");
  EXPECT_TRUE(Parse({"--help"})->help);
}

TEST(CommandLine, RefusesUnknownOptionsAndAMissingFolder) {
  std::string error;
  EXPECT_FALSE(ParseCommandLine({"--frobnicate"}, error));
  EXPECT_NE(error.find("--frobnicate"), std::string::npos);
  EXPECT_FALSE(ParseCommandLine({"--dir"}, error));
}

}  // namespace
}  // namespace ovl
