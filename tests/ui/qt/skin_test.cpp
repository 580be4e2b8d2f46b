// The Green-skin: its hue from "Couleur du skin", and the dialogs wearing it when the settings ask for it.
#include "ui/qt/skin.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>

#include "tests/ui/qt/qt_test_helpers.h"
#include "ui/qt/artwork.h"
#include "ui/qt/qt_front_end.h"
#include "ui/qt/update_dialog.h"

namespace ovl {
namespace {

using test::ModalAnswerer;

TEST(Skin, HueIsTheColourValueInDegrees) {
  // Values outside 0 to 359 wrap round the colour circle: 456 - 360 = 96, and -30 + 360 = 330. The
  // negative cases matter because the % operator keeps the sign in C++, so -30 % 360 is still -30.
  const std::pair<int, int> cases[] = {{96, 96},  {0, 0},     {359, 359}, {360, 0},
                                       {456, 96}, {-30, 330}, {-360, 0}};
  for (const auto& [colour, hue] : cases) EXPECT_EQ(SkinHue(colour), hue) << colour;
}

TEST(Skin, StyleSheetTakesItsColoursFromTheHue) {
  const std::optional<QString> green = LoadSkin(kSkinResource, 96);
  const std::optional<QString> blue = LoadSkin(kSkinResource, 200);
  // Stops here if either sheet is missing, since the lines below dereference both.
  ASSERT_TRUE(green && blue);
  EXPECT_FALSE(green->contains('@'));
  EXPECT_TRUE(green->contains(SkinColour("accent", 96).name()));
  // The accents of the two hues must differ, or finding one in its sheet would not prove that the
  // hue was used.
  EXPECT_FALSE(green->contains(SkinColour("accent", 200).name()));
  EXPECT_TRUE(blue->contains(SkinColour("accent", 200).name()));
  EXPECT_EQ(SkinColour("accent", 96).hslHue(), 96);
  EXPECT_FALSE(SkinColour("no such tone", 96).isValid());
}

// The hue of the side picture's most saturated colour.
int MainHue(const QPixmap& picture) {
  const QImage image = picture.toImage();
  // Both start at -1, below any saturation, so the first sampled pixel is always taken; on a tie
  // the earlier pixel stays. Sampling every fourth pixel reads 29 x 65 = 1885 points of a 113 x
  // 260 picture.
  int hue = -1;
  int best = -1;
  for (int y = 0; y < image.height(); y += 4) {
    for (int x = 0; x < image.width(); x += 4) {
      const QColor colour = image.pixelColor(x, y);
      if (colour.hslSaturation() > best) {
        best = colour.hslSaturation();
        hue = colour.hslHue();
      }
    }
  }
  return hue;
}

TEST(Skin, SidePictureTakesTheSkinHue) {
  const QSize size(113, 260);
  const int own = MainHue(SidePicture(size, 1.0));
  EXPECT_NEAR(own, 155, 15) << "without a skin, the picture keeps its own green";
  for (const int hue : {0, 96, 200, 300}) {
    const int tinted = MainHue(SidePicture(size, 1.0, hue));
    // Hues lie on a circle, so the shorter way round counts: for hue 0, a tint of 352 differs by
    // 352 one way but by 360 - 352 = 8 the other, which is within 15.
    const int distance = std::abs(tinted - hue);
    EXPECT_LE(std::min(distance, 360 - distance), 15) << hue << " gave " << tinted;
  }
}

TEST(Skin, MissingSheetCannotBeLoaded) {
  EXPECT_FALSE(LoadSkin(":/ovl/no-such-skin.qss", 96));
}

TEST(Skin, FrontEndDressesEveryDialogOnlyWhenEnabled) {
  // Declared outside the loop, so that the arguments outlive both front ends.
  int argc = 1;
  char name[] = "test_ui_qt";
  char* argv[] = {name, nullptr};
  for (const bool enabled : {true, false}) {
    const std::unique_ptr<FrontEnd> frontEnd = CreateQtFrontEnd(argc, argv, false);
    Settings settings;
    settings.skinEnabled = enabled;
    settings.skinColour = 200;
    frontEnd->PrepareSkin(settings);
    EXPECT_EQ(settings.skinEnabled, enabled);

    // Must exist before the notice opens: the count is checked right after ShowNotice with no
    // wait, so the notice has to be recorded and closed during that call.
    ModalAnswerer answerer;
    frontEnd->ShowNotice(Notice::NothingNew);
    ASSERT_EQ(answerer.Shown().size(), 1u);
    const QString sheet = answerer.Shown()[0].styleSheet;
    EXPECT_EQ(sheet.isEmpty(), !enabled);
    if (enabled) {
      EXPECT_EQ(sheet, LoadSkin(kSkinResource, 200).value());
    }
  }
}

TEST(Skin, UpdateDialogAndItsMessageBoxesWearIt) {
  const QString sheet = LoadSkin(kSkinResource, 96).value();
  UpdateDialog dialog(test::SampleState(true, true), DialogSetup{sheet, false});
  dialog.show();
  EXPECT_EQ(dialog.styleSheet(), sheet);

  // A message box belongs to the dialog and so takes its style sheet; the about box applies it itself.
  ModalAnswerer answerer;
  dialog.OnError({RunErrorKind::InstallFailed, "essai.txt"}, [] {});
  // Waiting runs the event loop, which the answerer's timer needs to find the box. The error box
  // must be recorded before the about box opens, as the checks below go by order.
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.Shown().size() == 1; }));
  dialog.ShowAbout();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.Shown().size() == 2; }));
  EXPECT_EQ(answerer.Shown()[0].owner, &dialog);
  EXPECT_EQ(answerer.Shown()[1].styleSheet, sheet);

  // The counterpart: an empty setup must leave the dialog without a sheet, even while a skinned
  // one is open.
  UpdateDialog plain(test::SampleState(true, true), {});
  EXPECT_TRUE(plain.styleSheet().isEmpty());
}

}  // namespace
}  // namespace ovl
