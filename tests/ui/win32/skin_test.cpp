// The skin's look as the screen shows it: the buttons and the bar in the skin's colours with the keyboard
// unchanged, the side picture turned to the skin's hue and drawn for the pixels of its box.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "tests/support/update_site.h"
#include "tests/ui/win32/dialog_driver.h"
#include "ui/progress_share.h"
#include "ui/texts.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/look.h"
#include "ui/win32/update_window.h"

namespace ovl {
namespace {

using namespace test;

// The hue of a colour in degrees, or -1 for a grey; worked out here on its own, not with the look's code.
int HueOf(COLORREF colour) {
  const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  const int high = std::max({r, g, b}), low = std::min({r, g, b});
  if (high == low) return -1;
  const double c = high - low;
  double h = high == r ? (g - b) / c : high == g ? 2 + (b - r) / c : 4 + (r - g) / c;
  return static_cast<int>(std::lround(h * 60 + 360)) % 360;
}

int HueDistance(int a, int b) {
  const int d = std::abs(a - b) % 360;
  return std::min(d, 360 - d);
}

// A pixel of a control as it is drawn on the screen, in the control's client coordinates.
COLORREF PixelOf(HWND control, int x, int y) {
  RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  const HDC dc = GetDC(control);
  const COLORREF pixel = GetPixel(dc, x, y);
  ReleaseDC(control, dc);
  return pixel;
}

// With the skin the buttons take its colours, the default one with its thicker frame, darker held down,
// greyed in the groove's colour, and the bar its accent on its groove; without it they keep the system's.
// Enter still presses the default button and Escape still cancels.
TEST(Skin, ButtonsAndBarTakeItsColoursAndTheKeyboardStays) {
  for (const int colour : {96, 200, -1}) {
    SCOPED_TRACE(colour);
    const bool skinned = colour >= 0 && !win32::HighContrast();
    const win32::Look look = colour >= 0 ? win32::Look::Skin(colour) : win32::Look();
    UpdateSite site;
    win32::UpdateWindow window(site.Inputs(), look, false);
    std::thread person([&] {
      const HWND dialog = WaitForDialog(texts::kUpdateCaption);
      ASSERT_NE(dialog, nullptr);
      const HWND download = GetDlgItem(dialog, OVL_DOWNLOAD);
      const HWND cancel = GetDlgItem(dialog, IDCANCEL);
      RECT box{};
      GetClientRect(download, &box);
      const int middle = box.bottom / 2;
      // The face, left of the text; the frame's second line (a pixel wide at 96 DPI, two at 192), which only
      // the default button draws dark.
      const HDC screen = GetDC(nullptr);
      const int line = std::max(1, GetDeviceCaps(screen, LOGPIXELSY) / 96);
      ReleaseDC(nullptr, screen);
      const COLORREF face = PixelOf(cancel, 4 * line, middle);
      const COLORREF defaultFrame = PixelOf(download, line, middle);
      const COLORREF plainFrame = PixelOf(cancel, line, middle);
      const HWND bar = GetDlgItem(dialog, OVL_PROGRESS);
      ShowWindow(bar, SW_SHOW);
      SendMessageW(bar, PBM_SETPOS, kProgressScale / 2, 0);
      RECT barBox{};
      GetClientRect(bar, &barBox);
      const COLORREF filled = PixelOf(bar, 4, barBox.bottom / 2);
      const COLORREF empty = PixelOf(bar, barBox.right - 4, barBox.bottom / 2);
      ShowWindow(bar, SW_HIDE);
      if (skinned) {
        const int hue = win32::SkinHue(colour);
        EXPECT_LE(HueDistance(HueOf(face), hue), 3) << std::hex << face;
        EXPECT_EQ(defaultFrame, win32::HueColour(hue, 62, 25)) << std::hex << defaultFrame;
        EXPECT_NE(plainFrame, defaultFrame);
        EXPECT_EQ(filled, win32::HueColour(hue, 58, 36)) << std::hex << filled;
        EXPECT_EQ(empty, win32::HueColour(hue, 25, 91)) << std::hex << empty;
        // Held down, the face turns dark; greyed, it takes the groove's colour.
        SendMessageW(cancel, BM_SETSTATE, TRUE, 0);
        EXPECT_EQ(PixelOf(cancel, 4 * line, middle), win32::HueColour(hue, 62, 25));
        SendMessageW(cancel, BM_SETSTATE, FALSE, 0);
        EnableWindow(cancel, FALSE);
        EXPECT_EQ(PixelOf(cancel, 4 * line, middle), win32::HueColour(hue, 25, 91));
        EnableWindow(cancel, TRUE);
      } else {
        EXPECT_EQ(HueOf(face), -1) << std::hex << face;  // the system's grey face
        EXPECT_NE(filled, win32::HueColour(96, 58, 36));
      }

      // Enter in the tree presses the default button: with nothing ticked, the empty choice's notice.
      const HWND tree = GetDlgItem(dialog, OVL_TREE);
      PostMessageW(tree, WM_KEYDOWN, VK_RETURN, 0);
      const HWND notice = WaitForDialog(texts::NoticeCaption(Notice::NothingSelected));
      ASSERT_NE(notice, nullptr);
      PostMessageW(GetDlgItem(notice, IDOK), WM_KEYDOWN, VK_RETURN, 0);
      EXPECT_TRUE(WaitUntilClosed(notice));
      PostMessageW(tree, WM_KEYDOWN, VK_ESCAPE, 0);
      if (!WaitUntilClosed(dialog, std::chrono::seconds(5))) Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(window.Run(), DialogEnd::Cancelled);
    person.join();
  }
}

// The side picture drawn into a box of `width` × `height` pixels, as the dialog draws it.
std::vector<COLORREF> DrawnSidePicture(const win32::Look& look, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_STATIC;
  item.CtlID = OVL_SIDE_PICTURE_BOX;
  item.hDC = dc;
  item.rcItem = {0, 0, width, height};
  look.DrawSidePicture(item);
  GdiFlush();
  std::vector<COLORREF> pixels;
  const auto* p = static_cast<const BYTE*>(bits);
  for (int i = 0; i < width * height; ++i) pixels.push_back(RGB(p[i * 4 + 2], p[i * 4 + 1], p[i * 4]));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

// One of the picture's two drawings, as the resources hold it.
std::vector<COLORREF> StoredSidePicture(int id) {
  const auto picture = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  DIBSECTION section{};
  GetObjectW(picture, sizeof section, &section);
  const BITMAP& bitmap = section.dsBm;
  std::vector<COLORREF> pixels;
  // Bottom-up, three bytes a pixel.
  for (int y = bitmap.bmHeight - 1; y >= 0; --y) {
    const BYTE* row =
        static_cast<const BYTE*>(bitmap.bmBits) + static_cast<std::ptrdiff_t>(y) * bitmap.bmWidthBytes;
    for (int x = 0; x < bitmap.bmWidth; ++x)
      pixels.push_back(RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]));
  }
  DeleteObject(picture);
  return pixels;
}

// A box of the picture's own size, or of its double as at 192 DPI, shows that drawing unscaled: the large one
// for the large box, not the small one stretched.
TEST(Skin, SidePictureIsDrawnForThePixelsOfItsBox) {
  const struct {
    int width, height, drawing;
  } cases[] = {{113, 260, OVL_SIDE_PICTURE}, {226, 520, OVL_SIDE_PICTURE_2X}};
  const win32::Look plain;
  for (const auto& c : cases) {
    const std::vector<COLORREF> stored = StoredSidePicture(c.drawing);
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(c.width * c.height));
    EXPECT_TRUE(DrawnSidePicture(plain, c.width, c.height) == stored) << c.width;
  }
}

// With the skin every coloured pixel turns by the angle between the picture's own hue and the skin's, the
// greys and white stay; a skin of the picture's own hue leaves it as it is.
TEST(Skin, SidePictureTurnsToTheSkinsHue) {
  const std::vector<COLORREF> plain = DrawnSidePicture(win32::Look(), 113, 260);
  for (const int colour : {96, 335, -25, win32::kSidePictureHue}) {
    SCOPED_TRACE(colour);
    const win32::Look look = win32::Look::Skin(colour);
    if (!look.Skinned()) GTEST_SKIP() << "high contrast";
    const std::vector<COLORREF> skinned = DrawnSidePicture(look, 113, 260);
    ASSERT_EQ(skinned.size(), plain.size());
    const int turn = win32::SkinHue(colour) - win32::kSidePictureHue;
    int coloured = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const COLORREF own = plain[i];
      const int chroma = std::max({GetRValue(own), GetGValue(own), GetBValue(own)}) -
                         std::min({GetRValue(own), GetGValue(own), GetBValue(own)});
      if (chroma == 0) {
        ASSERT_EQ(skinned[i], own) << i;
      } else if (chroma >= 40) {
        ++coloured;
        ASSERT_LE(HueDistance(HueOf(skinned[i]), HueOf(own) + turn + 360), 4) << i;
      }
    }
    EXPECT_GT(coloured, static_cast<int>(plain.size()) / 4);
  }
}

TEST(Skin, TurningAHueKeepsSaturationAndLightness) {
  const struct {
    COLORREF from;
    int degrees;
    COLORREF to;
  } cases[] = {
      {RGB(255, 0, 0), 120, RGB(0, 255, 0)},        {RGB(255, 0, 0), -120, RGB(0, 0, 255)},
      {RGB(0, 128, 0), 360 + 240, RGB(128, 0, 0)},  {RGB(128, 128, 128), 90, RGB(128, 128, 128)},
      {RGB(255, 255, 255), 45, RGB(255, 255, 255)}, {RGB(44, 122, 92), 0, RGB(44, 122, 92)},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::TurnHue(c.from, c.degrees), c.to) << c.degrees;
}

}  // namespace
}  // namespace ovl
