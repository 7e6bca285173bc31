#pragma once
// Support for the Qt tests: registration of the test classes, answering the
// modal dialogs the code under test opens, and a folder of its own to work in.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quarvis::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

inline std::map<std::string, TestFactory>& ShellTests() {
  static std::map<std::string, TestFactory> tests;
  return tests;
}

struct RegisterShellTest {
  RegisterShellTest(const char* name, TestFactory make) { ShellTests()[name] = std::move(make); }
};

#define QUARVIS_SHELL_TEST(Class) \
  static ::quarvis::test::RegisterShellTest register_##Class(#Class, [] { return std::make_unique<Class>(); })

// Runs act on the next modal window that opens above `above` (by default the
// one open now), once it is visible; act is to close it. A window that never
// opens leaves Opened() false after ten seconds.
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(QWidget*)> act, QWidget* above = QApplication::activeModalWidget())
      : act_(std::move(act)), above_(above), start_(std::chrono::steady_clock::now()) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  bool Opened() const { return opened_; }
  // act returned with the window still open (it was closed then).
  bool LeftOpen() const { return left_open_; }

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w != above_ && w->isVisible()) {
      timer_.stop();
      opened_ = true;
      QPointer<QWidget> window(w);
      act_(w);
      // A check that failed inside act may have left the window open: close
      // it, so that the modal loop under test returns.
      if (window && window->isVisible()) {
        left_open_ = true;
        if (auto* d = qobject_cast<QDialog*>(window.data())) d->reject(); else window->close();
      }
    } else if (std::chrono::steady_clock::now() - start_ > std::chrono::seconds(10)) {
      timer_.stop();
    }
  }

  std::function<void(QWidget*)> act_;
  QWidget* above_;
  std::chrono::steady_clock::time_point start_;
  QTimer timer_;
  bool opened_ = false;
  bool left_open_ = false;
};

// Makes a fresh temporary folder the current working directory, and goes
// back to the previous one at the end.
class InTemporaryFolder {
 public:
  InTemporaryFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(folder_.path()); }
  ~InTemporaryFolder() { QDir::setCurrent(previous_); }
  QString Path() const { return QDir(folder_.path()).canonicalPath(); }
  QString File(const QString& name) const { return Path() + u'/' + name; }

 private:
  QString previous_;
  QTemporaryDir folder_;
};

// Answers a file dialog as a user would: the file's folder, its name typed
// into the name box, then OK.
inline void ChooseInFileDialog(QWidget* w, const QString& path) {
  auto* fd = qobject_cast<QFileDialog*>(w);
  if (!fd) return;
  const QFileInfo file(path);
  fd->setDirectory(file.absolutePath());
  if (auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(file.fileName());
  static_cast<QDialog*>(fd)->accept();  // public as a QDialog
}

// Copies the bundled crash tube sample (deck and history) into folder.
bool CopyCrashTubeSample(const QString& folder);

}  // namespace quarvis::test
