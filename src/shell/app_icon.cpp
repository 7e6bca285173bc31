#include "shell/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quarvis::shell {

namespace {

// A crushed tube seen from the side: a box whose right end folds in.
QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  QPainterPath tube;
  tube.moveTo(3, 9);
  tube.lineTo(18, 9);
  tube.lineTo(22, 12);
  tube.lineTo(19, 16);
  tube.lineTo(24, 20);
  tube.lineTo(18, 24);
  tube.lineTo(3, 24);
  tube.closeSubpath();
  p.setPen(QPen(QColor(20, 40, 90), 1.5));
  p.setBrush(QColor(70, 130, 200));
  p.drawPath(tube);
  p.setPen(QPen(QColor(200, 40, 30), 2.0));
  p.drawLine(QPointF(27, 8), QPointF(27, 26));
  return pixmap;
}

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 20, 32, 48}) icon.addPixmap(DrawIcon(size));
  return icon;
}

}  // namespace quarvis::shell
