/*
 * Exercises file replacement on a real temporary folder: content is written or moved over a name,
 * and afterwards the bytes, the permission bits, the links and the folder listing are examined.
 * The listing also shows whether a temporary file was left behind. Moves and flushes report to a
 * disk event recorder, which lets the tests tell a file put in place from a barrier that makes it
 * durable. The recorder stays installed until it is replaced by an empty one.
 */
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/durability.h"
#include "tests/support/temp_dir.h"

namespace ovl::platform {
namespace {

using Names = std::vector<std::string>;

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. stat
// follows links, so a link gives the mode of its target.
mode_t Mode(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(FileReplaceTest, WritesNewFileAndReplacesOldOneKeepingItsMode) {
  test::TempDir dir;
  // The length is given because the content holds a zero byte: built from the bare literal, the
  // view would end after "a" and the test would not notice a truncated write.
  ASSERT_TRUE(WriteFileReplacing(dir.Path() + "new.txt", std::string_view("a\0b", 3)));
  EXPECT_EQ(dir.Read("new.txt"), std::string("a\0b", 3));
  EXPECT_EQ(Mode(dir.Path() + "new.txt"), 0644u);

  // Now the name exists with mode 0755, which differs from the 0644 of a new file, so a
  // replacement that forgot to carry the old mode over would show.
  const std::string program = dir.Write("program", "old");
  chmod(program.c_str(), 0755);
  ASSERT_TRUE(WriteFileReplacing(program, "new"));
  EXPECT_EQ(dir.Read("program"), "new");
  EXPECT_EQ(Mode(program), 0755u);
  EXPECT_EQ(ListRegularFiles(dir.Path()), (Names{"new.txt", "program"}));  // no temporary file left
}

TEST(FileReplaceTest, FailedWriterKeepsTheOldContent) {
  test::TempDir dir;
  const std::string path = dir.Write("page.htm", "old content");
  // The writer puts some bytes out before it reports failure. They must never reach the real name,
  // which is why the old content and a listing without leftovers are both checked.
  EXPECT_FALSE(WriteFileReplacing(path, [](std::FILE* file) {
    std::fputs("half of the new", file);
    return false;
  }));
  EXPECT_EQ(dir.Read("page.htm"), "old content");
  EXPECT_EQ(ListRegularFiles(dir.Path()), (Names{"page.htm"}));

  // A missing parent folder is a failure; the write does not create it.
  EXPECT_FALSE(WriteFileReplacing(dir.Path() + "missing/page.htm", "x"));
}

TEST(FileReplaceTest, ResolvesExistingSpelling) {
  test::TempDir dir;
  dir.Write("Radio.HTM", "");
  dir.Write("radio.htm", "");
  dir.Write("\xC9T\xC9.txt", "");
  dir.Write("Logo/x", "");
  // The names are Windows-1252 bytes, where C9 and E9 are the capital and small e acute, so
  // ignoring case has to cover accented letters too. "RADIO.htm" has no exact match but two that
  // differ in case; "Radio.HTM" wins because R (0x52) sorts before r (0x72). A folder such as
  // "Logo" is matched as well, and a name without any match comes back as asked.
  const struct {
    std::string asked, expected;
  } cases[] = {
      {"radio.htm", "radio.htm"},  // exact spelling first
      {"RADIO.htm", "Radio.HTM"},  // the first spelling in name order
      {"\xE9t\xE9.TXT", "\xC9T\xC9.txt"}, {"logo", "Logo"}, {"new.htm", "new.htm"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveExistingName(dir.Path(), c.asked), c.expected) << c.asked;
  // A folder that does not exist has no spelling to offer, so the asked name is returned
  // unchanged.
  EXPECT_EQ(ResolveExistingName(dir.Path() + "missing/", "a.htm"), "a.htm");
}

TEST(FileReplaceTest, ListsRegularFilesInByteOrder) {
  test::TempDir dir;
  for (const char* name : {"b", "a", "B", "\xE9", "sub/c"}) dir.Write(name, "x");
  std::filesystem::create_symlink(dir.Path() + "a", dir.Path() + "link");
  std::filesystem::create_symlink(dir.Path() + "gone", dir.Path() + "dangling");
  std::filesystem::create_symlink(dir.Path() + "sub", dir.Path() + "sublink");
  // Bytes compare as unsigned: B is 0x42, a is 0x61 and 0xE9 comes last, where a signed comparison
  // would put it first. A link to a regular file is listed; the dangling link, the link to a
  // folder and the folder itself are not.
  EXPECT_EQ(ListRegularFiles(dir.Path()), (Names{"B", "a", "b", "link", "\xE9"}));
  EXPECT_TRUE(ListRegularFiles(dir.Path() + "missing/").empty());
}

TEST(FileReplaceTest, RecognisesItsTemporaryNames) {
  // The shape is the fixed prefix, a dot, a name that is not empty, a dot and six letters or
  // digits. The last two refused names below break just one part each: one has nothing between the
  // dots, the other has a hyphen among its six characters.
  for (const char* name : {".ovlupdate-tmp.haut.htm.a1B2c3", ".ovlupdate-tmp.x.ZZZZZZ"})
    EXPECT_TRUE(IsReplacementTempName(name)) << name;
  // The user's own hidden files, whatever their shape; the earlier pattern included.
  for (const char* name :
       {"haut.htm", ".haut.htm", ".haut.htm.abc", ".a.b-c_de", "a.b.abcdef", ".git.config",
        ".mes_radios.backup", ".haut.htm.a1B2c3", ".ovlupdate-tmp..abcdef", ".ovlupdate-tmp.x.abc-de"}) {
    EXPECT_FALSE(IsReplacementTempName(name)) << name;
  }
}

// Whatever a write goes through, nothing outside the file's folder is written: a link that leads out is
// replaced itself, and the file it led to stays; one that stays inside is still written through.
TEST(FileReplaceTest, NeverWritesThroughALinkOutOfTheFolder) {
  test::TempDir dir;
  const std::string outside = dir.Write("ailleurs/derniere_publication.txt", "precious");
  dir.Write("soft/html/placeholder", "");
  // The third case leads to "inside-link", which stands in the same folder but points outside.
  // Judging only the first hop would accept it, so the decision has to rest on where the whole
  // chain ends.
  const struct {
    const char* what;
    std::string target;  // of the link soft/html/page.htm
    bool writtenThrough;
  } cases[] = {
      {"a file elsewhere", outside, false},
      {"a relative way out", "../../ailleurs/derniere_publication.txt", false},
      {"out through a link inside", "inside-link", false},
      {"a file of the folder", "real.htm", true},
      {"a file below the folder", "logo/real.htm", true},
  };
  // Both ways of putting content in place, writing it and moving a received file, must obey the
  // same link rule.
  for (const bool move : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (move ? ", moved into place" : ", written"));
      const std::string page = dir.Path() + "soft/html/page.htm";
      // Every round starts from the same contents, since the round before may have written "new"
      // into one of the targets.
      dir.Write("ailleurs/derniere_publication.txt", "precious");
      dir.Write("soft/html/real.htm", "old");
      dir.Write("soft/html/logo/real.htm", "old");
      // remove takes away the link and not what it points to, and a missing name is no error,
      // which the first round relies on. Without it symlink would fail on the existing name.
      std::filesystem::remove(page);
      std::filesystem::remove(dir.Path() + "soft/html/inside-link");
      ASSERT_EQ(symlink(outside.c_str(), (dir.Path() + "soft/html/inside-link").c_str()), 0);
      ASSERT_EQ(symlink(c.target.c_str(), page.c_str()), 0);
      if (move) {
        ASSERT_TRUE(MoveFileReplacing(dir.Write("soft/html/new.tmp", "new"), page));
      } else {
        ASSERT_TRUE(WriteFileReplacing(page, std::string_view("new")));
      }
      EXPECT_EQ(dir.Read("ailleurs/derniere_publication.txt"), "precious");
      // Reading follows links, so this holds whether the link was replaced or written through.
      // Only the lstat below tells the two apart.
      EXPECT_EQ(dir.Read("soft/html/page.htm"), "new");
      struct stat info {};
      ASSERT_EQ(lstat(page.c_str(), &info), 0);
      EXPECT_EQ(S_ISLNK(info.st_mode), c.writtenThrough);
    }
  }
}

TEST(FileReplaceTest, RemovingMissingFileIsNoError) {
  test::TempDir dir;
  const std::string path = dir.Write("f", "x");
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  // The second removal finds nothing and still succeeds: the wanted state, no file there, is
  // already reached.
  EXPECT_TRUE(RemoveFile(path));
}

// The program that reads a link must see what was written: the link's target gets the content, the link
// stays a link.
TEST(FileReplaceTest, WritesThroughLinksToTheFinalFile) {
  test::TempDir dir;
  const std::string target = dir.Write("real/Ondaleo.ini", "old");
  // The chain mixes both kinds of link: Ondaleo.ini points to link1 by an absolute path, and link1
  // to the final file by a path relative to its own folder. Resolving must handle each kind and go
  // on past the first hop.
  ASSERT_EQ(symlink("real/Ondaleo.ini", (dir.Path() + "link1").c_str()), 0);
  ASSERT_EQ(symlink((dir.Path() + "link1").c_str(), (dir.Path() + "Ondaleo.ini").c_str()), 0);
  ASSERT_TRUE(WriteFileReplacing(dir.Path() + "Ondaleo.ini", std::string_view("new")));
  EXPECT_EQ(dir.Read("real/Ondaleo.ini"), "new");
  struct stat info {};
  ASSERT_EQ(lstat((dir.Path() + "Ondaleo.ini").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(lstat((dir.Path() + "link1").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(std::filesystem::directory_iterator(dir.Path() + "real")->path().filename(), "Ondaleo.ini")
      << "no temporary file is left beside the target";
}

// A file the user made read-only is theirs to keep, even for a process that could replace it.
TEST(FileReplaceTest, LeavesReadOnlyFilesAlone) {
  test::TempDir dir;
  const std::string locked = dir.Write("locked.txt", "kept");
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  ASSERT_EQ(symlink("locked.txt", (dir.Path() + "link").c_str()), 0);
  // A rename needs write permission on the folder and not on the file, so the system alone would
  // let the replacement through. The refusal has to come from looking at the file's own mode, also
  // when it is reached by a link.
  EXPECT_FALSE(WriteFileReplacing(locked, std::string_view("new")));
  EXPECT_FALSE(WriteFileReplacing(dir.Path() + "link", std::string_view("new")));
  EXPECT_EQ(dir.Read("locked.txt"), "kept");
  EXPECT_EQ(Mode(locked), 0444u);
  EXPECT_EQ(ListRegularFiles(dir.Path()), (Names{"link", "locked.txt"})) << "no temporary file is left";
}

TEST(FileReplaceTest, CreatesFreshFilesWithoutFollowingLinks) {
  test::TempDir dir;
  const std::string outside = dir.Write("outside.txt", "precious");
  ASSERT_EQ(symlink(outside.c_str(), (dir.Path() + "temp.tmp").c_str()), 0);
  // Opening the name in the ordinary way would follow the link and empty outside.txt. The link
  // itself has to give way to a new file.
  std::FILE* file = CreateFreshFile(dir.Path() + "temp.tmp");
  ASSERT_NE(file, nullptr);
  std::fputs("download", file);
  std::fclose(file);
  EXPECT_EQ(dir.Read("outside.txt"), "precious");
  EXPECT_EQ(dir.Read("temp.tmp"), "download");

  file = CreateFreshFile(dir.Path() + "temp.tmp");  // an old download is replaced
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(dir.Read("temp.tmp"), "");

  dir.Write("folder/x", "");
  // A folder at the name is not cleared away; the caller gets a null pointer.
  EXPECT_EQ(CreateFreshFile(dir.Path() + "folder"), nullptr);
}

// Only names of the replacements' own pattern go; the user's files, folders and links stay.
TEST(FileReplaceTest, RemovesOnlyItsOwnStaleTemporaryFiles) {
  // Two entries qualify and the others each miss one condition: the prefix, the leading dot, the
  // six characters, or being a regular file. The folder and the link bear fitting names, so the
  // name alone must not decide.
  test::TempDir dir;
  dir.Write(".ovlupdate-tmp.haut.htm.a1B2c3", "left by a kill");
  dir.Write(".ovlupdate-tmp.Ondaleo.exe.XyZ123", "left by a kill");
  dir.Write(".hidden", "user");
  dir.Write("haut.htm", "page");
  dir.Write(".git.config", "user: a hidden file with six letters after its last dot");
  dir.Write(".mes_radios.backup", "user");
  dir.Write(".ovlupdate-tmp.haut.htm.a1B2c", "five characters");
  dir.Write("ovlupdate-tmp.haut.htm.a1B2c3", "not hidden");
  dir.Write(".ovlupdate-tmp.folder.abcdef/x", "a folder");
  ASSERT_EQ(symlink("haut.htm", (dir.Path() + ".ovlupdate-tmp.link.abcdef").c_str()), 0);
  EXPECT_EQ(RemoveStaleReplacementFiles(dir.Path()), 2);
  EXPECT_EQ(ListRegularFiles(dir.Path()),
            (Names{".git.config", ".hidden", ".mes_radios.backup", ".ovlupdate-tmp.haut.htm.a1B2c",
                   ".ovlupdate-tmp.link.abcdef", "haut.htm", "ovlupdate-tmp.haut.htm.a1B2c3"}));
  EXPECT_TRUE(dir.Exists(".ovlupdate-tmp.folder.abcdef/x"));
  // A folder that is missing counts as nothing removed.
  EXPECT_EQ(RemoveStaleReplacementFiles(dir.Path() + "missing/"), 0);
}

// Device and inode together identify a file. A rename within a filesystem keeps both, while a copy
// gets another inode as long as the source still exists.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// lstat looks at the name itself, so a link would give its own identity and not that of its
// target.
FileIdentity IdentityOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino};
}

// A received file is put in place by a rename, the file itself and not a copy, as a replacement would be.
TEST(FileReplaceTest, MovesAReceivedFileIntoPlace) {
  test::TempDir dir;
  std::vector<std::pair<DiskEvent, std::string>> events;
  SetDiskEventRecorder(
      [&events](DiskEvent event, const std::string& path) { events.emplace_back(event, path); });

  std::string received = dir.Write("temp.tmp", std::string("new\0bytes", 9));
  // Taken before the move, because the old name is gone afterwards.
  FileIdentity before = IdentityOf(received);
  ASSERT_TRUE(MoveFileReplacing(received, dir.Path() + "fresh.bin"));
  EXPECT_EQ(dir.Read("fresh.bin"), std::string("new\0bytes", 9));
  EXPECT_EQ(IdentityOf(dir.Path() + "fresh.bin"), before) << "renamed, never copied";
  EXPECT_FALSE(dir.Exists("temp.tmp"));
  EXPECT_EQ(Mode(dir.Path() + "fresh.bin"), 0644u);

  // Over an old program: its permission bits stay.
  const std::string program = dir.Write("program", "old");
  chmod(program.c_str(), 0755);
  received = dir.Write("temp.tmp", "new");
  ASSERT_TRUE(MoveFileReplacing(received, program));
  EXPECT_EQ(dir.Read("program"), "new");
  EXPECT_EQ(Mode(program), 0755u);

  // Through a link: the final file is replaced and the link stays.
  const std::string real = dir.Write("real/page.htm", "old");
  ASSERT_EQ(symlink(real.c_str(), (dir.Path() + "page.htm").c_str()), 0);
  received = dir.Write("temp.tmp", "new page");
  // The event for this move carries the resolved path of the final file and not the link's, hence
  // the canonical path in the expected list.
  ASSERT_TRUE(MoveFileReplacing(received, dir.Path() + "page.htm"));
  EXPECT_EQ(dir.Read("real/page.htm"), "new page");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() + "page.htm"));
  // The recorder refers to the local `events`, so it has to be taken off before that goes out of
  // scope.
  SetDiskEventRecorder({});

  // Nothing is flushed on its own: each move waits for the barrier.
  EXPECT_EQ(events, (std::vector<std::pair<DiskEvent, std::string>>{
                        {DiskEvent::Placed, dir.Path() + "fresh.bin"},
                        {DiskEvent::Placed, program},
                        {DiskEvent::Placed, std::filesystem::canonical(real).string()}}));
}

TEST(FileReplaceTest, MovesNeitherOverReadOnlyFilesNorFromALink) {
  test::TempDir dir;
  const std::string locked = dir.Write("locked.txt", "kept");
  chmod(locked.c_str(), 0444);
  const std::string received = dir.Write("temp.tmp", "new");
  EXPECT_FALSE(MoveFileReplacing(received, locked));
  EXPECT_EQ(dir.Read("locked.txt"), "kept");
  EXPECT_EQ(dir.Read("temp.tmp"), "new") << "the received file stays when it cannot be put in place";

  // A link where the received file should be is never followed into place.
  const std::string outside = dir.Write("outside/precious", "precious");
  ASSERT_EQ(symlink(outside.c_str(), (dir.Path() + "link.tmp").c_str()), 0);
  // Renaming the link would succeed as far as the system is concerned and leave "installed"
  // pointing at the outside file, so a source that is a link must be refused.
  EXPECT_FALSE(MoveFileReplacing(dir.Path() + "link.tmp", dir.Path() + "installed"));
  EXPECT_FALSE(dir.Exists("installed"));
  EXPECT_EQ(dir.Read("outside/precious"), "precious");
}

// Across filesystems a rename is impossible: the file is copied into a replacement, then removed.
TEST(FileReplaceTest, CopiesAcrossFilesystems) {
  test::TempDir dir;
  // /dev/shm is shared by all processes, so the process id keeps runs at the same time from using
  // one name.
  const std::string shm = "/dev/shm/ovl-move-test-" + std::to_string(getpid());
  struct stat shmInfo {
  }, dirInfo{};
  // Equal device numbers mean one filesystem, where a plain rename would work and the copying path
  // would not be reached.
  if (stat("/dev/shm", &shmInfo) != 0 || stat(dir.Path().c_str(), &dirInfo) != 0 ||
      shmInfo.st_dev == dirInfo.st_dev) {
    GTEST_SKIP() << "no second filesystem at /dev/shm";
  }
  {
    std::FILE* file = std::fopen(shm.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("from elsewhere", file);
    std::fclose(file);
  }
  // Both results are stored and the source is unlinked before anything is asserted: a failed
  // ASSERT leaves the test at once, and this file lies outside the temporary folder.
  const bool moved = MoveFileReplacing(shm, dir.Path() + "copied.bin");
  const bool sourceLeft = access(shm.c_str(), F_OK) == 0;
  unlink(shm.c_str());
  ASSERT_TRUE(moved);
  EXPECT_EQ(dir.Read("copied.bin"), "from elsewhere");
  EXPECT_FALSE(sourceLeft);
  EXPECT_EQ(ListRegularFiles(dir.Path()), (Names{"copied.bin"}));
}

TEST(DurabilityTest, FlushesEachFolderThatExists) {
  test::TempDir dir;
  const std::string file = dir.Write("a/file", "x");
  std::vector<std::pair<DiskEvent, std::string>> events;
  SetDiskEventRecorder(
      [&events](DiskEvent event, const std::string& path) { events.emplace_back(event, path); });
  // `barriers` is the number of recorded events. Two existing folders give two, even when one lies
  // inside the other; a missing folder is skipped and still counts as success.
  const struct {
    std::vector<std::string> folders;
    bool flushed;
    std::size_t barriers;
  } cases[] = {
      {{dir.Path(), dir.Path() + "a/"}, true, 2},
      {{dir.Path() + "missing/"}, true, 0},  // nothing was written there
      {{file}, false, 0},                    // not a folder: no barrier can be promised
  };
  for (const auto& c : cases) {
    // The recorder appends to one vector for all cases, so it is emptied to count each case alone.
    events.clear();
    EXPECT_EQ(FlushFileSystems(c.folders), c.flushed) << c.folders[0];
    EXPECT_EQ(events.size(), c.barriers) << c.folders[0];
    for (const auto& event : events) EXPECT_EQ(event.first, DiskEvent::Barrier);
  }
  SetDiskEventRecorder({});
}

}  // namespace
}  // namespace ovl::platform
