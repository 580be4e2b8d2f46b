// The real program killed with SIGKILL at many moments of an update: whatever the moment, every file holds
// its old or its new content, and after one more start the installed files are all old or all new together;
// the versions record never says more than the files hold, the radio page names no temporary file, and the
// next run completes the update.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "base/paths.h"
#include "platform/file_replace.h"
#include "records/profile_file.h"
#include "tests/support/binary_bytes.h"
#include "tests/support/killed_program.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl {
namespace {

// A file of the update: where the server has it, where it is installed, and its two contents. Text files
// already end their lines with CR LF, so that what is installed is what is served.
struct UpdatedFile {
  std::string served;     // below the tree's root
  std::string installed;  // below the software folder
  std::string oldContent;
  std::string newContent;
  bool softwareItem;  // part of the software, else of the radio list
  bool isNew;         // absent before the update
};

// Made once: each moment of the kill test reads them several times, and under the sanitizers making several
// MiB of test bytes again is not free.
const std::vector<UpdatedFile>& Files() {
  static const std::vector<UpdatedFile> files = []() -> std::vector<UpdatedFile> {
    const auto station = [](const std::string& title) {
      return "<html>\r\n<font name=\"titre\">" + title + "</font>\r\n</html>\r\n";
    };
    return {
        {"soft/Lisez moi.txt", "Lisez moi.txt", "Version 2.1\r\n", "Version 2.2\r\nCorrections\r\n", true,
         false},
        {"soft/aide.htm", "aide.htm", "<html>ancienne aide</html>\r\n",
         "<html>" + std::string(20000, 'a') + "</html>\r\n", true, false},
        {"soft/donnees.bin", "donnees.bin", test::BinaryBytes(300 * 1024, 1),
         test::BinaryBytes(300 * 1024, 2), true, false},
        {"soft/sons.pak", "sons.pak", test::BinaryBytes(3 * 1024 * 1024, 3),
         test::BinaryBytes(3 * 1024 * 1024 + 17, 4), true, false},
        {"soft/nouveau.dll", "nouveau.dll", "", test::BinaryBytes(64 * 1024, 5), true, true},
        {"liste_radio/radio1.htm", "html/radio1.htm", station("Radio Un"), station("Radio Un FM"), false,
         false},
        {"liste_radio/radio2.htm", "html/radio2.htm", "", station("Deux"), false, true},
        {"liste_radio/radio3.htm", "html/radio3.htm", station("Trois"), station("Trois Infos"), false, false},
        {"liste_radio/logo/radio1.gif", "html/logo/radio1.gif", test::BinaryBytes(2000, 6),
         test::BinaryBytes(2500, 7), false, false},
    };
  }();
  return files;
}

constexpr const char* kOldVersions =
    "[Version Soft]\r\nVersion=2.1\r\nDate=01/01/09\r\nComment=Ancien\r\n"
    "[Version Liste Radio]\r\nVersion=44\r\nDate=01/01/09\r\nComment=Anciennes\r\n";
constexpr const char* kServerVersions =
    "[Version Soft]\r\nVersion=2.2\r\nDate=25/03/10\r\nComment=Logiciel\r\n"
    "[Version Liste Radio]\r\nVersion=45\r\nDate=01/02/10\r\nComment=Radios\r\n";
constexpr const char* kOldPage =
    "<select>\r\n<option value=\"radio1.htm\">Radio Un</option>\r\n</select>\r\n";

// Local state that once crashed or hung the program: one of its files replaced by a folder, a named pipe
// (which a plain open waits on for ever) or a link to /dev/zero (which never ends). The run ends by itself
// with a normal status; a success is a real one, and a failure is said.
bool SaysAFailure(const std::string& err) {
  return err.find("Erreur : ") != std::string::npos || err.find("Probl\xC3\xA8me : ") != std::string::npos;
}

enum class Hostile { kFolder, kNamedPipe, kEndlessDevice };

struct HostileCase {
  const char* file;
  Hostile kind;
};

class CrashConsistency : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("versions.txt", kServerVersions);
    for (const UpdatedFile& file : Files()) tree_.Write(file.served, file.newContent);
    // Each answer waits a little, so that a run lasts long enough to be killed in every phase.
    for (const UpdatedFile& file : Files()) {
      slow_.SetBehaviour("/" + file.served, {.delay = std::chrono::milliseconds(60)});
    }
    for (const char* listing : {"/soft/listfiles.php", "/liste_radio/listfiles.php",
                                "/liste_radio/logo/listfiles.php", "/versions.txt"}) {
      slow_.SetBehaviour(listing, {.delay = std::chrono::milliseconds(40)});
    }
  }

  // A software folder at the old state, updated from `server`.
  void WriteOldState(const test::TempDir& software, const test::TestHttpServer& server) const {
    software.Write("versions.txt", kOldVersions);
    software.Write("Ondaleo.ini", "[Ondaleo]\r\nPath HTML=html/\r\nDerniere Update=01/01/09\r\n");
    PointAt(software, server);
    software.Write("html/haut.htm", kOldPage);
    for (const UpdatedFile& file : Files()) {
      if (!file.isNew) software.Write(file.installed, file.oldContent);
    }
  }

  static void PointAt(const test::TempDir& software, const test::TestHttpServer& server) {
    software.Write("URLs_update.txt", "[Liste des URLs d'update]\r\nURL0=" + server.BaseUrl() + "\r\n");
  }

  static std::vector<std::string> Args(const test::TempDir& software) {
    return {"--console", "--yes", "--dir", software.Path()};
  }

  // Every file old or new (with `asASet`, all of them old or all new); a recorded version only over files
  // that are all new; a page without temporary names. `when` names the moment in the failure messages.
  static void ExpectConsistent(const test::TempDir& software, const std::string& when, bool asASet = false) {
    bool allSoftwareNew = true;
    bool allRadioNew = true;
    int newFiles = 0;
    for (const UpdatedFile& file : Files()) {
      const bool present = software.Exists(file.installed);
      const std::string content = present ? software.Read(file.installed) : std::string();
      const bool isNew = present && content == file.newContent;
      const bool isOld = file.isNew ? !present : (present && content == file.oldContent);
      EXPECT_TRUE(isNew || isOld) << when << ": " << file.installed << " is neither old nor new ("
                                  << content.size() << " bytes)";
      (file.softwareItem ? allSoftwareNew : allRadioNew) &= isNew;
      newFiles += isNew ? 1 : 0;
    }
    if (asASet) {
      EXPECT_TRUE(newFiles == 0 || newFiles == static_cast<int>(Files().size()))
          << when << ": " << newFiles << " of " << Files().size() << " files are new";
    }
    const std::string versions = software.Path() + "versions.txt";
    if (GetProfileString(versions, "Version Soft", "Version") == "2.2") {
      EXPECT_TRUE(allSoftwareNew) << when << ": the software's version is recorded over old files";
    }
    if (GetProfileString(versions, "Version Liste Radio", "Version") == "45") {
      EXPECT_TRUE(allRadioNew) << when << ": the radio list's version is recorded over old files";
    }
    const std::string page = software.Read("html/haut.htm");
    EXPECT_TRUE(page == kOldPage || page.ends_with("</HTML>\r\n")) << when << ": haut.htm is cut short:\n"
                                                                   << page;
    for (std::size_t at = page.find("value=\""); at != std::string::npos;
         at = page.find("value=\"", at + 1)) {
      const std::size_t start = at + 7;
      const std::string value = page.substr(start, page.find('"', start) - start);
      EXPECT_FALSE(platform::IsReplacementTempName(value) || value == "temp.tmp" ||
                   value == "fichier_tmp.tmp")
          << when << ": haut.htm names the temporary file " << value;
    }
  }

  static void ExpectComplete(const test::TempDir& software, const std::string& when) {
    for (const UpdatedFile& file : Files()) {
      EXPECT_EQ(software.Read(file.installed), file.newContent) << when << ": " << file.installed;
    }
    const std::string versions = software.Path() + "versions.txt";
    EXPECT_EQ(GetProfileString(versions, "Version Soft", "Version"), "2.2") << when;
    EXPECT_EQ(GetProfileString(versions, "Version Liste Radio", "Version"), "45") << when;
    const std::string page = software.Read("html/haut.htm");
    for (const char* station :
         {"radio1.htm\">Radio Un FM<", "radio2.htm\">Deux<", "radio3.htm\">Trois Infos<"}) {
      EXPECT_NE(page.find(station), std::string::npos) << when << ": " << station << " missing from\n"
                                                       << page;
    }
  }

  // Runs an update with one file of the old state replaced as each case says.
  void ExpectNormalEnd(const std::vector<HostileCase>& cases);

  test::TempDir tree_;
  test::TestHttpServer slow_{tree_.Path()};
  test::TestHttpServer fast_{tree_.Path()};
  const std::string program_ = test::BuiltProgram("ovlupdate");
};

// The fifty kill moments, drawn at random over a run (as shares of its length), half of them over its last
// quarter, where the install step and its records are (the run's own length varies: the end is left out,
// where most kills would come too late); the seed is fixed so that a failure can be replayed.
constexpr int kKills = 50;
std::vector<double> KillMoments() {
  std::mt19937 random(20250315);
  std::uniform_real_distribution<double> anywhere(0.02, 0.95);
  std::uniform_real_distribution<double> nearTheEnd(0.7, 0.95);
  std::vector<double> shares;
  for (int i = 0; i < kKills; ++i) shares.push_back(i % 2 == 0 ? anywhere(random) : nearTheEnd(random));
  return shares;
}

// The moments are shared out among a few tests, so that they run side by side; together they kill the
// program at every moment of the list.
constexpr int kKillShards = 5;
static_assert(kKills % kKillShards == 0);

class KillAtAnyMoment : public CrashConsistency, public ::testing::WithParamInterface<int> {};

TEST_P(KillAtAnyMoment, LeavesOldOrNewFilesAndTheNextRunCompletes) {
  // Whole runs first: they complete, and the shorter one (the first also pays for cold caches) spreads the
  // kills over every phase of the next ones.
  auto length = std::chrono::microseconds::max();
  for (int i = 0; i < 2; ++i) {
    test::TempDir reference;
    WriteOldState(reference, slow_);
    const auto start = std::chrono::steady_clock::now();
    const test::ProgramResult whole = test::RunProgram(program_, Args(reference));
    length = std::min(length, std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - start));
    ASSERT_EQ(whole.status, kExitOk) << whole.out << whole.err;
    ExpectComplete(reference, "uninterrupted run");
  }

  const std::vector<double> shares = KillMoments();
  constexpr int kPerShard = kKills / kKillShards;
  int killedMidRun = 0;
  for (int i = GetParam() * kPerShard; i < (GetParam() + 1) * kPerShard; ++i) {
    const auto delay =
        std::chrono::microseconds(static_cast<std::int64_t>(shares[i] * static_cast<double>(length.count())));
    const std::string when =
        "moment " + std::to_string(i) + ", killed after " + std::to_string(delay.count()) + " us";
    test::TempDir software;
    WriteOldState(software, slow_);
    const test::KilledRun run = test::RunKilledAfter(program_, Args(software), delay);
    if (run.killed) {
      ++killedMidRun;
    } else {
      EXPECT_EQ(run.status, kExitOk) << when;
    }
    ExpectConsistent(software, when);

    // One more start, which finds no server: what it finishes of a killed install step it does before.
    software.Write("URLs_update.txt", "[Liste des URLs d'update]\r\nURL0=http://127.0.0.1:1\r\n");
    const test::ProgramResult restart = test::RunProgram(program_, Args(software));
    EXPECT_EQ(restart.status, kExitUnreachable) << when << ", then started again:\n" << restart.err;
    ExpectConsistent(software, when + ", then started again", true);

    PointAt(software, fast_);
    const test::ProgramResult rerun = test::RunProgram(program_, Args(software));
    EXPECT_EQ(rerun.status, kExitOk) << when << ", then run again:\n" << rerun.out << rerun.err;
    ExpectComplete(software, when + ", then run again");
    EXPECT_FALSE(software.Exists(kStagingName)) << when << ": staged files left after an install";
    if (HasFailure()) break;  // one moment's story is enough to read
  }
  RecordProperty("run_length_us", static_cast<int>(length.count()));
  RecordProperty("killed_mid_run", killedMidRun);
  // Most kills landed inside a run: otherwise this test would prove nothing.
  EXPECT_GE(killedMidRun, kPerShard / 2);
}

INSTANTIATE_TEST_SUITE_P(CrashConsistency, KillAtAnyMoment, ::testing::Range(0, kKillShards));

void CrashConsistency::ExpectNormalEnd(const std::vector<HostileCase>& cases) {
  for (const HostileCase& c : cases) {
    test::TempDir software;
    WriteOldState(software, fast_);
    const std::string path = software.Path() + c.file;
    ASSERT_EQ(::unlink(path.c_str()), 0) << path;
    const char* kinds[] = {"a folder", "a named pipe", "a link to /dev/zero"};
    const std::string when = std::string(c.file) + " being " + kinds[static_cast<int>(c.kind)];
    switch (c.kind) {
      case Hostile::kFolder:
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << when;
        break;
      case Hostile::kNamedPipe:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << when;
        break;
      case Hostile::kEndlessDevice:
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << when;
        break;
    }
    const test::ProgramResult run = test::RunProgram(program_, Args(software), {}, 20);
    EXPECT_TRUE(run.status == kExitOk || run.status == kExitRunFailed)
        << when << ": status " << run.status << "\n"
        << run.out << run.err;
    if (run.status == kExitOk) {
      EXPECT_NE(run.out.find("Termin\xC3\xA9."), std::string::npos) << when << "\n" << run.out;
      for (const UpdatedFile& file : Files()) {
        EXPECT_EQ(software.Read(file.installed), file.newContent) << when << ": " << file.installed;
      }
    } else if (run.status == kExitRunFailed) {
      EXPECT_TRUE(SaysAFailure(run.err)) << when << "\n" << run.err;
    }
    // Whatever the link led to is left as it was: a write never replaces a device (as root it could).
    struct stat zero {};
    ASSERT_EQ(::stat("/dev/zero", &zero), 0);
    EXPECT_TRUE(S_ISCHR(zero.st_mode)) << when << ": /dev/zero was replaced";
  }
}

TEST_F(CrashConsistency, AHostileRadioPageNeitherCrashesNorHangsTheProgram) {
  ExpectNormalEnd({{"html/haut.htm", Hostile::kFolder},
                   {"html/haut.htm", Hostile::kNamedPipe},
                   {"html/haut.htm", Hostile::kEndlessDevice}});
}

// Disabled until the profile-file reader reads through ReadRegularFile: it still aborts on a folder and
// hangs on a pipe or /dev/zero.
TEST_F(CrashConsistency, HostileProfileFilesNeitherCrashNorHangTheProgram) {
  ExpectNormalEnd({{"Ondaleo.ini", Hostile::kFolder},
                   {"versions.txt", Hostile::kFolder},
                   {"Ondaleo.ini", Hostile::kNamedPipe},
                   {"versions.txt", Hostile::kNamedPipe},
                   {"Ondaleo.ini", Hostile::kEndlessDevice},
                   {"versions.txt", Hostile::kEndlessDevice}});
}

// Past a file-size limit (ulimit -f) a write fails: the run fails and says so, instead of the program being
// killed by SIGXFSZ half-way.
TEST_F(CrashConsistency, AFileSizeLimitFailsTheRunInsteadOfKillingIt) {
  test::TempDir software;
  WriteOldState(software, fast_);
  // 1024 blocks of 512 bytes for the shell's ulimit: less than the largest file of the update.
  std::vector<std::string> args = {"-c", "ulimit -f 1024 && exec \"$0\" \"$@\"", program_};
  for (const std::string& arg : Args(software)) args.push_back(arg);
  const test::ProgramResult run = test::RunProgram("/bin/sh", args);
  EXPECT_EQ(run.status, kExitRunFailed) << run.out << run.err;
  EXPECT_TRUE(SaysAFailure(run.err)) << run.err;
  const std::string versions = software.Path() + "versions.txt";
  EXPECT_EQ(GetProfileString(versions, "Version Soft", "Version"), "2.1") << "a failed run records nothing";
  ExpectConsistent(software, "under ulimit -f");
}

}  // namespace
}  // namespace ovl
