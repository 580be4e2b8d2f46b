/*
 * Derives a palette from one hue and applies it to the dialogs. Skin computes the colours and
 * creates two brushes; Dress then sets the controls that take colours by message, while
 * ControlColour and DrawSidePicture answer the dialog's painting messages. All of them consult
 * `skinned_`, which stays false in the system's look. The brushes belong to the Look and are lent
 * to Windows while it paints, so a Look must outlive the dialogs that use it.
 */
#include "ui/win32/look.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/win32/control_ids.h"
#include "ui/win32/dialog_frame.h"

namespace ovl::win32 {

int SkinHue(int skinColour) {
  // The remainder keeps the sign of the value: 400 gives 40, but -30 gives -30 and needs the full
  // turn added to become 330.
  const int hue = skinColour % 360;
  return hue < 0 ? hue + 360 : hue;
}

// Expects a hue from 0 to 359, as SkinHue gives it. Hue 120 at 36 and 88 percent has chroma 0.24 *
// 0.36 = 0.0864 and x = 0; green takes the chroma, m = 0.8368 is added to each channel, and the
// result is RGB(213, 235, 213).
COLORREF HueColour(int hue, int saturation, int lightness) {
  const double s = saturation / 100.0;
  const double l = lightness / 100.0;
  const double chroma = (1 - std::fabs(2 * l - 1)) * s;
  const double h = hue / 60.0;
  const double x = chroma * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1) {
    r = chroma, g = x;
  } else if (h < 2) {
    r = x, g = chroma;
  } else if (h < 3) {
    g = chroma, b = x;
  } else if (h < 4) {
    g = x, b = chroma;
  } else if (h < 5) {
    r = x, b = chroma;
  } else {
    r = chroma, b = x;
  }
  const double m = l - chroma / 2;
  auto byte = [m](double v) { return static_cast<BYTE>(std::clamp(std::lround((v + m) * 255), 0L, 255L)); };
  return RGB(byte(r), byte(g), byte(b));
}

bool HighContrast() {
  HIGHCONTRASTW contrast{sizeof contrast, 0, nullptr};
  // A failed query counts as high contrast being off.
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

Look Look::Skin(int skinColour) {
  Look look;
  // Asked once, here: a Look already made does not follow a later change of the setting.
  if (HighContrast()) return look;
  look.skinned_ = true;
  look.hue_ = SkinHue(skinColour);
  // Fixed lightness keeps the text readable whatever the hue: 13 percent on grounds of 88 and 98.
  look.background_ = HueColour(look.hue_, 36, 88);
  look.panel_ = HueColour(look.hue_, 30, 98);
  look.text_ = HueColour(look.hue_, 45, 13);
  look.accent_ = HueColour(look.hue_, 58, 36);
  look.groove_ = HueColour(look.hue_, 25, 91);
  look.backgroundBrush_ = CreateSolidBrush(look.background_);
  look.panelBrush_ = CreateSolidBrush(look.panel_);
  return look;
}

Look::~Look() {
  Release();
}

// The members' initial values are set before the assignment runs, so its Release finds null
// brushes.
Look::Look(Look&& other) noexcept {
  *this = std::move(other);
}

Look& Look::operator=(Look&& other) noexcept {
  // Without this test, moving a Look onto itself would delete the brushes it is to keep.
  if (this == &other) return *this;
  Release();
  skinned_ = other.skinned_;
  hue_ = other.hue_;
  background_ = other.background_;
  panel_ = other.panel_;
  text_ = other.text_;
  accent_ = other.accent_;
  groove_ = other.groove_;
  // The source is left with null brushes, so its destructor does not delete those that now belong
  // here.
  backgroundBrush_ = std::exchange(other.backgroundBrush_, nullptr);
  panelBrush_ = std::exchange(other.panelBrush_, nullptr);
  other.skinned_ = false;
  return *this;
}

void Look::Release() {
  if (backgroundBrush_ != nullptr) DeleteObject(backgroundBrush_);
  if (panelBrush_ != nullptr) DeleteObject(panelBrush_);
  backgroundBrush_ = panelBrush_ = nullptr;
}

// Serves different dialogs: a control that the dialog does not have is skipped.
void Look::Dress(HWND dialog) const {
  if (!skinned_) return;
  if (const HWND tree = GetDlgItem(dialog, OVL_TREE)) {
    SendMessageW(tree, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(panel_));
    SendMessageW(tree, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(text_));
  }
  for (const int id : {OVL_PROGRESS, OVL_CHECKING_BAR}) {
    const HWND bar = GetDlgItem(dialog, id);
    if (bar == nullptr) continue;
    // A themed bar takes the theme's colours; without its theme it takes these.
    SetWindowTheme(bar, L"", L"");
    SendMessageW(bar, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(accent_));
    SendMessageW(bar, PBM_SETBKCOLOR, 0, static_cast<LPARAM>(groove_));
  }
}

// The dialog procedure returns this brush as its own result. An empty answer makes it return
// FALSE, which leaves the colours to the system.
std::optional<INT_PTR> Look::ControlColour(UINT message, WPARAM deviceContext) const {
  if (!skinned_) return std::nullopt;
  const HDC dc = reinterpret_cast<HDC>(deviceContext);
  SetTextColor(dc, text_);
  // Windows sends WM_CTLCOLORSTATIC instead for a read-only or disabled edit box, which therefore
  // takes the background colour.
  if (message == WM_CTLCOLOREDIT) {
    SetBkColor(dc, panel_);
    return reinterpret_cast<INT_PTR>(panelBrush_);
  }
  SetBkColor(dc, background_);
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<INT_PTR>(backgroundBrush_);
}

void Look::DrawSidePicture(const DRAWITEMSTRUCT& item) const {
  const RECT box = item.rcItem;
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  // The larger drawing from 1.5 times its size on: a picture is only ever made smaller.
  const bool large = width > 113 * 3 / 2 || height > 260 * 3 / 2;
  // In whole numbers the limits are 169 and 390 pixels, so a box 170 wide already takes the larger
  // picture. It is loaded for each drawing without LR_SHARED, hence deleted below.
  const HBITMAP picture = static_cast<HBITMAP>(
      LoadImageW(Resources(), MAKEINTRESOURCEW(large ? OVL_SIDE_PICTURE_2X : OVL_SIDE_PICTURE), IMAGE_BITMAP,
                 0, 0, LR_CREATEDIBSECTION));
  // Filled before the picture is checked: the margins are covered, and so is the whole box when
  // loading fails.
  FillRect(item.hDC, &box, skinned_ ? backgroundBrush_ : GetSysColorBrush(COLOR_BTNFACE));
  if (picture == nullptr) return;
  BITMAP info{};
  GetObjectW(picture, sizeof info, &info);
  // As large as the box allows, its proportions kept, centred.
  const double scale =
      std::min(static_cast<double>(width) / info.bmWidth, static_cast<double>(height) / info.bmHeight);
  // A 200 by 400 picture in a 120 by 200 box has scale 0.5, the smaller of 0.6 and 0.5: it is
  // drawn 100 by 200 with 10 pixels free on each side.
  const int drawnWidth = static_cast<int>(info.bmWidth * scale);
  const int drawnHeight = static_cast<int>(info.bmHeight * scale);
  const HDC source = CreateCompatibleDC(item.hDC);
  const HGDIOBJ old = SelectObject(source, picture);
  SetStretchBltMode(item.hDC, HALFTONE);
  // HALFTONE averages the pixels when shrinking, and Windows asks for the brush origin to be set
  // after choosing it.
  SetBrushOrgEx(item.hDC, 0, 0, nullptr);
  StretchBlt(item.hDC, box.left + (width - drawnWidth) / 2, box.top + (height - drawnHeight) / 2, drawnWidth,
             drawnHeight, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(picture);
}

}  // namespace ovl::win32
