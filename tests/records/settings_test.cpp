/*
 * Checks the settings read from and written to Ondaleo.ini, and the reading of version dates. The
 * caller sets softwareDir first, as the ini file is looked for there and the default HTML folder
 * is built from it. Values that cannot be read fall back to defaults instead of failing, and
 * writing the update date changes only that one line.
 */
#include "records/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "records/dates.h"
#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

Settings ReadFrom(const test::TempDir& dir, const std::string& ini) {
  dir.Write("Ondaleo.ini", ini);
  Settings state;
  state.softwareDir = dir.Path();
  // A non-fatal check, so the helper still returns its state and the caller's own checks run as
  // well.
  EXPECT_TRUE(ReadSettings(state, "Ondaleo.ini"));
  return state;
}

TEST(Settings, MissingFileGivesDefaults) {
  test::TempDir dir;
  Settings state;
  state.softwareDir = dir.Path();
  // False reports the missing file, yet the state is filled with usable defaults.
  EXPECT_FALSE(ReadSettings(state, "Ondaleo.ini"));
  EXPECT_EQ(state.skinColour, 96);
  EXPECT_EQ(state.htmlDir, dir.Path() + "html/");
  EXPECT_EQ(state.lastUpdateTime, LocalMidnight(1971, 1, 1));
  EXPECT_FALSE(state.skinEnabled);
}

TEST(Settings, ReadsTheFiveKeys) {
  test::TempDir dir;
  // The values are chosen to be tidied up: the HTML path gains its closing slash, TRUE counts in
  // any letter case, and "12abc" is read up to its first letter as 12.
  Settings state = ReadFrom(dir,
                            "[Ondaleo]\r\nPath HTML=/srv/pages\r\nSkin=TRUE\r\nBouton Ecouter=True\r\n"
                            "Couleur du skin=12abc\r\nDerniere Update=05/03/10\r\n");
  EXPECT_EQ(state.htmlDir, "/srv/pages/");
  EXPECT_TRUE(state.skinEnabled);
  EXPECT_TRUE(state.listenButton);
  EXPECT_EQ(state.skinColour, 12);
  EXPECT_EQ(state.lastUpdateTime, LocalMidnight(2010, 3, 5));
}

TEST(Settings, ValuesThatDoNotReadFallBackToTheirDefaults) {
  struct Case {
    const char* skin;
    const char* colour;
    bool skinOn;
    int expectedColour;
  };
  // Only the word true, in any letter case, turns the skin on; "1" and "yes" do not. A colour of 0
  // or one without digits becomes 96, whereas -5 is kept, so negative numbers are not treated as
  // unreadable.
  for (const Case& c :
       {Case{"yes", "0", false, 96}, Case{"1", "abc", false, 96}, Case{"tRuE", "-5", true, -5}}) {
    test::TempDir dir;
    const Settings state =
        ReadFrom(dir, std::string("[Ondaleo]\nSkin=") + c.skin + "\nCouleur du skin=" + c.colour + "\n");
    EXPECT_EQ(state.skinEnabled, c.skinOn) << c.skin;
    EXPECT_EQ(state.skinColour, c.expectedColour) << c.colour;
    EXPECT_EQ(state.htmlDir, dir.Path() + "html/");
  }
  test::TempDir dir;
  // The year counts by its first two digits: "2010" is read as 20 and gives 2020.
  // VersionDateMoment, tested below, refuses such a year instead.
  EXPECT_EQ(ReadFrom(dir, "[Ondaleo]\nDerniere Update=05/03/2010\n").lastUpdateTime,
            LocalMidnight(2020, 3, 5));
  EXPECT_EQ(ReadFrom(dir, "[Ondaleo]\nDerniere Update=abc\n").lastUpdateTime, LocalMidnight(1971, 1, 1));
}

TEST(Settings, WriteLastUpdateKeepsTheRestOfTheFile) {
  test::TempDir dir;
  dir.Write("Ondaleo.ini",
            "; settings\r\n[Ondaleo]\r\nSkin=true\r\nDerniere Update=01/01/09\r\n[Other]\r\nx=1\r\n");
  Settings state;
  state.softwareDir = dir.Path();
  // Fifteen hours past midnight show that only the day is written: the file gets 05/03/10 without
  // a time.
  state.lastUpdateTime = LocalMidnight(2010, 3, 5) + 15 * 3600;
  EXPECT_TRUE(WriteLastUpdate(state, "Ondaleo.ini"));
  EXPECT_EQ(dir.Read("Ondaleo.ini"),
            "; settings\r\n[Ondaleo]\r\nSkin=true\r\nDerniere Update=05/03/10\r\n[Other]\r\nx=1\r\n");

  // With no ini file in the folder, writing the date creates one that holds just the section and
  // this key.
  test::TempDir empty;
  state.softwareDir = empty.Path();
  EXPECT_TRUE(WriteLastUpdate(state, "Ondaleo.ini"));
  EXPECT_EQ(empty.Read("Ondaleo.ini"), "[Ondaleo]\r\nDerniere Update=05/03/10\r\n");

  // A file the user made read-only: the date is not written, and the caller hears it.
  test::TempDir locked;
  const std::string path = locked.Write("Ondaleo.ini", "[Ondaleo]\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  state.softwareDir = locked.Path();
  EXPECT_FALSE(WriteLastUpdate(state, "Ondaleo.ini"));
  EXPECT_EQ(locked.Read("Ondaleo.ini"), "[Ondaleo]\r\n");
}

TEST(VersionDates, ReadThreeNumbersAndRefuseWhatHasNoMeaning) {
  EXPECT_EQ(VersionDateMoment("24/03/10"), LocalMidnight(2010, 3, 24));
  // February 2010 has 28 days, so day 31 runs three days over and lands on 3 March.
  EXPECT_EQ(VersionDateMoment("31/02/10"), LocalMidnight(2010, 3, 3));  // rolls over like mktime
  EXPECT_EQ(VersionDateMoment("1/2/3 and more"), LocalMidnight(2003, 2, 1));
  // Refused are texts with fewer than three numbers, days outside 1 to 31, month 13, a four-digit
  // year and a negative one. Day 31 passes in any month, as the rollover above shows.
  for (const char* invalid :
       {"", "Introuvable", "24/03", "0/1/10", "32/1/10", "1/13/10", "24/03/2010", "1/1/-40"}) {
    EXPECT_EQ(VersionDateMoment(invalid), std::nullopt) << invalid;
  }
}

}  // namespace
}  // namespace ovl
