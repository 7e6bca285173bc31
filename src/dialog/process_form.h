#pragma once
// The "Data Processing" form: its controls in template order, which is also
// the tab order, with places in dialog units (a quarter of the dialog font's
// average character width across, an eighth of its height down).

#include <array>

namespace quarvis::dialog {

enum class ControlKind {
  kDefaultButton,  // drawn as a default button; only id 1 is the Enter key's
  kButton,
  kGroupBox,
  kEdit,  // single line, bordered, scrolls horizontally, tab stop
  kLabel, // left-aligned, wraps inside its rectangle
};

struct DialogRect {
  int left, top, width, height;
};

struct FormControl {
  int id;  // 0: no id (group boxes and labels)
  ControlKind kind;
  const char* text;
  DialogRect place;
};

struct DialogTemplate {
  const char* title;
  const char* font_family;
  int font_points;
  int width, height;  // dialog units
};

inline constexpr DialogTemplate kProcessTemplate = {"Data Processing", "MS Shell Dlg", 8, 307, 297};

inline constexpr std::array<FormControl, 29> kProcessForm = {{
    {1, ControlKind::kDefaultButton, "Process", {181, 94, 50, 14}},
    {2, ControlKind::kButton, "Cancel", {237, 94, 50, 14}},
    {0, ControlKind::kGroupBox, "Step 0", {7, 7, 293, 112}},
    {0, ControlKind::kGroupBox, "Step 1", {7, 127, 293, 95}},
    {0, ControlKind::kGroupBox, "Step 2", {7, 233, 293, 53}},
    {3, ControlKind::kDefaultButton, "Process", {178, 195, 50, 14}},
    {4, ControlKind::kButton, "Cancel", {233, 195, 50, 14}},
    {5, ControlKind::kDefaultButton, "Display", {179, 264, 50, 14}},
    {6, ControlKind::kButton, "Cancel", {234, 264, 50, 14}},
    {1000, ControlKind::kEdit, "", {88, 20, 55, 16}},
    {1001, ControlKind::kEdit, "", {88, 39, 55, 16}},
    {1002, ControlKind::kEdit, "", {229, 18, 56, 16}},
    {1003, ControlKind::kButton, "Open *.DYN", {21, 20, 56, 15}},
    {1004, ControlKind::kButton, "Open *.TME", {21, 39, 56, 15}},
    {0, ControlKind::kLabel, "Output File Name w/o extension", {160, 19, 66, 18}},
    {0, ControlKind::kLabel, "Browser Option     1:VRML 2:X3D 3:glTF", {20, 162, 60, 36}},
    {0, ControlKind::kLabel, "Deleted Part Color  1:Same 2: Different", {160, 58, 69, 23}},
    {1005, ControlKind::kEdit, "", {87, 163, 56, 16}},
    {1006, ControlKind::kEdit, "", {229, 58, 56, 16}},
    {1007, ControlKind::kEdit, "", {227, 161, 56, 16}},
    {1008, ControlKind::kEdit, "", {227, 139, 56, 16}},
    {0, ControlKind::kLabel, "Scale Factor for Deformed Shape", {159, 139, 58, 23}},
    {0, ControlKind::kLabel, "Relative Object Size in Browser", {159, 161, 56, 18}},
    {1009, ControlKind::kEdit, "", {87, 140, 56, 16}},
    {0, ControlKind::kLabel, "Conversion Option  1:Static 2:Dynamic", {20, 140, 64, 18}},
    {1010, ControlKind::kEdit, "", {83, 246, 56, 16}},
    {0, ControlKind::kLabel, "Display File Name", {19, 247, 63, 12}},
    {1011, ControlKind::kEdit, "", {229, 38, 56, 16}},
    {0, ControlKind::kLabel, "Deformation Index for Element Deletion", {160, 38, 69, 18}},
}};

// Dialog units to pixels, given the dialog font's average character width
// and height in pixels.
struct DialogBaseUnits {
  int x, y;
};
DialogRect ToPixels(const DialogRect& r, DialogBaseUnits units);
int HorizontalToPixels(int dialog_units, int base_x);
int VerticalToPixels(int dialog_units, int base_y);

}  // namespace quarvis::dialog
