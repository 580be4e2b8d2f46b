/*
 * Builds the dialogs' colours from a single hue and paints with them. Look::Skin fixes the palette
 * and two brushes; a dialog then calls Dress once while it is set up and passes its later messages
 * to Answer, which hands out the brushes or has DrawButton paint a push button. The colour
 * arithmetic meets in FromHsl, both for the palette and for turning the side picture's pixels. A
 * Look owns its brushes and lends them to the system, so it has to outlive the dialogs that use
 * it. Without the skin its brushes are null, and the painting paths test skinned_ before using
 * them.
 */
#include "ui/win32/look.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "ui/win32/control_ids.h"
#include "ui/win32/dialog_frame.h"

namespace ovl::win32 {

// The remainder keeps the sign of a negative value, hence the correction: 480 gives 120, -30 gives
// 330.
int SkinHue(int skinColour) {
  const int hue = skinColour % 360;
  return hue < 0 ? hue + 360 : hue;
}

namespace {

// The clamp catches values that floating-point error pushes just outside 0 to 1, which the cast to
// BYTE would otherwise wrap round.
BYTE Channel(double value) {
  return static_cast<BYTE>(std::clamp(std::lround(value * 255), 0L, 255L));
}

// Hue in degrees, saturation and lightness from 0 to 1.
COLORREF FromHsl(double hue, double s, double l) {
  // Chroma is the spread between the strongest and weakest channel, widest at half lightness and
  // nil at black or white. For hue 155, saturation 0.36, lightness 0.88 it is 0.24 * 0.36 =
  // 0.0864; h is 2.58, so green leads, x (blue) is 0.0504, and m = 0.8368 gives RGB(213, 235,
  // 226).
  const double chroma = (1 - std::fabs(2 * l - 1)) * s;
  const double h = std::fmod(hue, 360.0) / 60.0;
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
  return RGB(Channel(r + m), Channel(g + m), Channel(b + m));
}

// Turns every coloured pixel of a 24-bit picture by the same angle, so that its own shades stay, around
// `hue`.
void TurnToHue(const BITMAP& picture, int hue) {
  const int degrees = hue - kSidePictureHue;
  if (degrees == 0) return;
  for (int y = 0; y < picture.bmHeight; ++y) {
    // Rows are reached through bmWidthBytes because each may end in padding. Whether they run
    // upwards or downwards is of no matter, each pixel being turned on its own.
    BYTE* pixel = static_cast<BYTE*>(picture.bmBits) + static_cast<std::ptrdiff_t>(y) * picture.bmWidthBytes;
    for (int x = 0; x < picture.bmWidth; ++x, pixel += 3) {
      // The picture's bytes lie blue, green, red, while RGB takes red first.
      const COLORREF turned = TurnHue(RGB(pixel[2], pixel[1], pixel[0]), degrees);
      pixel[0] = GetBValue(turned);
      pixel[1] = GetGValue(turned);
      pixel[2] = GetRValue(turned);
    }
  }
}

// Check boxes, radio buttons and group boxes share the class "Button"; only the type bits of the
// style tell them apart.
bool IsPushButton(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  if (lstrcmpiW(name, L"Button") != 0) return false;
  const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

COLORREF Between(COLORREF from, COLORREF to, int step, int steps) {
  // A button one pixel high gives zero steps, which must not reach the division. Multiplying first
  // keeps precision: from 100 to 50, step 5 of 20, gives 88.
  auto mix = [&](int a, int b) { return steps <= 0 ? a : a + (b - a) * step / steps; };
  return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
             mix(GetBValue(from), GetBValue(to)));
}

}  // namespace

COLORREF HueColour(int hue, int saturation, int lightness) {
  return FromHsl(hue, saturation / 100.0, lightness / 100.0);
}

COLORREF TurnHue(COLORREF colour, int degrees) {
  const double r = GetRValue(colour) / 255.0, g = GetGValue(colour) / 255.0, b = GetBValue(colour) / 255.0;
  const double high = std::max({r, g, b});
  const double low = std::min({r, g, b});
  const double chroma = high - low;
  if (chroma <= 0) return colour;  // grey: no hue to turn
  const double l = (high + low) / 2;
  // The divisor is zero only for pure black or white, and those have already returned as greys.
  const double s = chroma / (1 - std::fabs(2 * l - 1));
  // The hue is counted in sixths of the wheel from red; adding 6 keeps a red that leans towards
  // blue from going negative.
  double hue = high == r   ? std::fmod((g - b) / chroma + 6, 6.0)
               : high == g ? (b - r) / chroma + 2
                           : (r - g) / chroma + 4;
  // Adding 720 keeps the sum positive for any turn, since fmod keeps the sign: 350 turned by 45 is
  // 1115, which gives 35.
  hue = std::fmod(hue * 60 + degrees % 360 + 720, 360.0);
  return FromHsl(hue, std::min(s, 1.0), l);
}

bool HighContrast() {
  HIGHCONTRASTW contrast{sizeof contrast, 0, nullptr};
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

Look Look::Skin(int skinColour) {
  Look look;
  // High contrast is read here only: a Look already made keeps its choice if the setting changes
  // later.
  if (HighContrast()) return look;
  look.skinned_ = true;
  look.hue_ = SkinHue(skinColour);
  look.background_ = HueColour(look.hue_, 36, 88);
  look.panel_ = HueColour(look.hue_, 30, 98);
  look.text_ = HueColour(look.hue_, 45, 13);
  look.accent_ = HueColour(look.hue_, 58, 36);
  look.groove_ = HueColour(look.hue_, 25, 91);
  look.accentLight_ = HueColour(look.hue_, 55, 47);
  look.accentHover_ = HueColour(look.hue_, 55, 54);
  look.accentDark_ = HueColour(look.hue_, 62, 25);
  look.border_ = HueColour(look.hue_, 30, 55);
  look.muted_ = HueColour(look.hue_, 18, 42);
  // Kept as members because ControlColour returns them to the system, which paints with them after
  // the call and does not delete them.
  look.backgroundBrush_ = CreateSolidBrush(look.background_);
  look.panelBrush_ = CreateSolidBrush(look.panel_);
  return look;
}

Look::~Look() {
  Release();
}

// The members' initialisers have already set both brushes to null, so the Release inside the
// assignment finds nothing to delete.
Look::Look(Look&& other) noexcept {
  *this = std::move(other);
}

Look& Look::operator=(Look&& other) noexcept {
  if (this == &other) return *this;
  Release();
  skinned_ = other.skinned_;
  hue_ = other.hue_;
  background_ = other.background_;
  panel_ = other.panel_;
  text_ = other.text_;
  accent_ = other.accent_;
  groove_ = other.groove_;
  accentLight_ = other.accentLight_;
  accentHover_ = other.accentHover_;
  accentDark_ = other.accentDark_;
  border_ = other.border_;
  muted_ = other.muted_;
  // Taking the handles leaves null behind, so that a single Look deletes each brush. The source
  // also falls back to the system's look, as it no longer has brushes to answer with.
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

void Look::Dress(HWND dialog) const {
  if (!skinned_) return;
  if (const HWND tree = GetDlgItem(dialog, OVL_TREE)) {
    SendMessageW(tree, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(panel_));
    SendMessageW(tree, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(text_));
  }
  for (const int id : {OVL_PROGRESS, OVL_CHECKING_BAR}) {
    const HWND bar = GetDlgItem(dialog, id);
    if (bar == nullptr) continue;
    // A themed bar takes the theme's colours; without its theme it takes these. A class list that names no
    // theme class leaves it none (an empty one means the default list to Wine, and the bar stays themed).
    SetWindowTheme(bar, L" ", L" ");
    SendMessageW(bar, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(accent_));
    SendMessageW(bar, PBM_SETBKCOLOR, 0, static_cast<LPARAM>(groove_));
  }
}

std::optional<INT_PTR> Look::Answer(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) const {
  if (!skinned_) return std::nullopt;
  switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      return ControlColour(message, wParam);
    case WM_NOTIFY: {
      const auto& draw = *reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
      // Only the common header is read until the code proves this is a custom draw. Other
      // notifications, such as the tree's selection, yield none and so still reach the dialog's
      // own handling.
      if (draw.hdr.code != NM_CUSTOMDRAW || !IsPushButton(draw.hdr.hwndFrom)) return std::nullopt;
      // The button is drawn whole before its own painting, which is then skipped: its behaviour, its
      // keyboard and its default state stay the control's own.
      LRESULT result = CDRF_DODEFAULT;
      if (draw.dwDrawStage == CDDS_PREPAINT) {
        DrawButton(draw);
        result = CDRF_SKIPDEFAULT;
      }
      // A dialog procedure's return value only says that the message was handled; the control
      // reads its result from DWLP_MSGRESULT. Without this the button would paint itself over the
      // drawing.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
      return TRUE;
    }
  }
  return std::nullopt;
}

void Look::DrawButton(const NMCUSTOMDRAW& draw) const {
  const HWND button = draw.hdr.hwndFrom;
  const HDC dc = draw.hdc;
  const RECT box = draw.rc;
  const bool disabled = (draw.uItemState & CDIS_DISABLED) != 0;
  const bool pressed = (draw.uItemState & CDIS_SELECTED) != 0;
  const bool hot = (draw.uItemState & CDIS_HOT) != 0;
  const bool isDefault = (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  const auto cues = static_cast<UINT>(SendMessageW(button, WM_QUERYUISTATE, 0, 0));

  // The face, top to bottom as the skin's buttons shade it, inside a frame with round corners; the frame's
  // lines and corners grow with the DPI.
  const int line = std::max(1, MulDiv(1, GetDeviceCaps(dc, LOGPIXELSY), 96));
  const double radius = 3.0 * line;
  // Fills the corners outside the rounded face with the dialog's background.
  FillRect(dc, &box, backgroundBrush_);
  COLORREF top = hot ? accentHover_ : accentLight_;
  COLORREF bottom = hot ? accentLight_ : accent_;
  // The later tests win: disabled over pressed, pressed over hot.
  if (pressed) top = bottom = accentDark_;
  if (disabled) top = bottom = groove_;
  const int height = box.bottom - box.top;
  for (int y = 0; y < height; ++y) {
    // Each row as wide as the rounded corners leave it.
    const double edge = std::min(y, height - 1 - y) + 0.5;
    // Rows further in than the radius have no rise and so no inset. With radius 3 the first row
    // has edge 0.5, rise 2.5 and inset 1; the second already rounds to 0.
    const double rise = std::max(0.0, radius - edge);
    const int inset = static_cast<int>(std::lround(radius - std::sqrt(radius * radius - rise * rise)));
    const RECT row{box.left + inset, box.top + y, box.right - inset, box.top + y + 1};
    const HBRUSH brush = CreateSolidBrush(Between(top, bottom, y, height - 1));
    FillRect(dc, &row, brush);
    DeleteObject(brush);
  }
  const HPEN pen = CreatePen(PS_INSIDEFRAME, line, disabled ? border_ : accentDark_);
  const HGDIOBJ oldPen = SelectObject(dc, pen);
  // The hollow brush keeps RoundRect from covering the shading just drawn.
  const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const int corner = static_cast<int>(2 * radius);
  RoundRect(dc, box.left, box.top, box.right, box.bottom, corner, corner);
  // The default button, the one Enter presses, has the frame twice as thick.
  if (isDefault && !disabled)
    RoundRect(dc, box.left + line, box.top + line, box.right - line, box.bottom - line, corner - line,
              corner - line);
  // The pen must leave the device context before it can be deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);

  const std::wstring text = TextOf(button);
  RECT textBox = box;
  if (pressed) OffsetRect(&textBox, 1, 1);
  const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, disabled ? muted_ : RGB(255, 255, 255));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textBox,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | ((cues & UISF_HIDEACCEL) != 0 ? DT_HIDEPREFIX : 0));
  SelectObject(dc, oldFont);
  if ((draw.uItemState & CDIS_FOCUS) != 0 && (cues & UISF_HIDEFOCUS) == 0) {
    RECT focus = box;
    InflateRect(&focus, -4 * line, -4 * line);
    // The label left its own text colour behind; the focus rectangle's dots are drawn from the
    // context's colours, so both are set again.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &focus);
  }
}

std::optional<INT_PTR> Look::ControlColour(UINT message, WPARAM deviceContext) const {
  if (!skinned_) return std::nullopt;
  const HDC dc = reinterpret_cast<HDC>(deviceContext);
  SetTextColor(dc, text_);
  // A read-only or disabled edit control sends WM_CTLCOLORSTATIC instead, and so takes the
  // dialog's background.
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
  // LR_CREATEDIBSECTION gives memory access to the pixels, which TurnToHue needs. The picture is
  // loaded afresh at each drawing, so the turn never adds to an earlier one.
  const HBITMAP picture = static_cast<HBITMAP>(
      LoadImageW(Resources(), MAKEINTRESOURCEW(large ? OVL_SIDE_PICTURE_2X : OVL_SIDE_PICTURE), IMAGE_BITMAP,
                 0, 0, LR_CREATEDIBSECTION));
  // Painted before the null test, so a picture that fails to load leaves a plain box.
  FillRect(item.hDC, &box, skinned_ ? backgroundBrush_ : GetSysColorBrush(COLOR_BTNFACE));
  if (picture == nullptr) return;
  DIBSECTION section{};
  GetObjectW(picture, sizeof section, &section);
  const BITMAP& info = section.dsBm;
  // TurnToHue steps three bytes a pixel; a picture of another depth keeps its colours.
  if (skinned_ && info.bmBitsPixel == 24 && info.bmBits != nullptr) TurnToHue(info, hue_);
  // As large as the box allows, its proportions kept, centred.
  const double scale =
      std::min(static_cast<double>(width) / info.bmWidth, static_cast<double>(height) / info.bmHeight);
  // A 100 by 200 picture in a 150 by 220 box scales by min(1.5, 1.1): drawn 110 by 220, with 20
  // pixels free on either side.
  const int drawnWidth = static_cast<int>(info.bmWidth * scale);
  const int drawnHeight = static_cast<int>(info.bmHeight * scale);
  const HDC source = CreateCompatibleDC(item.hDC);
  const HGDIOBJ old = SelectObject(source, picture);
  SetStretchBltMode(item.hDC, HALFTONE);
  // Windows asks for the brush origin to be set again after choosing HALFTONE, or the pattern may
  // be misaligned.
  SetBrushOrgEx(item.hDC, 0, 0, nullptr);
  StretchBlt(item.hDC, box.left + (width - drawnWidth) / 2, box.top + (height - drawnHeight) / 2, drawnWidth,
             drawnHeight, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(picture);
}

}  // namespace ovl::win32
