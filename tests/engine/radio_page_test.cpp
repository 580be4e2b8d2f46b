/*
 * Checks how haut.htm, the page with the list of stations, is generated from the titled pages of a
 * folder. Tests fill a temporary folder, call GenerateRadioPage and read haut.htm back. That page
 * is input as well as output: whether the old one shows a station or holds it in an HTML comment
 * carries over to the new one, and askAddNewStations settles the stations it does not know.
 * Several callbacks count their calls, because asking without need is a failure too.
 */
#include "engine/radio_page.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

// Read in binary so that CR LF line ends are compared byte for byte. A file that cannot be opened
// gives an empty string, which shows up as a mismatch with the page.
std::string Golden(const std::string& name) {
  std::ifstream in(std::string(OVL_TEST_DATA_DIR) + "/radio_page/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Title(const std::string& title) {
  return "<html><font name=\"titre\">" + title + "</font></html>";
}

// A folder with every kind of file the selector page must sort or leave out.
void WriteStationFolder(const test::TempDir& dir) {
  dir.Write("zebra.htm", Title("Zebra FM"));
  dir.Write("RTL.HTM", Title("RTL"));
  // The literal is split because a hex escape takes every hex digit that follows: "\xC9cole" would
  // read the 'c' as part of the escape.
  dir.Write("ecole.htm", Title("\xC9"
                               "cole Radio"));
  dir.Write("cafe.htm", Title("Caf\xE9 M\xFBsique"));
  // Two files whose titles differ only in case, so the order of equal titles is covered by the
  // golden files.
  dir.Write("jazz_a.htm", Title("Jazz"));
  dir.Write("jazz_b.htm", Title("JAZZ"));
  dir.Write("tab.htm", Title("Tab\tRadio"));
  dir.Write("Mixed.htm", "<FONT NAME=\"TITRE\">abc</FONT>");
  dir.Write("sans_fin.htm", "<font name=\"titre\">no end marker");
  dir.Write("nomradio.htm", Title("!NomRadio!"));
  dir.Write("bienvenue.htm", "<html>Bienvenue</html>");
  dir.Write("haut.css", "select { color: green; }");
  dir.Write("logo/inside.htm", Title("In a sub-folder"));
  dir.Write("photo.jpg", Title("Too large") + std::string(5 * 1024 * 1024, '\0'));
}

TEST(RadioPageTest, PageMatchesGoldenFiles) {
  for (const bool button : {false, true}) {
    test::TempDir dir;
    WriteStationFolder(dir);
    int questions = 0;
    RadioPageOptions options;
    options.listenButton = button;
    // The comma operator counts the call and then returns false. No old page exists on the first
    // run, so the count must stay at zero.
    options.askAddNewStations = [&questions] { return ++questions, false; };
    std::vector<std::string> entries;

    ASSERT_TRUE(GenerateRadioPage(dir.Path(), options, &entries));
    EXPECT_EQ(dir.Read("haut.htm"), Golden(button ? "haut_with_button.htm" : "haut_without_button.htm"));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(entries.size(), 9u);
    ASSERT_TRUE(GenerateRadioPage(dir.Path(), options));  // the page itself gives no line
    EXPECT_EQ(dir.Read("haut.htm"), Golden(button ? "haut_with_button.htm" : "haut_without_button.htm"));
  }
}

TEST(RadioPageTest, PersonalListKeepsEachStationsState) {
  // Four stations are known here, two shown and two commented out. Of the files written below,
  // only new.htm appears nowhere in this text, so it alone makes the question due.
  const std::string oldPage =
      "<select>\r\n<option value=\"shown.htm\">Shown</option>\r\n"
      "<!--<option value=\"hidden.htm\">Hidden</option>-->\r\n"
      "<!--<option value=\"rtl.htm\">RTL</option>-->\r\n"
      "<option value=\"radiofm.htm\">Radio FM</option>\r\n</select>";
  const struct {
    bool answer;
    // The CR LF at the end tells the two states apart: a commented line has "-->" between
    // "</option>" and the line end, so the first text cannot match inside the second.
    const char* newLine;
  } cases[] = {
      {true, "<option value=\"new.htm\">new</option>\r\n"},
      {false, "<!--<option value=\"new.htm\">new</option>-->\r\n"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    dir.Write("haut.htm", oldPage);
    for (const char* name : {"shown", "hidden", "new", "fm"})
      dir.Write(std::string(name) + ".htm", Title(name));
    dir.Write("RTL.HTM", Title("RTL"));
    int questions = 0;
    RadioPageOptions options;
    options.askAddNewStations = [&] { return ++questions, c.answer; };

    ASSERT_TRUE(GenerateRadioPage(dir.Path(), options));
    const std::string page = dir.Read("haut.htm");
    EXPECT_EQ(questions, 1);
    EXPECT_NE(page.find(c.newLine), std::string::npos) << page;
    // The leading line feed proves that the option is not commented out, since "<!--" would stand
    // between the two. The old page said "Shown", so the lower-case text also shows that the title
    // is read again from the file.
    EXPECT_NE(page.find("\n<option value=\"shown.htm\">shown</option>\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("<!--<option value=\"hidden.htm\">hidden</option>-->\r\n"), std::string::npos)
        << page;
    // Known by its old lower-cased spelling; the link names the file as it is on disk.
    EXPECT_NE(page.find("<!--<option value=\"RTL.HTM\">RTL</option>-->\r\n"), std::string::npos) << page;
    // "fm.htm" stands inside "radiofm.htm": it counts as known.
    EXPECT_NE(page.find("\n<option value=\"fm.htm\">fm</option>\r\n"), std::string::npos) << page;
  }
}

TEST(RadioPageTest, NoQuestionWithoutCommentedLine) {
  test::TempDir dir;
  dir.Write("haut.htm", "<option value=\"a.htm\">A</option>");
  dir.Write("a.htm", Title("A"));
  dir.Write("b.htm", Title("B"));
  bool asked = false;
  RadioPageOptions options;
  // Would answer false if called, which would hide b.htm; finding its line uncommented below shows
  // that the default without a personal list is to show.
  options.askAddNewStations = [&asked] { return asked = true, false; };
  ASSERT_TRUE(GenerateRadioPage(dir.Path(), options));
  EXPECT_FALSE(asked);
  EXPECT_NE(dir.Read("haut.htm").find("\n<option value=\"b.htm\">B</option>\r\n"), std::string::npos);
}

// The personal-list question is due only when its answer changes the page.
TEST(RadioPageTest, TheQuestionIsDueOnlyForStationsTheOldPageDoesNotKnow) {
  const struct {
    const char* oldPage;  // nullptr: no page yet
    bool due;
    const char* bLine;  // how b.htm's line starts in the new page, the question answered "non"
  } cases[] = {
      {nullptr, false, "\n"},
      {"<option value=\"a.htm\">A</option>", false, "\n"},  // no personal list: every station shows
      // Every station known, shown or hidden: each keeps its state.
      {"<option value=\"a.htm\">A</option><!--<option value=\"b.htm\">B</option>-->", false, "<!--"},
      {"<!--<option value=\"a.htm\">A</option>--><option value=\"b.htm\">B</option>", false, "\n"},
      {"<!--<option value=\"a.htm\">A</option>-->", true, "<!--"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oldPage ? c.oldPage : "no page");
    test::TempDir dir;
    if (c.oldPage) dir.Write("haut.htm", c.oldPage);
    dir.Write("a.htm", Title("A"));
    dir.Write("b.htm", Title("B"));
    // This has to come before the page is generated: the run below rewrites haut.htm with both
    // stations in it, after which neither would be new.
    EXPECT_EQ(ReadRadioPageSources(dir.Path()).NewStationsNeedAnAnswer(), c.due);

    int questions = 0;
    RadioPageOptions options;
    options.askAddNewStations = [&questions] { return ++questions, false; };
    ASSERT_TRUE(GenerateRadioPage(dir.Path(), options));
    EXPECT_EQ(questions, c.due ? 1 : 0);
    const std::string page = dir.Read("haut.htm");
    EXPECT_NE(page.find(c.bLine + std::string("<option value=\"b.htm\">B</option>")), std::string::npos)
        << page;
  }
}

#ifndef _WIN32
// Limits the size of files this process writes, so that writing a page fails even for root.
class FileSizeLimit {
 public:
  // The limit is process-wide and lasts as long as the object. SIGXFSZ is ignored first, because
  // its default action ends the process; once it is ignored, a write beyond the limit fails with
  // an error the code can report.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may raise
    // the soft one again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal handler, so that no moment exists in which a low limit
    // meets the default action.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(RadioPageTest, PageThatCannotBeWrittenLeavesTheOldOne) {
  test::TempDir dir;
  const std::string oldPage = "<!--<option value=\"a.htm\">A</option>-->";
  dir.Write("haut.htm", oldPage);
  dir.Write("a.htm", Title("A"));
  RadioPageOptions options;
  options.askAddNewStations = [] { return true; };
  bool written = true;
  {
    // The old page is 39 bytes and fits within 100, while the new one must not. The block ends
    // before the checks so that they run with the limit lifted.
    FileSizeLimit limit(100);
    written = GenerateRadioPage(dir.Path(), options);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(dir.Read("haut.htm"), oldPage);
  // Two entries, haut.htm and a.htm: a partly written temporary file left behind would make three.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
      2);

  // The limit no longer applies here, so this failure comes from the folder that does not exist.
  EXPECT_FALSE(GenerateRadioPage(dir.Path() + "missing/", options));
}
#endif

}  // namespace
}  // namespace ovl
