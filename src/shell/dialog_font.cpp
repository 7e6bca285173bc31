#include "shell/dialog_font.h"

#include <QFontMetrics>

namespace quarvis::shell {

QFont DialogFont(const char* family, int points) {
  QFont font(QString::fromLatin1(family), points);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

dialog::DialogBaseUnits BaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average width of the 52 letters, rounded to whole pixels.
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect PixelRect(const dialog::DialogRect& r, dialog::DialogBaseUnits units) {
  const dialog::DialogRect p = dialog::ToPixels(r, units);
  return {p.left, p.top, p.width, p.height};
}

}  // namespace quarvis::shell
