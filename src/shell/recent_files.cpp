/*
 * Mirrors the recent-file list to and from one settings group: Load reads keys File1 to FileN,
 * skipping blanks and repeats; Save writes entries in list order and removes leftover keys; Add
 * moves a path to the front.
 */
#include "shell/recent_files.h"

namespace quarvis::shell {

void RecentFileList::Load(QSettings& settings) {
  files_.clear();
  settings.beginGroup(QString::fromLatin1(kRecentFileSection));
  for (int i = 1; i <= size_; ++i) {
    const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
    if (!path.isEmpty() && !files_.contains(path)) files_ << path;
  }
  settings.endGroup();
}

void RecentFileList::Save(QSettings& settings) const {
  settings.beginGroup(QString::fromLatin1(kRecentFileSection));
  for (int i = 1; i <= size_; ++i) {
    const QString key = QStringLiteral("File%1").arg(i);
    if (i <= files_.size())
      settings.setValue(key, files_[i - 1]);
    else
      settings.remove(key);
  }
  settings.endGroup();
}

void RecentFileList::Add(const QString& path) {
  // Removing first keeps each path once: with size 4, adding the third entry moves it to the front
  // and drops nothing.
  files_.removeAll(path);
  files_.prepend(path);
  while (files_.size() > size_) files_.removeLast();
}

}  // namespace quarvis::shell
