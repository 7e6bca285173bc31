#include "dialog/process_form.h"

namespace quarvis::dialog {

namespace {

// a * b / c rounded half away from zero, for non-negative a and b.
int ScaleRounded(int a, int b, int c) { return (a * b + c / 2) / c; }

}  // namespace

int HorizontalToPixels(int dialog_units, int base_x) { return ScaleRounded(dialog_units, base_x, 4); }

int VerticalToPixels(int dialog_units, int base_y) { return ScaleRounded(dialog_units, base_y, 8); }

DialogRect ToPixels(const DialogRect& r, DialogBaseUnits units) {
  return {HorizontalToPixels(r.left, units.x), VerticalToPixels(r.top, units.y),
          HorizontalToPixels(r.width, units.x), VerticalToPixels(r.height, units.y)};
}

}  // namespace quarvis::dialog
