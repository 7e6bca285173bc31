#pragma once
// The application's icon, drawn rather than shipped as an image file.

#include <QIcon>

namespace quarvis::shell {

QIcon AppIcon();

}  // namespace quarvis::shell
