#pragma once
// The About box: the application icon, the version line and one more line,
// with an OK button.

#include <QDialog>

namespace quarvis::shell {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

// The version is the build's (the top CMakeLists.txt), as "quarvis --version"
// prints it.
inline constexpr const char* kAboutVersionLine = "Quarvis Version " QUARVIS_VERSION;
inline constexpr const char* kAboutSecondLine = "Crash models to web scenes";

}  // namespace quarvis::shell
