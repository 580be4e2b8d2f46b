// ovlupdate-draw-artwork FOLDER: paints the side picture, the program icon and the skin's tick as PNG files.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>

#include "ui/qt/artwork_painter.h"

namespace {

// Paints on a transparent image of `size` real pixels; `scale` maps the painter's own coordinates
// onto it, so one paint function serves several resolutions.
bool Save(const QString& path, QSize size, double scale, const std::function<void(QPainter&)>& paint) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.scale(scale, scale);
  paint(painter);
  painter.end();
  return image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  // The platform is chosen while the application object is built, so the variable must be set
  // before it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: ovlupdate-draw-artwork FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]) + "/";
  bool ok = true;
  // `&=` does not short-circuit: after a failed save the other pictures are still written.
  ok &= Save(folder + "side_picture.png", {113, 260}, 1.0, ovl::PaintSidePicture);
  ok &= Save(folder + "side_picture@2x.png", {226, 520}, 2.0, ovl::PaintSidePicture);
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    const bool simple = size <= 24;
    // The icon is painted in a 256-unit square: the 16-pixel file scales it by 0.0625, in the
    // simple form.
    ok &= Save(folder + QString("icon_%1.png").arg(size), {size, size}, size / 256.0,
               [simple](QPainter& painter) { ovl::PaintProgramIcon(painter, simple); });
  }
  ok &= Save(folder + "check.png", {16, 16}, 1.0, ovl::PaintCheckMark);
  ok &= Save(folder + "check@2x.png", {32, 32}, 2.0, ovl::PaintCheckMark);
  return ok ? 0 : 1;
}
