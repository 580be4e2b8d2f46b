/*
 * Checks that a received file ends up at its destination under the right spelling and with the
 * right line ends. Each test builds a Folders value, whose Request writes the received bytes to
 * soft/temp.tmp and describes the destination; InstallDownloadedFile then does the work, and the
 * test reads the result back through the same TempDir. Only the last test carries more state
 * along: one FolderNames object serves its three installs in turn.
 */
#include "engine/install.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>

#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

// Long texts run over several copy pieces, so that the CR test and the conversion see piece boundaries.
std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// dir must stay the first member: soft and html are initialised from its path, and members are
// initialised in the order they are declared.
struct Folders {
  test::TempDir dir;
  std::string soft = dir.Path() + "soft/";
  std::string html = dir.Path() + "html/";
  Folders() {
    dir.Write("soft/.keep", "");
    dir.Write("html/.keep", "");
  }
  // Writes soft/temp.tmp as a side effect, so a request must be installed before the next one is
  // built, or its content is overwritten.
  InstallRequest Request(const std::string& fileName, const std::string& content, const std::string& folder) {
    return {dir.Write("soft/temp.tmp", content), folder, fileName, html};
  }
};

TEST(InstallTest, PutsEachFileInPlace) {
  // The explicit lengths, 15 and 16, keep the zero byte in the text; a plain literal would end at
  // "line". The 600,000 bytes sent must become 640,000, one CR added to each of the 40,000 lines.
  const std::string lfText = Repeat(std::string("line\0with zero\n", 15), 40000);
  const std::string crLfText = Repeat(std::string("line\0with zero\r\n", 16), 40000);
  // Its only CR comes after 320,000 bytes of bare LF lines, yet one CR anywhere leaves the whole
  // text as sent, so the CR test must reach the end before any conversion starts.
  const std::string lateCr = Repeat("abc\n", 80000) + "\r\n";
  const std::string binary("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\n", 17);

  // The last extension decides, in upper or lower case: page.HTM is converted, while notes.txt.old
  // and x.txt.bin keep their bare LF.
  const struct {
    const char* name;
    std::string content;
    const char* installedAs;  // below the software folder
    std::string expected;
  } cases[] = {
      {"liste.txt", "a\nb\n", "soft/liste.txt", "a\r\nb\r\n"},
      {"mixed.TXT", "a\r\nb\nc", "soft/mixed.TXT", "a\r\nb\nc"},
      {"page.HTM", "x\ny", "soft/page.HTM", "x\r\ny"},
      {"notes.txt.old", "n\n", "soft/notes.txt.old", "n\n"},
      {"x.txt.bin", "a\nb", "soft/x.txt.bin", "a\nb"},
      {"index.html", "a\nb", "soft/index.html", "a\r\nb"},
      {"image.png", binary, "soft/image.png", binary},
      {"logo.gif", "a\nb\n", "soft/logo.gif", "a\nb\n"},
      {"big.txt", lfText, "soft/big.txt", crLfText},
      {"late.txt", lateCr, "soft/late.txt", lateCr},
      {"empty.txt", "", "soft/empty.txt", ""},
  };
  for (const auto& c : cases) {
    Folders f;
    ASSERT_TRUE(InstallDownloadedFile(f.Request(c.name, c.content, f.soft))) << c.name;
    EXPECT_EQ(f.dir.Read(c.installedAs), c.expected) << c.name;
    EXPECT_FALSE(f.dir.Exists("soft/temp.tmp")) << c.name;
  }
}

TEST(InstallTest, OwnExecutableIsSetAsideInTheHtmlFolder) {
  Folders f;
  f.dir.Write("html/fichier_tmp.tmp", "older copy");
  // The bare LF and the zero byte must both survive in the set-aside copy, which replaces the
  // older one.
  ASSERT_TRUE(InstallDownloadedFile(f.Request("OVLUpdate.exe", std::string("MZ\n\0new", 7), f.soft)));
  EXPECT_EQ(f.dir.Read("html/fichier_tmp.tmp"), std::string("MZ\n\0new", 7));
  EXPECT_FALSE(f.dir.Exists("soft/OVLUpdate.exe"));
  EXPECT_FALSE(f.dir.Exists("soft/ovlupdate.exe"));
}

TEST(InstallTest, ExistingFileKeepsItsSpelling) {
  Folders f;
  // The two names differ in the case of an accented letter too (0xC9 against 0xE9), so folding
  // only A to Z would miss the existing file and create a second one.
  f.dir.Write("html/Radio\xC9t\xE9.HTM", "old");
  ASSERT_TRUE(InstallDownloadedFile(f.Request("radio\xE9t\xE9.htm", "new\n", f.html)));
  EXPECT_EQ(f.dir.Read("html/Radio\xC9t\xE9.HTM"), "new\r\n");
  EXPECT_FALSE(f.dir.Exists("html/radio\xE9t\xE9.htm"));
}

TEST(InstallTest, MissingDestinationFolderFails) {
  Folders f;
  EXPECT_FALSE(InstallDownloadedFile(f.Request("logo1.gif", "GIF", f.html + "logo/")));
  EXPECT_FALSE(f.dir.Exists("html/logo/logo1.gif"));
}

TEST(InstallTest, UnsafeNameIsRefused) {
  Folders f;
  // From html/ this name would lead to the root of the temporary directory, which is where the
  // next line looks.
  EXPECT_FALSE(InstallDownloadedFile(f.Request("../escape.txt", "x", f.html)));
  EXPECT_FALSE(f.dir.Exists("escape.txt"));
}

// A file that needs no rewrite is the received file itself, renamed into place.
TEST(InstallTest, AFileKeptAsSentIsRenamedNotCopied) {
  for (const auto& [name, content] :
       {std::pair<std::string, std::string>{"logo.gif", "GIF89a\n\0"}, {"dos.txt", "a\r\nb\r\n"}}) {
    Folders f;
    const InstallRequest request = f.Request(name, content, f.soft);
    // The inode has to be read before the install, because the temporary name is gone afterwards.
    // An equal inode later shows that the file was renamed.
    struct stat received {};
    ASSERT_EQ(stat(request.downloaded.c_str(), &received), 0);
    ASSERT_TRUE(InstallDownloadedFile(request)) << name;
    struct stat installed {};
    ASSERT_EQ(stat((f.soft + name).c_str(), &installed), 0);
    EXPECT_EQ(installed.st_ino, received.st_ino) << name;
    EXPECT_EQ(f.dir.Read("soft/" + name), content);
  }
}

// With the names of the folder's scan, a file is found by them (never by listing the folder again), and a
// new file's name joins them.
TEST(InstallTest, TheScansNamesFindTheLocalSpelling) {
  Folders f;
  f.dir.Write("html/Radio\xC9t\xE9.HTM", "old");
  LocalListing scanned;
  // The three lists run in parallel: two disk spellings fold to one name. "Radio..." sorts before
  // "radio..." because 'R' (0x52) is below 'r' (0x72), so it is the one chosen; the second
  // spelling exists only in the scan.
  scanned.diskNames = {"Radio\xC9t\xE9.HTM", "radio\xC9t\xE9.htm"};
  scanned.names = {"radio\xE9t\xE9.htm", "radio\xE9t\xE9.htm"};
  scanned.checksums = {"1", "1"};
  FolderNames names(scanned);
  InstallRequest request = f.Request("RADIO\xC9T\xC9.htm", "new\n", f.html);
  request.names = &names;
  ASSERT_TRUE(InstallDownloadedFile(request));
  EXPECT_EQ(f.dir.Read("html/Radio\xC9t\xE9.HTM"), "new\r\n") << "the first spelling in name order";

  request = f.Request("Nouvelle.gif", "GIF", f.html);
  request.names = &names;
  ASSERT_TRUE(InstallDownloadedFile(request));
  EXPECT_EQ(names.Resolve("nouvelle.GIF"), "Nouvelle.gif");
  request = f.Request("NOUVELLE.GIF", "GIF2", f.html);
  request.names = &names;
  ASSERT_TRUE(InstallDownloadedFile(request));
  EXPECT_EQ(f.dir.Read("html/Nouvelle.gif"), "GIF2");
  EXPECT_FALSE(f.dir.Exists("html/NOUVELLE.GIF"));
}

}  // namespace
}  // namespace ovl
