/*
 * Turns a style sheet template into a finished one, computing its colours from a single hue.
 * LoadSkin normalises the setting through SkinHue, then asks SkinColour for each placeholder's
 * tone in turn. One unknown name rejects the whole sheet.
 */
#include "ui/qt/skin.h"

#include <QFile>
#include <QRegularExpression>

#include "ui/qt/artwork.h"

namespace ovl {
namespace {

struct Tone {
  const char* name;
  int saturation;  // percent
  int lightness;   // percent
};

// Every colour of the skin is the hue at a fixed saturation and lightness: light panels, dark text, a
// strong accent for buttons, selection and progress.
constexpr Tone kTones[] = {
    {"backgroundTop", 38, 95}, {"backgroundBottom", 34, 85},
    {"panel", 30, 99},         {"groove", 25, 91},
    {"text", 45, 13},          {"muted", 18, 42},
    {"border", 30, 55},        {"accent", 58, 36},
    {"accentLight", 55, 47},   {"accentHover", 55, 54},
    {"accentDark", 62, 25},    {"selection", 52, 40},
};

}  // namespace

int SkinHue(int skinColour) {
  const int hue = skinColour % 360;
  // C++ remainders keep the dividend's sign: -30 stays -30 and becomes 330, within the 0-359 that
  // fromHsl accepts.
  return hue < 0 ? hue + 360 : hue;
}

QColor SkinColour(const QString& name, int hue) {
  for (const Tone& tone : kTones) {
    if (name == QLatin1String(tone.name)) {
      // Qt's scale is 0-255, and integer division truncates: accent's 58 and 36 percent become 147
      // and 91.
      return QColor::fromHsl(hue, tone.saturation * 255 / 100, tone.lightness * 255 / 100);
    }
  }
  // A default QColor is invalid, which is how LoadSkin recognises an unknown name.
  return {};
}

std::optional<QString> LoadSkin(const QString& resource, int skinColour) {
  EnsureResources();
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QString sheet = QString::fromUtf8(file.readAll());
  if (sheet.trimmed().isEmpty()) return std::nullopt;

  const int hue = SkinHue(skinColour);
  static const QRegularExpression placeholder("@([A-Za-z]+)@");
  QString result;
  qsizetype from = 0;
  for (auto match = placeholder.globalMatch(sheet); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    const QColor colour = SkinColour(found.captured(1), hue);
    if (!colour.isValid()) return std::nullopt;
    result += sheet.mid(from, found.capturedStart() - from);
    result += colour.name();
    from = found.capturedEnd();
  }
  // Keeps the text after the last placeholder, or the entire sheet when there was none.
  result += sheet.mid(from);
  return result;
}

}  // namespace ovl
