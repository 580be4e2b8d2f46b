/*
 * Checks how arguments become options, which ones are refused, and how the help text wraps at
 * several terminal widths.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace ovl {
namespace {

// Drops the error text. The tests read the result without checking it, so the arguments given here
// must be ones that parse.
std::optional<CommandLine> Parse(std::vector<std::string> args) {
  std::string error;
  return ParseCommandLine(args, error);
}

TEST(CommandLine, SilenceCountsAnywhereInTheArguments) {
  EXPECT_TRUE(Parse({"-silence"})->silent);
  // The switch is found inside a longer argument, and that argument isn't refused as unknown.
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
  // The joined form must keep the space in the folder's name.
  EXPECT_EQ(Parse({"--dir=/a b"})->dir, "/a b");
  EXPECT_TRUE(Parse({"--help"})->help);
}

TEST(CommandLine, RefusesUnknownOptionsAndAMissingFolder) {
  std::string error;
  EXPECT_FALSE(ParseCommandLine({"--frobnicate"}, error));
  EXPECT_NE(error.find("--frobnicate"), std::string::npos);
  // The option stands last, with no folder after it.
  EXPECT_FALSE(ParseCommandLine({"--dir"}, error));
}

// The words of a text, whatever spaces and line breaks stand between them.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// At any width the help's lines fit the terminal, and its words are the same, none split across lines.
TEST(CommandLine, TheHelpFitsTheTerminalWithoutSplittingWords) {
  // The words at one width serve as the reference for all four.
  const std::vector<std::string> words = Words(UsageText(80));
  for (const int columns : {20, 40, 80, 132}) {
    const std::string help = UsageText(columns);
    std::size_t from = 0;
    for (std::size_t end; (end = help.find('\n', from)) != std::string::npos; from = end + 1) {
      const std::string line = help.substr(from, end - from);
      // Columns, not bytes: UTF-8 continuation bytes take none.
      const auto used = std::count_if(line.begin(), line.end(),
                                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
      // Strictly less: at 80 columns a line takes 79 at most.
      EXPECT_LT(used, columns) << columns << ": " << line;
      // No line ends with a space. An empty line passes, since npos equals 0 - 1 in unsigned
      // arithmetic.
      EXPECT_EQ(line.find_last_not_of(' '), line.size() - 1) << columns << ": " << line;
    }
    EXPECT_EQ(from, help.size()) << "the help ends with a line break";
    EXPECT_EQ(Words(help), words) << columns;
    // The comparison of words can't see a line break at the space inside this group, so it is
    // looked for whole.
    EXPECT_NE(help.find("[--dir DOSSIER]"), std::string::npos) << columns;
  }
  // At 80 columns an option's meaning stands beside it.
  EXPECT_NE(UsageText(80).find("\n  --help         affiche cette aide\n"), std::string::npos);
  // Only the text between the two options is searched, so that another option's words can't
  // satisfy the test; --help must therefore come after --verbose.
  const std::string help = UsageText();
  const std::size_t verbose = help.find("  --verbose");
  ASSERT_NE(verbose, std::string::npos);
  EXPECT_NE(help.substr(verbose, help.find("  --help") - verbose).find("en anglais"), std::string::npos);
}

}  // namespace
}  // namespace ovl
