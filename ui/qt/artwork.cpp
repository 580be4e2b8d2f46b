#include "ui/qt/artwork.h"

#include <QImage>

// Q_INIT_RESOURCE names a function at global scope.
static void InitResources() {
  Q_INIT_RESOURCE(ovl);
}

namespace ovl {
namespace {

constexpr int kSidePictureWidth = 113;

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

QPixmap SidePicture(QSize size, qreal devicePixelRatio) {
  EnsureResources();
  const QSize pixels = size * devicePixelRatio;
  // The large drawing for anything much bigger than the picture's own 113 pixels.
  const bool large = pixels.width() > kSidePictureWidth * 5 / 4;
  const QImage source(large ? ":/ovl/side_picture@2x.png" : ":/ovl/side_picture.png");
  if (source.isNull()) return {};
  QPixmap picture = QPixmap::fromImage(
      source.size() == pixels ? source
                              : source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  picture.setDevicePixelRatio(devicePixelRatio);
  return picture;
}

}  // namespace ovl
