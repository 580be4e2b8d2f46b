#include "ui/terminal_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/run_events.h"
#include "ui/progress_share.h"
#include "ui/texts.h"

namespace ovl {
namespace {

// At every width from 20 columns the line keeps its bar and the amounts with their total; the file name is
// whole wherever the line has room for it, cut in its middle otherwise, and never a stub. The long status
// gives way to the short one before the name is cut short.
TEST(ProgressLine, KeepsTheBarAndTheTotalAtAnyWidthAndTheNameWhereThereIsRoom) {
  Progress progress{
      Batch::Radios, 1,          3, 33278, 214526, "france-culture-matin.htm", Progress::Kind::Receiving,
      33'278'000,    214'526'000};
  const ProgressParts parts{kProgressScale / 6, texts::ProgressText(progress),
                            texts::BatchLabel(progress.batch), texts::ProgressAmounts(progress),
                            progress.fileName};
  const struct {
    std::size_t width;  // the terminal's columns, less the last one
    bool wholeName;
    bool longStatus;
  } cases[] = {
      {19, false, false}, {39, false, false}, {59, true, false}, {79, true, false}, {131, true, true},
  };
  for (const auto& c : cases) {
    const std::string line = ProgressLine(parts, c.width);
    EXPECT_LE(line.size(), c.width) << line;
    EXPECT_EQ(line.front(), '[') << line;
    EXPECT_NE(line.find("] "), std::string::npos) << line;
    const bool total =
        line.find("/214 Mo") != std::string::npos || line.find("(de 214526ko)") != std::string::npos;
    EXPECT_TRUE(total) << line;
    EXPECT_EQ(line.find("france-culture-matin.htm") != std::string::npos, c.wholeName) << line;
    EXPECT_EQ(line.find("(de 214526ko)") != std::string::npos, c.longStatus) << line;
    const bool stub = line.find('\x85') != std::string::npos && line.find("fran") == std::string::npos;
    EXPECT_FALSE(stub) << line;
  }
}

TEST(ProgressLine, ANameTooLongForTheLineLosesItsMiddle) {
  const std::string name(60, 'n');
  const std::string line = ProgressLine({0,
                                         "T\xE9l\xE9"
                                         "chargement : Logos - 1ko (de 9ko)",
                                         "Logos", "1/9 ko", "a" + name + "z"},
                                        79);
  EXPECT_EQ(line.size(), 79u) << line;
  EXPECT_NE(line.find(" a"), std::string::npos) << line;
  EXPECT_EQ(line.back(), 'z') << line;
  EXPECT_NE(line.find('\x85'), std::string::npos) << line;
}

TEST(ProgressAmounts, AreSaidInTheUnitOfTheTotal) {
  const struct {
    std::int64_t done, total;
    const char* text;
  } cases[] = {
      {512'000, 850'000, "512/850 ko"},       {500'000, 3'400'000, "0,5/3,4 Mo"},
      {33'278'000, 214'526'000, "33/214 Mo"}, {0, 0, "0/0 ko"},
      {120, 300, "120/300 octets"},           {9'000'000, 2'000'000, "2,0/2,0 Mo"},
  };
  for (const auto& c : cases) {
    Progress progress;
    progress.doneBytes = c.done;
    progress.totalBytes = c.total;
    EXPECT_EQ(texts::ProgressAmounts(progress), c.text);
  }
}

TEST(WrapWords, CountsColumnsAsTheTextIsWritten) {
  // Eight UTF-8 characters in twelve bytes: they fit an eight-column line only counted as characters.
  const std::string word = "\xC3\xA9t\xC3\xA9 \xC3\xA0 l\xC3\xA0";
  EXPECT_EQ(WrapWords(word, 8, {}, {}, Utf8Columns), std::vector<std::string>{word});
  EXPECT_EQ(WrapWords(word, 8), (std::vector<std::string>{"\xC3\xA9t\xC3\xA9 \xC3\xA0", "l\xC3\xA0"}));
}

}  // namespace
}  // namespace ovl
