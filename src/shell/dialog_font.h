#pragma once
// Dialog templates give places in dialog units, which follow the dialog's
// font: a quarter of its average character width across, an eighth of its
// height down.

#include <QFont>
#include <QRect>

#include "dialog/process_form.h"

namespace quarvis::shell {

// The font a template names; where the family is not installed, fontconfig's
// sans-serif stands in for it.
QFont DialogFont(const char* family, int points);

dialog::DialogBaseUnits BaseUnits(const QFont& font);

QRect PixelRect(const dialog::DialogRect& r, dialog::DialogBaseUnits units);

}  // namespace quarvis::shell
