#pragma once
// What must be settled before the QApplication is made.

namespace quarvis::shell {

// Qt WebEngine's renderer sandbox cannot start for the root user: it is
// turned off then, and only then (QTWEBENGINE_DISABLE_SANDBOX=1, unless the
// environment already says otherwise). Also shares OpenGL contexts, which
// WebEngine needs to be told before the application object exists.
void PrepareStartupEnvironment();

}  // namespace quarvis::shell
