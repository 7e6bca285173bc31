// quarvis-gui: the desktop application.

#include <QApplication>

#include <cstdio>

#include "shell/quarvis.h"
#include "shell/startup_environment.h"

// Exit status 1 when InitInstance refuses the arguments. Otherwise Qt's event loop runs until the
// application quits.
int main(int argc, char** argv) {
  // Called before the QApplication object is constructed.
  quarvis::shell::PrepareStartupEnvironment();
  QApplication application(argc, argv);
  quarvis::shell::CQuarvisApp app;
  QStringList arguments = QApplication::arguments();
  // Drops the program's name, so InitInstance sees only the document arguments and the error line
  // joins just those (two names print "cannot open a b").
  arguments.removeFirst();
  if (!app.InitInstance(arguments)) {
    std::fprintf(stderr, "quarvis-gui: cannot open %s\n", qPrintable(arguments.join(QStringLiteral(" "))));
    return 1;
  }
  return application.exec();
}
