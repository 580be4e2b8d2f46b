// How the dialogs are dressed: the system's own look, or the green skin's colours, every one of them the hue
// of "Couleur du skin" at a fixed saturation and lightness. High contrast always keeps the system's look.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <optional>

namespace ovl::win32 {

class Look {
 public:
  // The system's look.
  Look() = default;
  // The skin of `skinColour`, unless high contrast is on.
  static Look Skin(int skinColour);
  ~Look();
  Look(const Look&) = delete;
  Look& operator=(const Look&) = delete;
  Look(Look&& other) noexcept;
  Look& operator=(Look&& other) noexcept;

  bool Skinned() const { return skinned_; }
  int Hue() const { return hue_; }
  COLORREF Background() const { return background_; }
  COLORREF Text() const { return text_; }
  COLORREF Accent() const { return accent_; }

  // Colours the tree, the notes and the progress bars of a dialog that opens (nothing in the system's look).
  void Dress(HWND dialog) const;
  // What a dialog procedure answers to the messages the look decides: the colour messages and the custom
  // draw of the push buttons. None in the system's look, nor for other messages, so that the dialog's default
  // applies.
  std::optional<INT_PTR> Answer(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) const;
  // The side picture at the pixel size of its box, so that it stays sharp at any DPI; with the skin, its
  // colours turned to the skin's hue.
  void DrawSidePicture(const DRAWITEMSTRUCT& item) const;

 private:
  void Release();
  // The answer to WM_CTLCOLORDLG, WM_CTLCOLORSTATIC, WM_CTLCOLORBTN and WM_CTLCOLOREDIT.
  std::optional<INT_PTR> ControlColour(UINT message, WPARAM deviceContext) const;
  // A push button in the skin's colours, its default frame and focus rectangle as the system shows them.
  void DrawButton(const NMCUSTOMDRAW& draw) const;

  bool skinned_ = false;
  int hue_ = 0;
  COLORREF background_ = 0;
  COLORREF panel_ = 0;
  COLORREF text_ = 0;
  COLORREF accent_ = 0;
  COLORREF groove_ = 0;
  COLORREF accentLight_ = 0;
  COLORREF accentHover_ = 0;
  COLORREF accentDark_ = 0;
  COLORREF border_ = 0;
  COLORREF muted_ = 0;
  HBRUSH backgroundBrush_ = nullptr;
  HBRUSH panelBrush_ = nullptr;
};

// The hue of "Couleur du skin": its value modulo 360 degrees.
int SkinHue(int skinColour);
// A colour of the hue at a saturation and lightness in percent.
COLORREF HueColour(int hue, int saturation, int lightness);
bool HighContrast();
// The hue the side picture is drawn around (its sky, a deep teal green), and a colour turned by `degrees`
// around the colour wheel, its saturation and lightness kept; greys stay as they are.
inline constexpr int kSidePictureHue = 155;
COLORREF TurnHue(COLORREF colour, int degrees);

}  // namespace ovl::win32
