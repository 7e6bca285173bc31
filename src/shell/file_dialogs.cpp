#include "shell/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace quarvis::shell {

QStringList QtNameFilters(const std::vector<dialog::FileFilter>& filters) {
  QStringList result;
  for (const dialog::FileFilter& f : filters) {
    QStringList patterns;
    for (const std::string& p : f.patterns) patterns << QString::fromStdString(p);
    // Qt takes the patterns from the last parentheses; with the details
    // hidden, only the name before them is shown.
    result << QString::fromStdString(f.name) + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return result;
}

std::optional<dialog::ChosenFile> RunOpenFileDialog(QWidget* parent, const std::vector<dialog::FileFilter>& filters) {
  QFileDialog dialog(parent, QStringLiteral("Open"));
  dialog.setObjectName(QString::fromLatin1(kOpenFileDialogName));
  // Qt's own dialog: the same on every platform, and its filters can show a
  // name other than their patterns.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDirectory(QDir::current());
  dialog.setNameFilters(QtNameFilters(filters));
  // File names match regardless of letter case, as the steps look them up.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;

  const QFileInfo chosen(dialog.selectedFiles().constFirst());
  QDir::setCurrent(chosen.absolutePath());
  return dialog::ChosenFile{chosen.fileName().toStdString(), chosen.absoluteFilePath().toStdString()};
}

}  // namespace quarvis::shell
