#include "shell/startup_environment.h"

#include <QCoreApplication>

#include <cstdlib>
#include <unistd.h>

namespace quarvis::shell {

void PrepareStartupEnvironment() {
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", /*overwrite=*/0);
  // The scene viewer needs WebGL 2, which the engine's block list refuses on
  // software renderers (Mesa under Xvfb, many remote desktops). A value the
  // user set is kept.
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-gpu-blocklist", /*overwrite=*/0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace quarvis::shell
