// The Qt tests: the first argument names the test class to run (all of them
// without one); the rest go to QtTest.

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include "shell/startup_environment.h"
#include "shell_test_support.h"

namespace quarvis::test {

bool CopyCrashTubeSample(const QString& folder) {
  const QString samples = QStringLiteral(QUARVIS_SOURCE_DIR "/samples/crash_tube/");
  bool ok = true;
  for (const char* name : {"crash_tube.dyn", "crash_tube.tme"}) {
    const QString to = folder + u'/' + QString::fromLatin1(name);
    QFile::remove(to);
    ok = QFile::copy(samples + QString::fromLatin1(name), to) && ok;
  }
  return ok;
}

}  // namespace quarvis::test

int main(int argc, char** argv) {
  quarvis::shell::PrepareStartupEnvironment();
  QApplication application(argc, argv);
  // Settings and WebEngine data go to throw-away places, not the user's.
  QStandardPaths::setTestModeEnabled(true);
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());

  auto& tests = quarvis::test::ShellTests();
  QStringList args = QApplication::arguments();
  std::string only;
  if (args.size() > 1 && tests.count(args[1].toStdString())) {
    only = args[1].toStdString();
    args.removeAt(1);
  }
  int failed = 0;
  for (auto& [name, make] : tests) {
    if (!only.empty() && name != only) continue;
    std::unique_ptr<QObject> test = make();
    failed += QTest::qExec(test.get(), args) != 0;
  }
  return failed == 0 ? 0 : 1;
}
