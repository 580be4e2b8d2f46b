#include "ui/qt/artwork.h"

#include <QImage>

// Q_INIT_RESOURCE names a function at global scope.
static void InitResources() {
  Q_INIT_RESOURCE(ovl);
}

namespace ovl {
namespace {

constexpr int kSidePictureWidth = 113;
// The hue the side picture is drawn around (its sky, a deep teal green).
constexpr int kSidePictureHue = 155;

// Turns every coloured pixel by the same angle, so that the picture's own shades stay, around `hue`.
void TintToHue(QImage& image, int hue) {
  image.convertTo(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      QColor colour = QColor::fromRgba(line[x]);
      const int own = colour.hslHue();
      if (own < 0) continue;  // grey: no hue to turn
      colour.setHsl((own - kSidePictureHue + hue + 720) % 360, colour.hslSaturation(), colour.lightness(),
                    colour.alpha());
      line[x] = colour.rgba();
    }
  }
}

}  // namespace

void EnsureResources() {
  static const bool initialised = [] {
    InitResources();
    return true;
  }();
  (void)initialised;
}

QIcon ProgramIcon() {
  EnsureResources();
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) icon.addFile(QString(":/ovl/icon_%1.png").arg(size));
  return icon;
}

QPixmap SidePicture(QSize size, qreal devicePixelRatio, std::optional<int> hue) {
  EnsureResources();
  const QSize pixels = size * devicePixelRatio;
  // The large drawing for anything much bigger than the picture's own 113 pixels.
  const bool large = pixels.width() > kSidePictureWidth * 5 / 4;
  QImage source(large ? ":/ovl/side_picture@2x.png" : ":/ovl/side_picture.png");
  if (source.isNull()) return {};
  if (hue) TintToHue(source, *hue);
  QPixmap picture = QPixmap::fromImage(
      source.size() == pixels ? source
                              : source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  picture.setDevicePixelRatio(devicePixelRatio);
  return picture;
}

}  // namespace ovl
